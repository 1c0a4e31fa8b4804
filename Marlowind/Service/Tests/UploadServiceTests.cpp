// The chunked upload on a scripted transport and the virtual main loop: chunk headers and
// order, the pacing, the progress arithmetic, failures, the quoted log lines, and the
// recording requests.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "Foundation/Concurrency/VirtualMainLoop.h"
#include "Foundation/Logging/Log.h"
#include "Foundation/Logging/MemoryLogSink.h"
#include "Marlowind/Service/Keychain/InMemorySecretStore.h"
#include "Marlowind/Service/Keychain/KeychainManager.h"
#include "Marlowind/Service/Tests/Support/FakeHttpSession.h"
#include "Marlowind/Service/Tests/Support/RandomBytes.h"
#include "Marlowind/Service/Tests/Support/ScopedEnvironment.h"
#include "Marlowind/Service/Upload/ChunkPlan.h"
#include "Marlowind/Service/Upload/LogText.h"
#include "Marlowind/Service/Upload/UploadService.h"

namespace mw {
namespace {

using test::FakeHttpSession;
using test::randomBytes;
// C is the 8 MiB chunk size, 8388608 bytes, so the sizes and offsets below read as multiples of
// one chunk.
constexpr std::int64_t C = ChunkPlan::kChunkSizeBytes;

std::string header(const HttpRequest& request, const std::string& name) {
    for (const auto& [key, value] : request.headers) {
        if (key == name) {
            return value;
        }
    }
    return "<none>";
}

class UploadServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        environment.set("MW_SERVER", std::nullopt);
        environment.set("MW_API_HOST", "localhost:9443");
        // The folder name carries the process id and the test's name, so concurrent runs and
        // different tests do not share files; remove_all first clears whatever an interrupted
        // earlier run left behind.
        folder = std::filesystem::temp_directory_path() /
                 ("mw-upload-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        // This session id is what createRecording is expected to send as the cookie mw.sid=sid.
        keychain->setSessionId("sid");
        // Every PUT is accepted unless a test says otherwise.
        session->setResponder([](const HttpRequest&) {
            // 308 lies inside the accepted range of 200 to 308, and the single progress value 1.0
            // reports each chunk as complete in one step.
            auto answer = FakeHttpSession::status(308);
            answer.progress = {1.0};
            return answer;
        });
    }
    void TearDown() override {
        // Releasing the service first ends its pending work before the files it reads are deleted
        // (ServiceGoneMidwayReportsFalseAndSendsNoMore shows that a reset releases a waiting job).
        service.reset();
        std::filesystem::remove_all(folder);
    }

    // Writes a file and adds it to the description and the create-recording answer.
    std::string addFile(const std::string& name, std::int64_t size, bool withUpload = true) {
        // The seed is the number of files already described plus one, so each file of a test holds
        // different bytes while every run reproduces the same ones.
        std::string bytes = randomBytes(size, static_cast<unsigned>(info.files.size() + 1));
        std::ofstream(folder / name, std::ios::binary) << bytes;
        // The description declares the real size, and a test that wants a mismatch edits filesize
        // afterwards. With withUpload false the file is described but gets no upload address.
        info.files.push_back(UploadFileInfoDto{name, size, "video", std::nullopt});
        if (withUpload) {
            uploads.push_back({name, "https://localhost:9443/api/upload/rec/" + name});
        }
        return bytes;
    }

    // Every completion and every percentage is appended, so the tests compare whole sequences
    // rather than last values.
    void startUpload() {
        service->uploadFiles(
            folder, info, uploads, [this](bool success) { completions.push_back(success); },
            [this](int percent) { percentages.push_back(percent); });
    }

    // Drives the virtual loop until the expected number of completions has arrived; the tests
    // ASSERT on its result, so an upload that never finishes stops the test.
    bool finish(std::size_t expectedCompletions = 1) {
        return test::pumpUntil(loop, [&] { return completions.size() >= expectedCompletions; });
    }

    // Only the PUT requests are chunk uploads, and the filter keeps them in the order they were
    // sent.
    std::vector<FakeHttpSession::SentRequest> puts() const {
        std::vector<FakeHttpSession::SentRequest> result;
        for (const auto& sent : session->sent()) {
            if (sent.request.method == HttpMethod::put) {
                result.push_back(sent);
            }
        }
        return result;
    }

