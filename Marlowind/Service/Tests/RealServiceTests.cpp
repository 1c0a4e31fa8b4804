// The service client over real HTTPS against the reference service, which each test starts on
// loopback with its own data folder and fault plan: sign-in, every outcome of the session
// calls, server selection, and the chunked upload with the bytes the service stored.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>

#include "Foundation/Concurrency/RealMainLoop.h"
#include "Foundation/Logging/Log.h"
#include "Foundation/Logging/MemoryLogSink.h"
#include "Marlowind/Service/CommandLine/ServiceCommands.h"
#include "Marlowind/Service/CommandLine/ServiceExitCode.h"
#include "Marlowind/Service/CommandLine/SessionCommands.h"
#include "Marlowind/Service/CommandLine/UploadCommand.h"
#include "Marlowind/Service/CommandLine/WorkspacesCommand.h"
#include "Marlowind/Service/Http/curl/CurlHttpSession.h"
#include "Marlowind/Service/Keychain/FileSecretStore.h"
#include "Marlowind/Service/Keychain/InMemorySecretStore.h"
#include "Marlowind/Service/Keychain/KeychainManager.h"
#include "Marlowind/Service/Session/AuthorizationService.h"
#include "Marlowind/Service/Session/PendingSignIn.h"
#include "Marlowind/Service/Session/SessionCallback.h"
#include "Marlowind/Service/Tests/Support/RandomBytes.h"
#include "Marlowind/Service/Tests/Support/ReferenceServiceProcess.h"
#include "Marlowind/Service/Tests/Support/ScopedEnvironment.h"
#include "Marlowind/Service/Tests/Support/TestNames.h"
#include "Marlowind/Service/Upload/ChunkPlan.h"
#include "Marlowind/Service/Upload/UploadService.h"

