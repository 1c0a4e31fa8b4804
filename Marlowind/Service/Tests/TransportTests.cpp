// The libcurl session's own rules that need no service: the shared cookie store, https only,
// and the command line's progress bar.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "Foundation/Concurrency/RealMainLoop.h"
#include "Marlowind/Service/CommandLine/ProgressBar.h"
#include "Marlowind/Service/Http/curl/CurlCookieStore.h"
#include "Marlowind/Service/Http/curl/CurlHttpSession.h"
#include "Marlowind/Service/Tests/Support/ReferenceServiceProcess.h"

namespace mw {
namespace {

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
    EXPECT_FALSE(store.setCookie(
        {"mw.sid", "a\nlocalhost\tFALSE\t/\tFALSE\t0\tx\ty", "localhost", "/", true}));
    EXPECT_FALSE(store.setCookie({"mw.sid", "a;b", "localhost", "/", true}));
    EXPECT_FALSE(store.setCookie({"", "a", "localhost", "/", true}));
    EXPECT_FALSE(store.setCookie({"mw.sid", "a", "local host", "/", true}));
    EXPECT_TRUE(store.cookies().empty());
}

TEST(CurlHttpSession, SpeaksHttpsOnly) {
    fnd::RealMainLoop loop;
    CurlHttpSession session(loop, {});
    const auto url = Url::parse("http://127.0.0.1:" + std::to_string(test::closedLoopbackPort()) +
                                "/api/auth/session/me");
    std::optional<DataResponse> answer;
    loop.async([&] {
        session.send(HttpRequest{HttpMethod::get, *url, {}, std::nullopt},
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

TEST(ProgressBar, RedrawsOneLineOnATerminalAndWritesTenthsElsewhere) {
    EXPECT_EQ(ProgressBar::render(50, "up"), "[###############...............]  50% up");
    EXPECT_EQ(ProgressBar::render(120, "up"), "[##############################] 100% up");
    std::ostringstream terminal;
    ProgressBar redrawn(terminal, true, "x");
    redrawn.update(1);
    redrawn.update(1);
    redrawn.update(2);
    redrawn.finish();
    EXPECT_EQ(terminal.str(),
              "\r" + ProgressBar::render(1, "x") + "\r" + ProgressBar::render(2, "x") + "\n");
    std::ostringstream log;
    ProgressBar lines(log, false, "x");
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