    test::ScopedEnvironment environment;
    std::filesystem::path folder;
    // Members are built in declaration order: the loop before the session that is given it, the
    // store and stream before the keychain, and all of them before the service. Destruction runs
    // the other way, so the service goes before its loop.
    fnd::VirtualMainLoop loop;
    std::shared_ptr<FakeHttpSession> session = std::make_shared<FakeHttpSession>(loop);
    std::shared_ptr<InMemorySecretStore> store = std::make_shared<InMemorySecretStore>();
    std::ostringstream out;
    std::shared_ptr<KeychainManager> keychain = std::make_shared<KeychainManager>(store, out);
    std::shared_ptr<fnd::MemoryLogSink> logSink = std::make_shared<fnd::MemoryLogSink>();
    std::shared_ptr<UploadService> service = UploadService::make(
        session, keychain, loop, std::make_shared<fnd::Log>(fnd::Log::Category::network, logSink));
    UploadInfoDto info;
    std::vector<UploadFilesInfoDataDto> uploads;
    std::vector<bool> completions;
    std::vector<int> percentages;
};

TEST_F(UploadServiceTest, ChunksGoOutInOrderWithTheirHeadersHalfASecondApart) {
    // 2 * C + 12345 = 16789561 bytes, which is two full chunks and a 12345-byte tail.
    const std::int64_t bigSize = 2 * C + 12345;
    const std::string big = addFile("big.bin", bigSize);
    const std::string exact = addFile("exact.bin", C);
    // An empty file has no chunks, so it adds no request and still lets the whole upload succeed.
    addFile("empty.bin", 0);
    startUpload();
    ASSERT_TRUE(finish());
    EXPECT_EQ(completions, (std::vector<bool>{true}));

    const auto sent = puts();
    ASSERT_EQ(sent.size(), 4u);  // the empty file sends nothing
    struct Expected {
        std::string url, length, range;
        std::string body;
    };
    // Content-Range is inclusive at both ends. The tail covers 16777216 to 16789560, which is
    // 12345 bytes, and the file that is exactly one chunk long ends at 8388607.
    const std::vector<Expected> expected = {
        {"big.bin", "8388608", "bytes 0-8388607/16789561", big.substr(0, C)},
        {"big.bin", "8388608", "bytes 8388608-16777215/16789561", big.substr(C, C)},
        {"big.bin", "12345", "bytes 16777216-16789560/16789561", big.substr(2 * C)},
        {"exact.bin", "8388608", "bytes 0-8388607/8388608", exact},
    };
    for (std::size_t index = 0; index < sent.size(); ++index) {
        const HttpRequest& request = sent[index].request;
        EXPECT_EQ(request.url.string(),
                  "https://localhost:9443/api/upload/rec/" + expected[index].url);
        ASSERT_EQ(request.headers.size(), 2u);
        EXPECT_EQ(request.headers[0].first, "Content-Length");
        EXPECT_EQ(request.headers[0].second, expected[index].length);
        EXPECT_EQ(request.headers[1].first, "Content-Range");
        EXPECT_EQ(request.headers[1].second, expected[index].range);
        ASSERT_TRUE(request.body) << "chunk " << index;
        EXPECT_TRUE(*request.body == expected[index].body) << "chunk " << index;
        EXPECT_EQ(sent[index].cookie, "") << "upload addresses carry no session cookie";
        // The chunks go out at 0, 0.5, 1.0 and 1.5 s, so the half-second pause also lies between
        // the last chunk of big.bin and the first of exact.bin.
        EXPECT_DOUBLE_EQ(sent[index].sentAtSeconds, 0.5 * static_cast<double>(index));
    }
    // The last chunk's result at 1.5 s, its pause until 2.0 s, the final report 0.3 s later.
    EXPECT_DOUBLE_EQ(test::secondsOf(loop), 2.3);
}

TEST_F(UploadServiceTest, ProgressRisesInTheSpecifiedStepsAndReaches100AtTheEnd) {
    // a.bin is cut into one chunk of C bytes and one of C / 2, and b.bin into a single chunk of
    // 1000. Every chunk reports halfway and then done, and the percentages are taken over both
    // files together.
    addFile("a.bin", C + C / 2);
    addFile("b.bin", 1000);
    session->setResponder([](const HttpRequest&) {
        auto answer = FakeHttpSession::status(200);
        answer.progress = {0.5, 1.0};
        return answer;
    });
    startUpload();
    ASSERT_TRUE(finish());
    // The percentages never fall, stay below 100 while chunks are still reporting (the repeated
    // 99), and reach 100 only at the end.
    EXPECT_EQ(percentages, (std::vector<int>{32, 65, 82, 99, 99, 100}));
    // totalUploadProgress holds the bytes sent per file, and each file ends at its full size.
    EXPECT_EQ(service->totalUploadProgress().at("a.bin"), C + C / 2);
    EXPECT_EQ(service->totalUploadProgress().at("b.bin"), 1000);
}

// A missing upload entry is reported false at once, from inside uploadFiles. The files that do
// have an entry are still sent, and the end of the upload reports false a second time.
TEST_F(UploadServiceTest, AFileWithoutAnUploadEntryFailsAtOnceAndAgainAtTheEnd) {
    addFile("a.bin", 10);
    addFile("missing.bin", 10, false);
    addFile("c.bin", 10);
    startUpload();
    EXPECT_EQ(completions, (std::vector<bool>{false}));  // within uploadFiles
    ASSERT_TRUE(finish(2));
    EXPECT_EQ(completions, (std::vector<bool>{false, false}));
    const auto sent = puts();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_NE(sent[0].request.url.string().find("a.bin"), std::string::npos);
    EXPECT_NE(sent[1].request.url.string().find("c.bin"), std::string::npos);
    EXPECT_FALSE(percentages.empty());
}

TEST_F(UploadServiceTest, AFileThatDoesNotMatchItsDescriptionFailsWithoutARequest) {
    addFile("a.bin", 10);
    addFile("short.bin", 10);
    // short.bin now declares 11 bytes but holds 10, so checkFile rejects it. gone.bin is described
    // and then deleted, so it cannot be opened. Only a.bin is sent.
    info.files.back().filesize = 11;
    addFile("gone.bin", 10);
    std::filesystem::remove(folder / "gone.bin");
    startUpload();
    ASSERT_TRUE(finish());
    EXPECT_EQ(completions, (std::vector<bool>{false}));
    ASSERT_EQ(puts().size(), 1u);
}

TEST_F(UploadServiceTest, AChunkRefusedFourTimesFailsTheFileEvenIfTheLastChunkPasses) {
    // C + 10 = 8388618 bytes, which is a full first chunk and a 10-byte second one.
    addFile("a.bin", C + 10);
    session->setResponder([](const HttpRequest& request) {
        // rfind from position 0 is a prefix test, so only the first chunk, whose range starts at
        // byte 0, is refused.
        const bool first = header(request, "Content-Range").rfind("bytes 0-", 0) == 0;
        return FakeHttpSession::status(first ? 400 : 200);
    });
    startUpload();
    ASSERT_TRUE(finish());
    const auto sent = puts();
    // There are four attempts at the first chunk (the first try and three retries) plus one for
    // the second, so a refused chunk does not stop the later chunks of the same file.
    ASSERT_EQ(sent.size(), 5u);
    for (std::size_t attempt = 0; attempt < 4; ++attempt) {
        EXPECT_EQ(header(sent[attempt].request, "Content-Range"), "bytes 0-8388607/8388618");
        EXPECT_DOUBLE_EQ(sent[attempt].sentAtSeconds, 0.0) << "retries go out at once";
        // Every attempt sends the same 8 MiB, read once, not a copy of its own.
        EXPECT_EQ(sent[attempt].request.body.get(), sent[0].request.body.get());
    }
    EXPECT_EQ(header(sent[4].request, "Content-Range"), "bytes 8388608-8388617/8388618");
    EXPECT_EQ(completions, (std::vector<bool>{false}));
    const auto messages = logSink->messages();
    // The expected line names the refused range in start..<end form, followed by the error text on
    // a new line.
    EXPECT_NE(std::find(messages.begin(), messages.end(),
                        "error upload a.bin chunk: 0..<8388608\nerror: The operation "
                        "couldn\u2019t be completed. (Marlowind.NetworkError error 5.)"),
              messages.end());
}

TEST_F(UploadServiceTest, ThreeRefusalsThenAcceptanceIsASuccess) {
    addFile("a.bin", 10);
    int attempts = 0;
    session->setResponder([&attempts](const HttpRequest&) {
        // The counter is incremented before it is compared, so attempts 1 to 3 get 500 and the
        // fourth gets 308.
        return FakeHttpSession::status(++attempts <= 3 ? 500 : 308);
    });
    startUpload();
    ASSERT_TRUE(finish());
    EXPECT_EQ(attempts, 4);
    EXPECT_EQ(completions, (std::vector<bool>{true}));
}

// A chunk counts as accepted when the service answers a status from 200 to 308; any other status
// is a refusal, retried three times before the file fails.
TEST_F(UploadServiceTest, ChunksAreAcceptedWithStatusesFrom200To308) {
    struct Case {
        int status;
        bool accepted;
        int attempts;
    };
    int attempts = 0;
    // These cases are both ends of the accepted range and their neighbours: 199 and 309 are
    // refused and take all four attempts, while 200, 300, 307 and 308 pass on the first.
    for (const Case c : {Case{199, false, 4}, Case{200, true, 1}, Case{300, true, 1},
                         Case{307, true, 1}, Case{308, true, 1}, Case{309, false, 4}}) {
        const std::string name = "status-" + std::to_string(c.status) + ".bin";
        SCOPED_TRACE(name);
        // The fixture state is cleared for each case, so each upload describes only its own file
        // and the completion check sees only its own result.
        info.files.clear();
        uploads.clear();
        completions.clear();
        attempts = 0;
        addFile(name, 10);
        // attempts is captured by reference so the loop can read the count, and the case is copied
        // so the responder keeps its own status.
        session->setResponder([&attempts, c](const HttpRequest&) {
            ++attempts;
            return FakeHttpSession::status(c.status);
        });
        startUpload();
        ASSERT_TRUE(finish()) << "status " << c.status;
        EXPECT_EQ(completions, (std::vector<bool>{c.accepted})) << "status " << c.status;
        EXPECT_EQ(attempts, c.attempts) << "status " << c.status;
    }
}

TEST_F(UploadServiceTest, EachChunkIsReadFromDiskWhenItsTurnComes) {
    addFile("a.bin", C + 10);
    startUpload();
    // After preparation, before the second chunk's job: change its bytes on disk.
    const std::string replacement(10, 'Z');
    {
        // Opening for both reading and writing does not truncate, so the file keeps its C + 10
        // bytes and still matches its description; only the 10 bytes at offset C change.
        std::fstream file(folder / "a.bin", std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(C);
        file << replacement;
    }
    ASSERT_TRUE(finish());
    const auto sent = puts();
    ASSERT_EQ(sent.size(), 2u);
    // The second chunk carries the replaced bytes, which shows it was read after startUpload
    // returned and not while the upload was prepared.
    EXPECT_EQ(*sent[1].request.body, replacement);
}

TEST_F(UploadServiceTest, AChunkThatCannotBeReadFailsWithoutARequest) {
    addFile("a.bin", C + 10);
    startUpload();
    // Waiting for the first chunk to go out ensures the file has already passed its size check
    // before it is cut.
    ASSERT_TRUE(test::pumpUntil(loop, [&] { return puts().size() == 1; }));
    // After the cut, reading 10 bytes at offset C hits the end of the file, so ChunkReader::read
    // returns nullptr and no request goes out for that chunk.
    std::filesystem::resize_file(folder / "a.bin", C);  // the second chunk is gone
    ASSERT_TRUE(finish());
    EXPECT_EQ(puts().size(), 1u);
    EXPECT_EQ(completions, (std::vector<bool>{false}));
}

TEST_F(UploadServiceTest, TheQuotedLogLinesTellTheStory) {
    addFile("a.bin", 10);
    startUpload();
    ASSERT_TRUE(finish());
    // The last segment of an upload address is its secret token: it stays out of the log.
    const std::string url = "https://localhost:9443/api/upload/rec/…";
    // The progress fraction is written by describeDouble, hence "1.0" rather than "1".
    EXPECT_EQ(logSink->messages(), (std::vector<std::string>{
                                       R"(preparing files upload ["a.bin"])",
                                       "prepared a.bin to upload to url: " + url,
                                       "finishing upload a.bin to url: " + url,
                                       "finishing upload a.bin chunk: 0..<10",
                                       "progress upload a.bin chunk 0..<10: 1.0",
                                       "finished upload a.bin chunk: 0..<10",
                                       "finished upload a.bin",
                                       "finished upload",
                                   }));
    // Each entry carries the category the Log was built with in the fixture.
    for (const auto& entry : logSink->entries()) {
        EXPECT_EQ(entry.category, "network");
    }
}

// Each address goes through redactedUploadAddress: the query and fragment are cut first, then
// everything after the last slash. The address with a trailing slash loses only an empty segment,
// and an address without a path keeps its host, getting "…" only when something was cut.
TEST(UploadLogText, AnUploadAddressLosesItsTokenQueryAndFragment) {
    const struct {
        const char* address;
        const char* logged;
    } cases[] = {
        {"https://api.example/api/upload/rec-1/tok3n", "https://api.example/api/upload/rec-1/…"},
        {"https://api.example/upload?token=s3cret#frag", "https://api.example/…"},
        {"https://api.example:8443/u/tok3n/", "https://api.example:8443/u/tok3n/…"},
        {"https://api.example", "https://api.example"},
        {"https://api.example?sig=s3cret", "https://api.example…"},
    };
    for (const auto& item : cases) {
        EXPECT_EQ(redactedUploadAddress(item.address), item.logged) << item.address;
    }
}

// Releasing the service while the first chunk's pause is pending ends the upload with a single
// false completion, and advancing five virtual seconds shows that no later chunk goes out.
TEST_F(UploadServiceTest, ServiceGoneMidwayReportsFalseAndSendsNoMore) {
    addFile("a.bin", 2 * C);
    startUpload();
    ASSERT_TRUE(test::pumpUntil(loop, [&] { return puts().size() == 1; }));
    loop.runUntilIdle();  // the first chunk's result; its pause is pending
    service.reset();      // ends the queue's thread: the waiting job is released
    loop.advance(5);
    EXPECT_EQ(completions, (std::vector<bool>{false}));
    EXPECT_EQ(puts().size(), 1u);
}

TEST_F(UploadServiceTest, CreateRecordingSendsTheDescriptionAndAFailureSignsOut) {
    info.title = "Demo";
    info.files.push_back(UploadFileInfoDto{"capture.mp4", 5, "video", std::nullopt});
    session->setResponder([](const HttpRequest&) {
        return FakeHttpSession::status(
            200, R"({"files":{},"uploads":[{"filename":"capture.mp4","uploadUrl":"https://h/u"}],)"
                 R"("uid":"rec-1","openEditorUrl":"https://web/go"})");
    });
    std::optional<UploadFilesInfoDto> answer;
    service->createRecording(
        info, "ws-1", [&](const std::optional<UploadFilesInfoDto>& result) { answer = result; });
    loop.runUntilIdle();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->uid, "rec-1");
    const auto sent = session->sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].request.url.string(),
              "https://localhost:9443/api/workspace/ws-1/recorder/create-recording");
    EXPECT_EQ(sent[0].request.headers,
              (std::vector<HttpHeader>{{"Content-Type", "application/json"}}));
    // type, osVersion and appVersion are sent as empty strings, and the file's fourth field, left
    // without a value, is omitted from the JSON.
    EXPECT_EQ(*sent[0].request.body,
              R"({"type":"","title":"Demo","osVersion":"","appVersion":"","files":[)"
              R"({"filename":"capture.mp4","filesize":5,"type":"video"}]})");
    // The create-recording request carries the session cookie, unlike the chunk uploads above.
    EXPECT_EQ(sent[0].cookie, "mw.sid=sid");

