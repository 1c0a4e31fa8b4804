/*
 * Drives a TestService over HTTPS with its CurlClient and checks the HTML pages and redirects that
 * a browser meets: the sign-in form, where a successful sign-in sends the visitor, the recording
 * editor page and the recording list. Each test builds its own service and adds the users it needs
 * with addUser. The tests read raw status codes, headers and body text, so they check both markup
 * and escaping. Sign-ins go through postSignInForm with url-encoded fields, and a session id taken
 * from a redirect is sent back as a cookie through CurlClient::cookieHeader.
 */
#include <gtest/gtest.h>

#include "ReferenceService/Tests/Support/TestService.h"

namespace mws::test {
namespace {

using nlohmann::json;

TEST(PageContractTests, TheSignInPageIsAFormThatKeepsTheRecordersAction) {
    TestService service;
    CurlClient curl = service.client();
    // The action value from the query must come back as a hidden field, so the posted form still
    // says it came from the recorder.
    HttpAnswer page = curl.get(service.url("/auth/login?action=recorder"));
    ASSERT_EQ(page.status, 200);
    EXPECT_EQ(page.header("content-type"), "text/html; charset=utf-8");
    for (const char* part : {"<form method=\"post\" action=\"/auth/login\">", "name=\"email\"",
                             "name=\"password\"", "name=\"action\" value=\"recorder\""}) {
        EXPECT_NE(page.body.find(part), std::string::npos) << part;
    }
    // This action decodes to a quote, a closing bracket and a script tag; none of them may appear
    // raw in the page, so a query value cannot break out of its attribute.
    HttpAnswer hostile = curl.get(service.url("/auth/login?action=%22%3E%3Cscript%3E"));
    EXPECT_EQ(hostile.body.find("\"><script>"), std::string::npos);
}

TEST(PageContractTests, SignInRedirectsToTheCallbackWithTheSessionId) {
    // This callback already has a query, so the session id is joined with & rather than ?. The 303
    // asserted below shows the redirect is read and not followed.
    TestService service({false, "http://127.0.0.1:9/callback?from=test"});
    TestUser alice = service.addUser("alice@example.com");
    CurlClient curl = service.client();
    HttpAnswer answer =
        postSignInForm(curl, service.url(""),
                       "email=alice%40example.com&password=secret-password&action=recorder");
    ASSERT_EQ(answer.status, 303);
    std::string location = answer.header("location").value_or("");
    const std::string prefix = "http://127.0.0.1:9/callback?from=test&session_id=";
    ASSERT_EQ(location.rfind(prefix, 0), 0u) << location;
    // Everything after the prefix is taken as the session id, and it must then pass the session
    // check on /api/auth/session/me.
    std::string session = location.substr(prefix.size());
    EXPECT_EQ(
        curl.get(service.url("/api/auth/session/me"), {CurlClient::cookieHeader(session)}).status,
        200);
}

TEST(PageContractTests, TheRecordersStateComesBackInTheCallback) {
    // This callback has no query, so the session id opens one with ? and a valid state follows as
    // &state=; letters, digits, - and _ in state are echoed into the form.
    TestService service({false, "marlowind://auth/callback"});
    service.addUser("alice@example.com");
    CurlClient curl = service.client();
    HttpAnswer page = curl.get(service.url("/auth/login?action=recorder&state=0a1B-_z"));
    EXPECT_NE(page.body.find("name=\"state\" value=\"0a1B-_z\""), std::string::npos) << page.body;
    struct Case {
        const char* name;
        std::string state;
        std::string callbackEnd;
    };
    const Case cases[] = {
        {"a token", "0123456789abcdef0123456789abcdef", "&state=0123456789abcdef0123456789abcdef"},
        {"none", "", ""},
        {"markup", "%22%3E%3Cx", ""},
        {"another query item", "x%26session_id%3Devil", ""},
        {"too long", std::string(129, 'a'), ""},
    };
    // Each case signs in the same way, and only the 32-character token comes back. The markup
    // state is dropped, and so is the one that decodes to x&session_id=evil and would add a second
    // session_id. 129 characters are too long and are dropped too.
    for (const Case& item : cases) {
        std::string location =
            postSignInForm(
                curl, service.url(""),
                "email=alice%40example.com&password=secret-password&action=recorder&state=" +
                    item.state)
                .header("location")
                .value_or("");
        const std::string prefix = "marlowind://auth/callback?session_id=";
        ASSERT_EQ(location.rfind(prefix, 0), 0u) << item.name << ": " << location;
        // The first & ends the session id, so the tail compared below stays empty unless a state
        // was appended.
        const std::size_t sessionEnd = location.find('&');
        EXPECT_EQ(sessionEnd == std::string::npos ? "" : location.substr(sessionEnd),
                  item.callbackEnd)
            << item.name;
    }
}

TEST(PageContractTests, WithoutTheRecorderActionSignInReturnsToALocalPage) {
    TestService service;
    service.addUser("alice@example.com");
    CurlClient curl = service.client();
    // Posts a sign-in without action=recorder and returns its Location header, or an empty string
    // if there is none.
    auto signIn = [&](const std::string& next) {
        return postSignInForm(curl, service.url(""),
                              "email=alice%40example.com&password=secret-password&next=" + next)
            .header("location")
            .value_or("");
    };
    // A plain path on this service is kept as it is; every value below falls back to /, including
    // a space, DEL, a doubled slash, a full URL and an empty value.
    EXPECT_EQ(signIn("%2Fgo%2Fopen-recording%2Fa%2Fb"), "/go/open-recording/a/b");
    // Browsers drop tabs and line ends from addresses and read a backslash as a slash.
    EXPECT_EQ(signIn("%2F%09%2Fevil.example"), "/");
    EXPECT_EQ(signIn("%2F%0A%2Fevil.example"), "/");
    EXPECT_EQ(signIn("%2F%5Cevil.example"), "/");
    EXPECT_EQ(signIn("%2Fa%5C..%5C%2F%2Fevil.example"), "/");
    EXPECT_EQ(signIn("%2F%20%2Fevil.example"), "/");
    EXPECT_EQ(signIn("%2F%7F%2Fevil.example"), "/");
    EXPECT_EQ(signIn("%2F%2Fevil.example%2F"), "/");
    EXPECT_EQ(signIn("https%3A%2F%2Fevil.example%2F"), "/");
    EXPECT_EQ(signIn(""), "/");
}

TEST(PageContractTests, TheEditorNeedsASessionAndAnExistingRecording) {
    TestService service;
    TestUser alice = service.addUser("alice@example.com");
    std::string session = service.signIn(alice);
    CreatedRecording recording = service.createRecording(
        session, alice.workspace.uid, uploadInfo({describedFile("capture.mp4", 10, "video")}));
    CurlClient curl = service.client();
    const std::string path = "/go/open-recording/" + alice.workspace.uid + "/" + recording.uid;

    // Without a cookie the editor redirects to sign-in and carries its own path, url-encoded, in
    // next so the visitor can come back to it.
    HttpAnswer anonymous = curl.get(service.url(path));
    EXPECT_EQ(anonymous.status, 303);
    EXPECT_EQ(anonymous.header("location"), "/auth/login?next=%2Fgo%2Fopen-recording%2F" +
                                                alice.workspace.uid + "%2F" + recording.uid);

    HttpAnswer page = curl.get(service.url(path), {CurlClient::cookieHeader(session)});
    ASSERT_EQ(page.status, 200);
    for (const char* part : {"<video id=\"player\"", "id=\"overlay\"", "id=\"timeline\"",
                             "id=\"screenshots\"", "/static/editor.js"}) {
        EXPECT_NE(page.body.find(part), std::string::npos) << part;
    }
    // With a valid session, a recording uid that this workspace does not hold gives 404.
    EXPECT_EQ(curl.get(service.url("/go/open-recording/" + alice.workspace.uid + "/" +
                                   std::string(32, '0')),
                       {CurlClient::cookieHeader(session)})
                  .status,
              404);

    // The script is served without a session; a name that is not served under /static gives 404.
    HttpAnswer script = curl.get(service.url("/static/editor.js"));
    EXPECT_EQ(script.status, 200);
    EXPECT_EQ(script.header("content-type"), "text/javascript; charset=utf-8");
    EXPECT_NE(script.body.find("editorReady"), std::string::npos);
    EXPECT_EQ(curl.get(service.url("/static/secret.txt")).status, 404);
}

TEST(PageContractTests, TheRecordingListShowsTitlesEscaped) {
    TestService service;
    TestUser alice = service.addUser("alice@example.com");
    std::string session = service.signIn(alice);
    json description = uploadInfo({describedFile("capture.mp4", 10, "video")});
    description["title"] = "<script>alert(1)</script> demo";
    CreatedRecording recording = service.createRecording(session, alice.workspace.uid, description);
    CurlClient curl = service.client();
    HttpAnswer list = curl.get(service.url("/"), {CurlClient::cookieHeader(session)});
    ASSERT_EQ(list.status, 200);
    EXPECT_NE(list.body.find("&lt;script&gt;alert(1)&lt;/script&gt; demo"), std::string::npos);
    EXPECT_EQ(list.body.find("<script>alert"), std::string::npos);
    // The uid in the page shows that the recording is listed at all, so the escaping checks above
    // are not passing on an empty list.
    EXPECT_NE(list.body.find(recording.uid), std::string::npos);
}

}  // namespace
}  // namespace mws::test