namespace mw {
namespace {

using test::randomBytes;
using test::ReferenceServiceProcess;
// Exercises the service client over real HTTPS against a reference service process that each test
// starts on loopback with its own data folder and per-test fault plan. SetUp points the API and
// web hosts at that process, points the stage API host at a closed port, and gives a curl session
// that trusts the process's CA file to an authorization service whose listener records each user
// it reports. The helpers post a request onto the real main loop and run it until the completion
// quits the loop, so each asynchronous call reads like a synchronous one. Upload tests compare the
// bytes the service stored with the random bytes written, and RealCommandTest runs the
// command-line commands through a context sharing the same loop, session, keychain and pending
// sign-in. `C` is the upload chunk size, used to size files around chunk boundaries.
constexpr std::int64_t C = ChunkPlan::kChunkSizeBytes;

std::string readAll(const std::filesystem::path& path) {
    // Binary mode keeps the bytes unchanged, so comparing with the random content written by
    // `addFile` is exact.
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

class RealServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Naming the folder after the process id and the test keeps concurrent test processes and
        // tests apart; `remove_all` clears anything left by an earlier run.
        root = std::filesystem::temp_directory_path() /
               ("mw-real-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "recording");
        // The service keeps what it receives under `root / "data"`, which `stored` later reads
        // back.
        service = std::make_unique<ReferenceServiceProcess>(root / "data");
        environment.set("MW_SERVER", std::nullopt);
        environment.set("MW_API_HOST", service->host());
        environment.set("MW_WEB_HOST", service->host());
        // A closed port for the stage host makes any request that wrongly goes to stage fail at
        // once instead of reaching the reference service.
        environment.set("MW_STAGE_API_HOST",
                        "localhost:" + std::to_string(test::closedLoopbackPort()));
        // The session trusts only the reference service's CA file; the untrusted-authority test
        // builds one without it.
        session = std::make_shared<CurlHttpSession>(
            loop, CurlHttpSession::Configuration{service->caFile().string()});
        authorization = AuthorizationService::make(session, keychain);
        // The listener appends each reported user, or nullopt on sign-out, so tests can check
        // exactly how often and with what it was told.
        authorization->setListener(std::make_shared<AuthorizationListener>(
            [this](const std::optional<AppUserDto>& user) { heard.push_back(user); }));
    }

    void TearDown() override {
        // The clients that hold the session are released before it, and the service process is
        // stopped before its data folder is deleted.
        uploadService.reset();
        authorization.reset();
        session.reset();
        service.reset();
        std::filesystem::remove_all(root);
    }

    // Signs the demo user in through the browser form and stores the session it hands back.
    std::string signIn() {
        // Collects any message printed while parsing, shown only if no session id comes back.
        std::ostringstream printed;
        const auto sessionId =
            SessionCallback::sessionId({service->signInCallbackAddress()}, printed);
        EXPECT_TRUE(sessionId && !sessionId->empty()) << printed.str();
        // `value_or("")` lets the test continue after a failed expectation instead of throwing on
        // an empty optional.
        keychain->setSessionId(sessionId.value_or(""));
        return sessionId.value_or("");
    }

    // Runs the main loop from `start` until it calls its argument; fails after two minutes.
    void runUntilDone(const std::function<void(std::function<void()>)>& start) {
        bool timedOut = false;
        // The watchdog ends the loop after 120 seconds so a request that never answers fails the
        // test instead of hanging it.
        const fnd::WorkItem watchdog = loop.asyncAfter(120, [&] {
            timedOut = true;
            loop.quit();
        });
        // Posting `start` makes it run inside the loop once `run` begins; the function it receives
        // quits the loop, returning control here.
        loop.async([&] { start([&] { loop.quit(); }); });
        loop.run();
        // Cancelled so it cannot fire during a later `runUntilDone` on the same loop.
        watchdog.cancel();
        ASSERT_FALSE(timedOut) << "the request never finished";
    }

    std::optional<AppUserDto> me() {
        std::optional<AppUserDto> result;
        runUntilDone([&](auto done) {
            // `done` is captured by value because the completion may run after this lambda has
            // returned.
            authorization->me([&, done](const std::optional<AppUserDto>& user) {
                result = user;
                done();
            });
        });
        return result;
    }

    NetworkResult<std::vector<UploadWorkspaceInfoDto>> workspaces() {
        // Overwritten by the answer; this error remains only if the loop ended without one.
        NetworkResult<std::vector<UploadWorkspaceInfoDto>> result = NetworkError::noResponse;
        runUntilDone([&](auto done) {
            makeUploadService()->fetchWorkspacesResult([&, done](const auto& answer) {
                result = answer;
                done();
            });
        });
        return result;
    }

    std::shared_ptr<UploadService> makeUploadService() {
        // One upload service is created lazily and reused for the whole test, logging into
        // `logSink` so the chunk and address lines can be checked.
        if (!uploadService) {
            uploadService = UploadService::make(
                session, keychain, loop,
                std::make_shared<fnd::Log>(fnd::Log::Category::network, logSink));
        }
        return uploadService;
    }

    // Writes a file into the recording folder and describes it.
    std::string addFile(UploadInfoDto& info, const std::string& name, std::int64_t size) {
        // The seed grows with the number of files already described, so files of one recording get
        // different but repeatable bytes.
        std::string bytes = randomBytes(size, static_cast<unsigned>(info.files.size() + 7));
        std::ofstream(root / "recording" / name, std::ios::binary) << bytes;
        info.files.push_back(UploadFileInfoDto{name, size, "video", std::nullopt});
        return bytes;
    }

    UploadFilesInfoDto createRecording(const UploadInfoDto& info) {
        // The recording goes into the first workspace listed; `.at(0)` throws if the list came
        // back empty.
        const auto list = workspaces();
        EXPECT_TRUE(isSuccess(list));
        const std::string workspace = std::get<0>(list).at(0).uid;
        std::optional<UploadFilesInfoDto> answer;
        runUntilDone([&](auto done) {
            makeUploadService()->createRecording(info, workspace, [&, done](const auto& result) {
                answer = result;
                done();
            });
        });
        EXPECT_TRUE(answer);
        return answer.value_or(UploadFilesInfoDto{});
    }

    std::vector<bool> uploadFiles(const UploadInfoDto& info,
                                  const std::vector<UploadFilesInfoDataDto>& uploads,
                                  std::size_t expectedReports = 1) {
        // One report is expected per call by default; the missing-entry test expects two.
        std::vector<bool> reports;
        runUntilDone([&](auto done) {
            makeUploadService()->uploadFiles(
                root / "recording", info, uploads,
                [&, done, expectedReports](bool success) {
                    reports.push_back(success);
                    if (reports.size() == expectedReports) {
                        done();
                    }
                },
                [this](int percent) { percentages.push_back(percent); });
        });
        return reports;
    }

    std::filesystem::path stored(const std::string& recordingUid, const std::string& name) const {
        return service->dataDirectory() / "recordings" / recordingUid / name;
    }

    test::ScopedEnvironment environment;
    std::filesystem::path root;
    std::unique_ptr<ReferenceServiceProcess> service;
    fnd::RealMainLoop loop;
    std::shared_ptr<CurlHttpSession> session;
    // An in-memory store lets the tests inspect every stored item directly through `items()`.
    std::shared_ptr<InMemorySecretStore> store = std::make_shared<InMemorySecretStore>();
    std::ostringstream out;
    // The keychain prints to `out`, which no test checks.
    std::shared_ptr<KeychainManager> keychain = std::make_shared<KeychainManager>(store, out);
    std::shared_ptr<AuthorizationService> authorization;
    std::shared_ptr<UploadService> uploadService;
    std::shared_ptr<fnd::MemoryLogSink> logSink = std::make_shared<fnd::MemoryLogSink>();
    std::vector<std::optional<AppUserDto>> heard;
    std::vector<int> percentages;
};

TEST_F(RealServiceTest, TheBrowserSignInHandsBackASessionThatMeAccepts) {
    const std::string callback = service->signInCallbackAddress();
    // The address must start with the callback scheme and a `session_id` parameter, as
    // `SessionCallback::sessionId` expects.
    EXPECT_EQ(callback.rfind("marlowind://auth/callback?session_id=", 0), 0u) << callback;
    signIn();
    const auto user = me();
    ASSERT_TRUE(user);
    EXPECT_EQ(user->email, ReferenceServiceProcess::kDemoEmail);
    EXPECT_EQ(keychain->currentUser(), user);
    // A successful `me` stores the user and reports it to the listener exactly once.
    EXPECT_EQ(heard, (std::vector<std::optional<AppUserDto>>{user}));
}

struct FaultCase {
    const char* name;
    const char* faults;
    NetworkError error;
};

class MeFaultTest : public RealServiceTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(MeFaultTest, EveryFailureOfMeRemovesBothItemsAndTellsTheListener) {
    signIn();
    // An empty user is stored so that both items, session id and current user, exist before the
    // failure removes them.
    keychain->setCurrentUser(AppUserDto{});
    service->setFaults(GetParam().faults);
    // Each fault case must end with no user, the mapped `lastError`, an empty store and a single
    // nullopt reported to the listener.
    EXPECT_FALSE(me());
    EXPECT_EQ(authorization->lastError(), GetParam().error);
    EXPECT_TRUE(store->items().empty());
    EXPECT_EQ(heard, (std::vector<std::optional<AppUserDto>>{std::nullopt}));
}

// A 500 maps to unexpected, an empty 200 to noData, a body without `uid` to decode, and 402 to
// unauthorised.
INSTANTIATE_TEST_SUITE_P(
    Faults, MeFaultTest,
    ::testing::Values(FaultCase{"500", R"({"faults":[{"endpoint":"me","status":500}]})",
                                NetworkError::unexpected},
                      FaultCase{"empty 200", R"({"faults":[{"endpoint":"me","body":"empty"}]})",
                                NetworkError::noData},
                      FaultCase{
                          "missing uid",
                          R"({"faults":[{"endpoint":"me","body":"missing-field","field":"uid",)"
                          R"("apply":"after"}]})",
                          NetworkError::decode},
                      FaultCase{"402", R"({"faults":[{"endpoint":"me","status":402}]})",
                                NetworkError::unauthorised}),
    [](const auto& paramInfo) { return test::caseName(paramInfo.index, paramInfo.param.name); });

class WorkspaceFaultTest : public RealServiceTest,
                           public ::testing::WithParamInterface<FaultCase> {};

TEST_P(WorkspaceFaultTest, StatusesMapToTheirErrorsAndKeepTheSession) {
    signIn();
    service->setFaults(GetParam().faults);
    const auto result = workspaces();
    // Unlike `me`, a failed workspace list leaves the session id in place, whatever the status.
    ASSERT_TRUE(std::holds_alternative<NetworkError>(result));
    EXPECT_EQ(std::get<NetworkError>(result), GetParam().error);
    EXPECT_TRUE(keychain->sessionId());
}

// Only 402 maps to unauthorised here; 304, 404, 409 and 500 all map to unexpected.
INSTANTIATE_TEST_SUITE_P(
    Faults, WorkspaceFaultTest,
    ::testing::Values(FaultCase{"304", R"({"faults":[{"endpoint":"workspaces","status":304}]})",
                                NetworkError::unexpected},
                      FaultCase{"404", R"({"faults":[{"endpoint":"workspaces","status":404}]})",
                                NetworkError::unexpected},
                      FaultCase{"409", R"({"faults":[{"endpoint":"workspaces","status":409}]})",
                                NetworkError::unexpected},
                      FaultCase{"500", R"({"faults":[{"endpoint":"workspaces","status":500}]})",
                                NetworkError::unexpected},
                      FaultCase{"402", R"({"faults":[{"endpoint":"workspaces","status":402}]})",
                                NetworkError::unauthorised},
                      FaultCase{"empty 200",
                                R"({"faults":[{"endpoint":"workspaces","body":"empty"}]})",
                                NetworkError::noData},
                      FaultCase{"malformed",
                                R"({"faults":[{"endpoint":"workspaces","body":"malformed"}]})",
                                NetworkError::decode}),
    [](const auto& paramInfo) { return test::caseName(paramInfo.index, paramInfo.param.name); });

TEST_F(RealServiceTest, AWorkspaceListArrivesWithTheDemoWorkspace) {
    signIn();
    const auto result = workspaces();
    ASSERT_TRUE(isSuccess(result));
    ASSERT_FALSE(std::get<0>(result).empty());
    EXPECT_EQ(std::get<0>(result).front().name, "Demo workspace");
}

TEST_F(RealServiceTest, AConnectionRefusedIsUnknownAndSignsOut) {
    signIn();
    // Destroying the process closes its port, so the request fails at connection time.
    service.reset();  // its port refuses connections now
    EXPECT_FALSE(me());
    EXPECT_EQ(authorization->lastError(), NetworkError::unknown);
    // A connection failure of `me` also removes the session id, like the status failures above.
    EXPECT_FALSE(keychain->sessionId());
}

TEST_F(RealServiceTest, AServiceWhoseAuthorityIsNotTrustedIsNeverTalkedTo) {
    signIn();
    // Without the CA file the TLS handshake cannot verify the service, so no request reaches it
    // and the error is unknown.
    session = std::make_shared<CurlHttpSession>(loop, CurlHttpSession::Configuration{});
    authorization = AuthorizationService::make(session, keychain);
    EXPECT_FALSE(me());
    EXPECT_EQ(authorization->lastError(), NetworkError::unknown);
}

TEST_F(RealServiceTest, WithoutASessionMeSendsNoRequest) {
    // The fault fires once: had the session-less `me` reached the service, the signed-in one
    // after it would succeed.
    service->setFaults(R"({"faults":[{"endpoint":"me","status":500,"times":1}]})");
    bool completed = false;
    // Without a session id `me` completes synchronously: `completed` is true without running the
    // loop, and the listener hears nothing.
    authorization->me([&](const std::optional<AppUserDto>& user) {
        completed = true;
        EXPECT_FALSE(user);
    });
    EXPECT_TRUE(completed);
    EXPECT_TRUE(heard.empty());
    signIn();
    // The one-shot fault is still unused, so the first signed-in `me` is the one that fails with
    // 500.
    EXPECT_FALSE(me());
    EXPECT_EQ(authorization->lastError(), NetworkError::unexpected);
}

TEST_F(RealServiceTest, LogoutWithAnEmptyAnswerSignsOutAndAFailedOneKeepsTheItems) {
    signIn();
    keychain->setCurrentUser(AppUserDto{});
    // A 500 on logout still completes, keeps both items and tells the listener nullopt once.
    service->setFaults(R"({"faults":[{"endpoint":"logout","status":500}]})");
    int completions = 0;
    runUntilDone([&](auto done) {
        authorization->logout([&, done](const std::optional<AppUserDto>&) {
            ++completions;
            done();
        });
    });
    EXPECT_TRUE(keychain->sessionId());
    EXPECT_EQ(keychain->currentUser(), AppUserDto{});
    EXPECT_EQ(heard, (std::vector<std::optional<AppUserDto>>{std::nullopt}));

    // An empty answer to logout ends the session locally: both items are removed.
    service->setFaults(R"({"faults":[{"endpoint":"logout","body":"empty","apply":"after"}]})");
    runUntilDone([&](auto done) {
        authorization->logout([&, done](const std::optional<AppUserDto>&) {
            ++completions;
            done();
        });
    });
    EXPECT_EQ(completions, 2);
    EXPECT_TRUE(store->items().empty());
    // The session really ended on the service.
    keychain->setSessionId(std::string("stale"));
    EXPECT_FALSE(me());
    EXPECT_EQ(authorization->lastError(), NetworkError::unauthorised);
}

TEST_F(RealServiceTest, LogoutWithoutASessionNeverCompletes) {
    bool completed = false;
    // With no session id, logout neither completes nor calls the listener.
    authorization->logout([&](const std::optional<AppUserDto>&) { completed = true; });
    // A full round trip later, it still has not completed (nor told the listener).
    runUntilDone([&](auto done) {
        // An unrelated GET gives the loop a full round trip in which a logout completion, had one
        // been queued, would have run.
        const auto url = Url::parse("https://" + service->host() + "/auth/login");
        session->send(HttpRequest{HttpMethod::get, *url, {}, nullptr},
                      [done](const DataResponse&) { done(); }, {});
    });
    EXPECT_FALSE(completed);
    EXPECT_TRUE(heard.empty());
}

TEST_F(RealServiceTest, StageHasItsOwnHostAndItems) {
    // A production session of a production host where nothing listens.
    environment.set("MW_API_HOST", "localhost:" + std::to_string(test::closedLoopbackPort()));
    keychain->setSessionId(std::string("production-session"));
    environment.set("MW_SERVER", "stage");
    environment.set("MW_STAGE_API_HOST", service->host());
    signIn();
    EXPECT_TRUE(me());
    // The stage sign-in is stored under the stage service name, and the production session stays
    // untouched.
    EXPECT_TRUE(store->items().count({"com.marlowind.recorder-stage-session", "session_id"}));
    EXPECT_EQ(store->items().at({"com.marlowind.recorder-session", "session_id"}).secret,
              "production-session");

    // Not exactly "stage": the production host (nothing listens there) and the production
    // items; the stage items stay.
    environment.set("MW_SERVER", "Stage");
    EXPECT_FALSE(me());
    EXPECT_EQ(authorization->lastError(), NetworkError::unknown);
    EXPECT_FALSE(store->items().count({"com.marlowind.recorder-session", "session_id"}));
    EXPECT_TRUE(store->items().count({"com.marlowind.recorder-stage-session", "session_id"}));
}

TEST_F(RealServiceTest, EveryFileArrivesWhole) {
    signIn();
    UploadInfoDto info;
    info.type = "productHowTo";
    info.title = "Chunks";
    info.osVersion = "6.1.0";
    info.appVersion = "0.1.0";
    // Sizes chosen around the chunk size: two full chunks plus a partial one, exactly one chunk,
    // and an empty file.
    const std::string big = addFile(info, "capture.mp4", 2 * C + 12345);
    const std::string exact = addFile(info, "audio.m4a", C);
    const std::string empty = addFile(info, "mouse_path.json", 0);
    const auto recording = createRecording(info);
    // The service hands back one upload entry per described file, the empty one included.
    ASSERT_EQ(recording.uploads.size(), 3u);

    EXPECT_EQ(uploadFiles(info, recording.uploads), (std::vector<bool>{true}));
    EXPECT_TRUE(readAll(stored(recording.uid, "capture.mp4")) == big);
    EXPECT_TRUE(readAll(stored(recording.uid, "audio.m4a")) == exact);
    // The empty file must still be created on the service, with size zero.
    EXPECT_TRUE(std::filesystem::exists(stored(recording.uid, "mouse_path.json")));
    EXPECT_EQ(std::filesystem::file_size(stored(recording.uid, "mouse_path.json")), 0u);
    // The overall percentage of 25178169 bytes as each chunk completes: capture.mp4's first
    // chunk counts 49 % of its 16789561 bytes (8226884, 32 % of all), its second 99 %
    // (16621665, 66 %), its last all of it (still 66 %); audio.m4a's one chunk brings 100 %.
    // Parts of chunks in between report values between those, never falling back.
    ASSERT_FALSE(percentages.empty());
    // With C = 8388608, the big file is 16789561 bytes, matching the byte ranges checked in the
    // log below.
    for (const int expected : {32, 66, 100}) {
        EXPECT_NE(std::find(percentages.begin(), percentages.end(), expected), percentages.end())
            << expected << " % is missing from " << ::testing::PrintToString(percentages);
    }
    // Percentages never go down, start at zero or more and end at 100.
    EXPECT_TRUE(std::is_sorted(percentages.begin(), percentages.end()))
        << ::testing::PrintToString(percentages);
    EXPECT_GE(percentages.front(), 0);
    EXPECT_EQ(percentages.back(), 100);

    // The service answered 308 for the chunks before each file was complete.
    const auto messages = logSink->messages();
    // Each finished chunk is logged with its half-open byte range; the last chunk of the big file
    // holds 12345 bytes.
    for (const char* line : {"finished upload capture.mp4 chunk: 0..<8388608",
                             "finished upload capture.mp4 chunk: 8388608..<16777216",
                             "finished upload capture.mp4 chunk: 16777216..<16789561",
                             "finished upload audio.m4a chunk: 0..<8388608"}) {
        EXPECT_NE(std::find(messages.begin(), messages.end(), line), messages.end()) << line;
    }
}

TEST_F(RealServiceTest, AChunkRefusedFourTimesFailsAndThreeRefusalsAreRecovered) {
    signIn();
    UploadInfoDto info;
    info.osVersion = "6.1.0";
    info.appVersion = "0.1.0";
    addFile(info, "capture.mp4", 10);

    // Four refusals of chunk 0 fail the upload while three are recovered, so each chunk is tried
    // at most four times.
    service->setFaults(R"({"faults":[{"endpoint":"upload","chunk":0,"status":400,"times":4}]})");
    auto recording = createRecording(info);
    EXPECT_EQ(uploadFiles(info, recording.uploads), (std::vector<bool>{false}));
    // After the failure the service must not hold a complete 10-byte copy of the file.
    EXPECT_FALSE(std::filesystem::exists(stored(recording.uid, "capture.mp4")) &&
                 std::filesystem::file_size(stored(recording.uid, "capture.mp4")) == 10);

    service->setFaults(
        R"({"faults":[{"endpoint":"upload","chunk":0,"status":400,"times":3}], "v":2})");
    // A new recording is created so the second upload starts with fresh upload entries.
    recording = createRecording(info);
    EXPECT_EQ(uploadFiles(info, recording.uploads), (std::vector<bool>{true}));
    EXPECT_EQ(std::filesystem::file_size(stored(recording.uid, "capture.mp4")), 10u);
}

TEST_F(RealServiceTest, AFileWithoutAnUploadEntryFailsAtOnceAndAgainAtTheEnd) {
    signIn();
    UploadInfoDto info;
    info.osVersion = "6.1.0";
    info.appVersion = "0.1.0";
    const std::string kept = addFile(info, "capture.mp4", 1000);
    addFile(info, "audio.m4a", 1000);
    const auto recording = createRecording(info);
    std::vector<UploadFilesInfoDataDto> uploads;
    for (const auto& upload : recording.uploads) {
        // Leaving out the audio entry gives the upload a described file with nowhere to go.
        if (upload.filename != "audio.m4a") {
            uploads.push_back(upload);
        }
    }
    // Two failure reports arrive, one for the file without an entry and one at the end, while the
    // other file is still uploaded in full.
    EXPECT_EQ(uploadFiles(info, uploads, 2), (std::vector<bool>{false, false}));
    EXPECT_TRUE(readAll(stored(recording.uid, "capture.mp4")) == kept);
}

TEST_F(RealServiceTest, ACreateRecordingRefusalSignsOut) {
    signIn();
    UploadInfoDto info;
    info.osVersion = "6.1.0";
    info.appVersion = "0.1.0";
    addFile(info, "capture.mp4", 10);
    std::optional<UploadFilesInfoDto> answer;
    runUntilDone([&](auto done) {
        // The service refuses a workspace the user does not own, and the upload service then
        // removes the session id.
        makeUploadService()->createRecording(info, "not-my-workspace",
                                             [&, done](const auto& result) {
                                                 answer = result;
                                                 done();
                                             });
    });
    EXPECT_FALSE(answer);
    EXPECT_FALSE(keychain->sessionId());
}

// The commands, end to end.

class RealCommandTest : public RealServiceTest {
protected:
    int run(const std::function<void(const ServiceCommandContext&, ServiceCommandContext::Done)>&
                command) {
        // The context shares the fixture's loop, session, keychain and pending sign-in, so
        // commands and helpers see the same state; its last argument always returns false.
        const ServiceCommandContext context(
            loop, session, keychain, pendingSignIn,
            std::make_shared<fnd::Log>(fnd::Log::Category::network, logSink), commandOut,
            commandErr, [](const std::string&) { return false; });
        int exitCode = -1;
        runUntilDone([&](auto done) {
            command(context, [&, done](int code) {
                exitCode = code;
                done();
            });
        });
        // A second short run lets tasks posted by the command after it reported its exit code
        // finish before the next command or check.
        loop.async([this] { loop.quit(); });  // let posted clean-up run
        loop.run();
        return exitCode;
    }

