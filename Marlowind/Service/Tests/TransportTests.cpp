// The libcurl session's own rules that need no service: the shared cookie store, https only,
// and the command line's progress bar.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "Foundation/Concurrency/RealMainLoop.h"
#include "Foundation/Concurrency/VirtualMainLoop.h"
#include "Foundation/System/FileDescriptor.h"
#include "Marlowind/Service/CommandLine/ProgressBar.h"
#include "Marlowind/Service/Http/curl/CurlCookieStore.h"
#include "Marlowind/Service/Http/curl/CurlHttpSession.h"
#include "Marlowind/Service/Tests/Support/ReferenceServiceProcess.h"
#include "Tests/Support/Waiting.h"

namespace mw {
namespace {

// Setting the same name, host and path twice keeps only the second value, while another path makes
// a separate cookie; sorting by path makes the check independent of the store's order.
TEST(CurlCookieStore, KeepsOneCookiePerNameHostAndPathForTheExactHostOverHttpsOnly) {
    CurlCookieStore store;
    ASSERT_TRUE(store.setCookie({"mw.sid", "one", "localhost", "/api/auth/session/me", true}));
    ASSERT_TRUE(store.setCookie({"mw.sid", "two", "localhost", "/api/auth/session/me", true}));
    ASSERT_TRUE(store.setCookie({"mw.sid", "three", "localhost", "/api/workspace/recorder", true}));
    auto cookies = store.cookies();
    std::sort(cookies.begin(), cookies.end(),
              [](const auto& a, const auto& b) { return a.path < b.path; });
    EXPECT_EQ(cookies, (std::vector<HttpCookie>{
                           {"mw.sid", "two", "localhost", "/api/auth/session/me", true},
                           {"mw.sid", "three", "localhost", "/api/workspace/recorder", true}}));
}

TEST(CurlCookieStore, RefusesTextThatWouldBreakOrInjectACookie) {
    CurlCookieStore store;
    EXPECT_FALSE(store.setCookie({"mw.sid", "a\tb", "localhost", "/", true}));
    // A newline followed by tab-separated fields is shaped like a whole extra cookie record in the
    // store's text.
    EXPECT_FALSE(store.setCookie(
        {"mw.sid", "a\nlocalhost\tFALSE\t/\tFALSE\t0\tx\ty", "localhost", "/", true}));
    EXPECT_FALSE(store.setCookie({"mw.sid", "a;b", "localhost", "/", true}));
    EXPECT_FALSE(store.setCookie({"", "a", "localhost", "/", true}));
    EXPECT_FALSE(store.setCookie({"mw.sid", "a", "local host", "/", true}));
    // A leading dot would send the session to every host below the domain; "#" starts a
    // comment line, which would drop the cookie.
    EXPECT_FALSE(store.setCookie({"mw.sid", "a", ".marlowind.com", "/", true}));
    EXPECT_FALSE(store.setCookie({"mw.sid", "a", "#HttpOnly_localhost", "/", true}));
    // A path without a leading '/' is refused.
    EXPECT_FALSE(store.setCookie({"mw.sid", "a", "localhost", "api/auth", true}));
    // Nothing refused above was stored, not even in part.
    EXPECT_TRUE(store.cookies().empty());
    // A bracketed IPv6 literal passes the host check that refused the space, the leading dot and
    // the '#'.
    EXPECT_TRUE(store.setCookie({"mw.sid", "a", "[::1]", "/api/auth/session/me", true}));
    EXPECT_EQ(store.cookies(),
              (std::vector<HttpCookie>{{"mw.sid", "a", "[::1]", "/api/auth/session/me", true}}));
}

TEST(Url, AnAddressThatReadsBackAsAnotherIsRefused) {
    // "%32" decodes to the host "2", which then reads as the IPv4 address 0.0.0.2.
    EXPECT_FALSE(Url::parse("hq:/%32/;"));
    EXPECT_FALSE(Url::parse("https://%32/upload"));
    // A plain address splits into host, port, path and query, with the port kept as text.
    const auto plain = Url::parse("https://api.example.com:8443/upload/abc?part=1");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->host(), "api.example.com");
    EXPECT_EQ(plain->port(), "8443");
    EXPECT_EQ(plain->path(), "/upload/abc");
    EXPECT_EQ(plain->query(), "part=1");
}

// The session refuses a plain http URL itself, so the answer carries libcurl's protocol error and
// no response; the closed port ensures nothing could answer even if a connection were tried.
TEST(CurlHttpSession, SpeaksHttpsOnly) {
    fnd::RealMainLoop loop;
    CurlHttpSession session(loop, {});
    const auto url = Url::parse("http://127.0.0.1:" + std::to_string(test::closedLoopbackPort()) +
                                "/api/auth/session/me");
    std::optional<DataResponse> answer;
    // send runs from inside the loop, and the handler's quit makes loop.run() return.
    loop.async([&] {
        session.send(HttpRequest{HttpMethod::get, *url, {}, nullptr},
                     [&](const DataResponse& response) {
                         answer = response;
                         loop.quit();
                     },
                     {});
    });
    loop.run();
    ASSERT_TRUE(answer && answer->error);
    EXPECT_NE(answer->error->find("Unsupported protocol"), std::string::npos) << *answer->error;
    EXPECT_FALSE(answer->response);
}

// A loopback port that takes connections (the kernel completes them) and never answers.
struct SilentListener {
    // Bound to port 0 on loopback; with a backlog of 4, the kernel completes incoming connections
    // even though nothing ever accepts them.
    fnd::FileDescriptor fd{::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)};
    int port = 0;
    SilentListener() {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(fd.get(), 4);
        socklen_t length = sizeof address;
        ::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
    }
    // A listening socket polls readable once a connection waits to be accepted; timeout 0 makes
    // this a non-blocking check for waitFor.
    bool hasConnection() const {
        pollfd entry{fd.get(), POLLIN, 0};
        return ::poll(&entry, 1, 0) == 1;
    }
};