    // A refused create-recording answers nullopt and empties the secret store.
    session->setResponder([](const HttpRequest&) { return FakeHttpSession::status(409); });
    bool failed = false;
    service->createRecording(
        info, "ws-1", [&](const std::optional<UploadFilesInfoDto>& result) { failed = !result; });
    loop.runUntilIdle();
    EXPECT_TRUE(failed);
    EXPECT_TRUE(store->items().empty());
}

TEST_F(UploadServiceTest, WorkspacesWithoutASessionAreAnEmptyListWithoutARequest) {
    // Without a session id, fetchWorkspaces answers an empty list and sends nothing.
    keychain->setSessionId(std::nullopt);
    std::optional<std::vector<UploadWorkspaceInfoDto>> list;
    service->fetchWorkspaces([&](const auto& result) { list = result; });
    loop.runUntilIdle();
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->empty());
    EXPECT_TRUE(session->sent().empty());

    keychain->setSessionId("sid");
    // With a session but a 500 answer the result is nullopt, and unlike a failed create-recording
    // the session id stays.
    session->setResponder([](const HttpRequest&) { return FakeHttpSession::status(500); });
    bool called = false;
    service->fetchWorkspaces([&](const auto& result) {
        called = true;
        EXPECT_FALSE(result);
    });
    loop.runUntilIdle();
    EXPECT_TRUE(called);
    EXPECT_EQ(keychain->sessionId(), "sid") << "a failed workspace list keeps the session";
}

}  // namespace
}  // namespace mw