    // Starts a sign-in as "login" does and returns the `state` its page address carries.
    std::string beginSignIn() {
        const auto address = pendingSignIn->begin();
        EXPECT_TRUE(address);
        const std::string marker = "&state=";
        // Everything after "&state=" is taken as the state, so this relies on `state` being the
        // last parameter of the page address.
        return address ? address->substr(address->find(marker) + marker.size()) : "";
    }

    std::shared_ptr<PendingSignIn> pendingSignIn = std::make_shared<PendingSignIn>(store);
    std::ostringstream commandOut;
    std::ostringstream commandErr;
};

TEST_F(RealCommandTest, OpenUrlStoresTheSessionAndWhoamiAndWorkspacesUseIt) {
    // The service builds a callback carrying the state from the started sign-in, as the browser
    // would after a real login.
    const std::string callback = service->signInCallbackAddress(beginSignIn());
    EXPECT_EQ(run([&](const auto& context, auto done) {
                  OpenUrlCommand::start(context, callback, done);
              }),
              ServiceExitCode::success);
    EXPECT_EQ(commandOut.str(), "signed in as Demo User <demo@marlowind.local>\n");
    EXPECT_EQ(run(&WorkspacesCommand::start), ServiceExitCode::success);
    EXPECT_NE(commandOut.str().find("\tDemo workspace\n"), std::string::npos);
    // After logout, `whoami` exits with notSignedIn and prints the hint to run login.
    EXPECT_EQ(run(&LogoutCommand::start), ServiceExitCode::success);
    EXPECT_EQ(run(&WhoamiCommand::start), ServiceExitCode::notSignedIn);
    EXPECT_EQ(commandErr.str(), "marlowind: not signed in (run: marlowind login)\n");
}

// Another page (or another user of the service) opens the callback address with a session of
// its own: the recordings would go to the attacker's workspace.
TEST_F(RealCommandTest, ACallbackThisApplicationDidNotAskForIsRefused) {
    struct Case {
        const char* name;
        bool signInStarted;
        std::string state;
        const char* printed;
    };
    // Each case pairs a started or absent sign-in with a callback state and the line the refusal
    // must print.
    const Case cases[] = {
        {"no sign-in started", false, "", PendingSignIn::kNotPendingMessage},
        {"the attacker's own state", true, "0123456789abcdef0123456789abcdef",
         PendingSignIn::kWrongStateMessage},
        {"no state", true, "", PendingSignIn::kWrongStateMessage},
    };
    for (const Case& attack : cases) {
        // Each case starts with no session and no pending sign-in, so earlier cases cannot leak
        // into it.
        keychain->setSessionId(std::nullopt);
        pendingSignIn->cancel();
        if (attack.signInStarted) {
            beginSignIn();
        }
        commandOut.str("");
        const std::string callback = service->signInCallbackAddress(attack.state);
        EXPECT_EQ(run([&](const auto& context, auto done) {
                      OpenUrlCommand::start(context, callback, done);
                  }),
                  ServiceExitCode::notSignedIn)
            << attack.name;
        EXPECT_EQ(commandOut.str(), std::string(attack.printed) + "\n") << attack.name;
        EXPECT_EQ(keychain->sessionId(), std::nullopt) << attack.name;
        // A refused callback leaves a started sign-in pending, and none appears where none was
        // started.
        EXPECT_EQ(attack.signInStarted, pendingSignIn->isPending()) << attack.name;
    }
}

TEST_F(RealCommandTest, TheServiceHandsTheStateBackAndTheCallbackIsTakenOnce) {
    const std::string state = beginSignIn();
    const std::string callback = service->signInCallbackAddress(state);
    // The reference service echoes the `state` it was given into the callback address.
    EXPECT_NE(callback.find("&state=" + state), std::string::npos) << callback;
    EXPECT_EQ(run([&](const auto& context, auto done) {
                  OpenUrlCommand::start(context, callback, done);
              }),
              ServiceExitCode::success);
    const auto stored = keychain->sessionId();
    ASSERT_TRUE(stored);
    // The stored session is cleared so that a replayed callback could only succeed by storing it
    // again.
    keychain->setSessionId(std::nullopt);
    commandOut.str("");
    EXPECT_EQ(run([&](const auto& context, auto done) {
                  OpenUrlCommand::start(context, callback, done);
              }),
              ServiceExitCode::notSignedIn);
    // The first success consumed the pending sign-in, so the replay is refused as not pending.
    EXPECT_EQ(commandOut.str(), std::string(PendingSignIn::kNotPendingMessage) + "\n");
    EXPECT_EQ(keychain->sessionId(), std::nullopt);
}

// A mistyped or foreign workspace: the service refuses create-recording with 403, and that
// refusal would sign the user out.
TEST_F(RealCommandTest, UploadToAWorkspaceNotOfTheUsersIsRefusedAndKeepsTheSession) {
    signIn();
    std::ofstream(root / "recording" / "capture.mp4") << "video";
    std::ofstream(root / "manifest.json")
        << R"([{"filename":"capture.mp4","filesize":5,"type":"video"}])";
    UploadCommand::Options options;
    options.folder = root / "recording";
    options.manifest = root / "manifest.json";
    options.workspaceUid = "ws-typo";
    // The command checks the workspace before creating the recording, so the 403 that would sign
    // out never happens and it exits with a usage error.
    EXPECT_EQ(
        run([&](const auto& context, auto done) { UploadCommand::start(context, options, done); }),
        ServiceExitCode::usage);
    EXPECT_EQ(commandErr.str(),
              "marlowind: no workspace ws-typo among yours; you are still signed in (see: "
              "marlowind workspaces)\n");
    EXPECT_TRUE(keychain->sessionId());
    EXPECT_EQ(run(&WhoamiCommand::start), ServiceExitCode::success) << commandErr.str();
}

TEST_F(RealCommandTest, UploadSucceedsOnlyWhenEveryFileArrived) {
    signIn();
    const std::string video = randomBytes(3000, 1);
    std::ofstream(root / "recording" / "capture.mp4", std::ios::binary) << video;
    std::ofstream(root / "recording" / "mouse_path.json") << "[]";
    std::ofstream(root / "manifest.json")
        << R"([{"filename":"capture.mp4","filesize":3000,"type":"video","width":640,)"
           R"("height":480,"duration":1000},)"
           R"({"filename":"mouse_path.json","filesize":2,"type":"mouse_path"}])";
    UploadCommand::Options options;
    options.folder = root / "recording";
    options.manifest = root / "manifest.json";
    options.title = "From the command line";
    EXPECT_EQ(
        run([&](const auto& context, auto done) { UploadCommand::start(context, options, done); }),
        ServiceExitCode::success)
        << commandErr.str();
    // The printed link is on the service's host and follows `/go/`, after the number of files
    // uploaded.
    EXPECT_EQ(commandOut.str().rfind("uploaded 2 files: https://" + service->host() + "/go/", 0),
              0u)
        << commandOut.str();
    // A successful upload leaves the recording folder in place.
    EXPECT_TRUE(std::filesystem::exists(root / "recording" / "capture.mp4"));
    // The upload addresses the service handed out end in their token: none is in the log.
    bool loggedAnAddress = false;
    for (const std::string& message : logSink->messages()) {
        const std::size_t at = message.find("/api/upload/");
        if (at == std::string::npos) {
            continue;
        }
        loggedAnAddress = true;
        // 12 is the length of "/api/upload/"; the token starts after the next '/' and must appear
        // only as "…".
        const std::size_t tokenStart = message.find('/', at + 12) + 1;
        EXPECT_EQ(message.substr(tokenStart), "…") << message;
    }
    EXPECT_TRUE(loggedAnAddress);

    // Every upload request now fails with 500, so the command exits with failed and names the
    // folder it kept.
    service->setFaults(R"({"faults":[{"endpoint":"upload","status":500}]})");
    commandErr.str("");
    EXPECT_EQ(
        run([&](const auto& context, auto done) { UploadCommand::start(context, options, done); }),
        ServiceExitCode::failed);
    EXPECT_NE(commandErr.str().find("marlowind: upload failed; the folder is kept: "),
              std::string::npos)
        << commandErr.str();
}

TEST_F(RealCommandTest, UploadReadsTheManifestTheRecordingLeftInItsFolder) {
    signIn();
    std::ofstream(root / "recording" / "capture.mp4", std::ios::binary) << randomBytes(2000, 2);
    std::ofstream(root / "recording" / "manifest.json")
        << R"([{"filename":"capture.mp4","filesize":2000,"type":"video","width":640,)"
           R"("height":480,"duration":1000}])";
    UploadCommand::Options options;
    options.folder = root / "recording";
    EXPECT_EQ(
        run([&](const auto& context, auto done) { UploadCommand::start(context, options, done); }),
        ServiceExitCode::success)
        << commandErr.str();
    // The manifest describes the files; it is not one of them.
    EXPECT_EQ(commandOut.str().rfind("uploaded 1 files: https://" + service->host() + "/go/", 0),
              0u)
        << commandOut.str();

    std::filesystem::remove(root / "recording" / "manifest.json");
    commandErr.str("");
    // Without `--manifest` the command looks for manifest.json in the folder, and a missing one is
    // a usage error that prints its path.
    EXPECT_EQ(
        run([&](const auto& context, auto done) { UploadCommand::start(context, options, done); }),
        ServiceExitCode::usage);
    EXPECT_EQ(commandErr.str(), "marlowind: cannot read the manifest " +
                                    (root / "recording" / "manifest.json").string() + "\n");
}

TEST_F(RealCommandTest, TheCommandLineSignsInAndUploadsWithTheFileKeychain) {
    // The file keychain is placed under `root / "xdg"` and the CA file comes from the environment,
    // since `runServiceCommands` builds its own session and keychain.
    environment.set("MW_KEYCHAIN", "file");
    environment.set("XDG_DATA_HOME", (root / "xdg").string());
    environment.set("MW_CA_FILE", service->caFile().string());
    std::ofstream(root / "recording" / "capture.mp4") << "video";
    std::ofstream(root / "manifest.json")
        << R"([{"filename":"capture.mp4","filesize":5,"type":"video"}])";
    const auto runLine = [](std::vector<std::string> words) {
        CLI::App app{"test", "marlowind"};
        ServiceCommandArguments arguments;
        addServiceCommands(app, arguments);
        // CLI11's `parse` of a vector expects the arguments in reverse order.
        std::reverse(words.begin(), words.end());
        app.parse(words);
        return runServiceCommands(app, arguments);
    };
    testing::internal::CaptureStdout();
    // "login" starts the sign-in; the callback comes on standard input, out of the process list.
    const auto address =
        PendingSignIn(std::make_shared<FileSecretStore>(FileSecretStore::defaultPath())).begin();
    ASSERT_TRUE(address);
    std::istringstream callbackInput(
        service->signInCallbackAddress(address->substr(address->find("&state=") + 7)) + "\n");
    // Standard input is redirected only for the open-url run and restored at once so later
    // commands read the real one.
    std::streambuf* const standardInput = std::cin.rdbuf(callbackInput.rdbuf());
    const auto openUrlCode = runLine({"open-url", "-"});
    std::cin.rdbuf(standardInput);
    EXPECT_EQ(openUrlCode, ServiceExitCode::success);
    EXPECT_EQ(runLine({"upload", (root / "recording").string(), "--manifest",
                       (root / "manifest.json").string(), "--title", "CLI"}),
              ServiceExitCode::success);
    EXPECT_EQ(runLine({"logout"}), ServiceExitCode::success);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("signed in as Demo User <demo@marlowind.local>\n"), std::string::npos)
        << printed;
    EXPECT_NE(printed.find("uploaded 1 files: https://"), std::string::npos) << printed;
    EXPECT_NE(printed.find("signed out\n"), std::string::npos) << printed;
    // After logout the file store no longer holds a production session id.
    EXPECT_EQ(FileSecretStore(FileSecretStore::defaultPath())
                  .lookup("com.marlowind.recorder-session", "session_id"),
              std::nullopt);
}

}  // namespace
}  // namespace mw