TEST(CurlHttpSession, DestroyingItCompletesARequestUnderWayWithACancelledError) {
    SilentListener listener;
    fnd::VirtualMainLoop loop;
    auto session = std::make_unique<CurlHttpSession>(loop, CurlHttpSession::Configuration{});
    std::vector<DataResponse> answers;
    session->send(HttpRequest{HttpMethod::get,
                              *Url::parse("https://127.0.0.1:" + std::to_string(listener.port) +
                                          "/api/auth/session/me"),
                              {},
                              nullptr},
                  [&](const DataResponse& response) { answers.push_back(response); }, {});
    // Waiting for the connection ensures the request is under way, not just queued, when the
    // session goes.
    ASSERT_TRUE(testsupport::waitFor([&] { return listener.hasConnection(); }))
        << "the request never reached the listener";
    session.reset();
    // The answer arrives during reset itself, before the loop has run.
    ASSERT_EQ(answers.size(), 1u) << "the request was left without an answer";
    EXPECT_EQ(answers[0].error, std::string(CurlHttpSession::kCancelledError));
    EXPECT_FALSE(answers[0].response);
    // Draining the loop afterwards shows that no second answer was posted.
    loop.runUntilIdle();
    EXPECT_EQ(answers.size(), 1u);
}

TEST(CurlHttpSession, NoHandlerRunsAfterItIsDestroyed) {
    fnd::VirtualMainLoop loop;
    auto session = std::make_unique<CurlHttpSession>(loop, CurlHttpSession::Configuration{});
    bool called = false;
    session->send(
        HttpRequest{HttpMethod::get,
                    *Url::parse("https://127.0.0.1:" + std::to_string(test::closedLoopbackPort()) +
                                "/api/auth/session/me"),
                    {},
                    nullptr},
        [&](const DataResponse&) { called = true; }, {});
    // The refused connection's answer waits on the main loop.
    ASSERT_TRUE(testsupport::waitFor([&] { return loop.pendingCount() > 0; }));
    // The answer is already queued on the loop, so destroying the session now must stop the
    // handler from running when the loop is drained.
    session.reset();
    loop.runUntilIdle();
    EXPECT_FALSE(called);
}

TEST(ProgressBar, RedrawsOneLineOnATerminalAndWritesTenthsElsewhere) {
    // At 50%, 15 of the bar's 30 cells are '#'; 120 is clamped to 100.
    EXPECT_EQ(ProgressBar::render(50, "up"), "[###############...............]  50% up");
    EXPECT_EQ(ProgressBar::render(120, "up"), "[##############################] 100% up");
    std::ostringstream terminal;
    ProgressBar redrawn(terminal, true, "x");
    redrawn.update(1);
    // A repeated percentage is not redrawn, and finish adds only the newline.
    redrawn.update(1);
    redrawn.update(2);
    redrawn.finish();
    EXPECT_EQ(terminal.str(),
              "\r" + ProgressBar::render(1, "x") + "\r" + ProgressBar::render(2, "x") + "\n");
    std::ostringstream log;
    ProgressBar lines(log, false, "x");
    // Off a terminal a line is written only when the tenth changes: 0, 10, 35, 99 and 100 each
    // print, while 5 and 9 fall in the same tenth as 0.
    for (int percent : {0, 5, 9, 10, 35, 99, 100}) {
        lines.update(percent);
    }
    lines.finish();
    EXPECT_EQ(log.str(), ProgressBar::render(0, "x") + "\n" + ProgressBar::render(10, "x") + "\n" +
                             ProgressBar::render(35, "x") + "\n" + ProgressBar::render(99, "x") +
                             "\n" + ProgressBar::render(100, "x") + "\n");
}

}  // namespace
}  // namespace mw
