/*
 * Tests the upload contract against a real in-process service. Each fixture test seeds a user,
 * signs in, creates a recording whose answer gives one upload address per file, then PUTs chunks
 * with Content-Range headers. It checks statuses, the answer's Range header, the stored bytes by
 * SHA-256 and the recording's details. Expected statuses: 308 for an accepted chunk short of the
 * end, 200 once complete, 416 for a chunk that does not continue the file, and 409 for changed
 * bytes or a second writer. Malformed requests get 400, 411 or 413. A raw TLS connection holds a
 * request half-sent, and ActiveUploads is also tested directly.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "ReferenceService/Core/Security/Sha256.h"
#include "ReferenceService/Core/Upload/ActiveUploads.h"
#include "ReferenceService/Core/Upload/ChunkRules.h"
#include "ReferenceService/Tests/Support/RawTlsConnection.h"
#include "ReferenceService/Tests/Support/TestService.h"

namespace mws::test {
namespace {

using nlohmann::json;

// The largest chunk the service accepts; the sizes below are built from it, so the cases follow
// its value.
constexpr std::size_t C = ChunkRules::maxChunkBytes;

// The last byte is inclusive: rangeHeader(0, 999, 1000) gives "Content-Range: bytes 0-999/1000".
std::string rangeHeader(std::size_t first, std::size_t last, std::size_t total) {
    return "Content-Range: bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" +
           std::to_string(total);
}

class UploadContractTest : public testing::Test {
protected:
    // Members are initialized in declaration order: the service exists before alice is added, and
    // alice before the sign-in. Each test gets its own fixture and so its own service.
    TestService service;
    TestUser alice = service.addUser("alice@example.com");
    std::string session = service.signIn(alice);
    // One client for the whole test, reusing its connection between requests like the recorder.
    CurlClient curl = service.client();

    CreatedRecording create(const std::vector<json>& files) {
        return service.createRecording(session, alice.workspace.uid, uploadInfo(files));
    }

    // Sends one chunk the way the recorder does: both headers, the chunk as the body.
    HttpAnswer putChunk(const std::string& url, const std::string& bytes, std::size_t first,
                        std::size_t total) {
        // Example: with a total of 2C+12345 and first = 2C, 12345 bytes are sent with the range 2C
        // to 2C+12344. first must be below total.
        return curl.put(url, bytes.substr(first, std::min(C, total - first)),
                        {rangeHeader(first, first + std::min(C, total - first) - 1, total)});
    }

    // Uploads a file chunk by chunk and returns the status of every chunk.
    std::vector<long> upload(const std::string& url, const std::string& bytes) {
        std::vector<long> statuses;
        // Empty bytes send nothing and return an empty list.
        for (std::size_t first = 0; first < bytes.size(); first += C) {
            statuses.push_back(putChunk(url, bytes, first, bytes.size()).status);
        }
        return statuses;
    }

    json details(const CreatedRecording& recording) {
        HttpAnswer answer = curl.get(
            service.url("/api/workspace/" + alice.workspace.uid + "/recordings/" + recording.uid),
            {CurlClient::cookieHeader(session)});
        // parse throws if the body is not JSON, such as an error page.
        return json::parse(answer.body);
    }
};

struct SizeCase {
    const char* name;
    std::size_t bytes;
    std::vector<long> statuses;
};

class ChunkedFileTest : public UploadContractTest, public testing::WithParamInterface<SizeCase> {};

TEST_P(ChunkedFileTest, StoresTheFileByteForByte) {
    const SizeCase& c = GetParam();
    std::string bytes = patternBytes(c.bytes, 7);
    CreatedRecording recording =
        create({describedFile("capture.mp4", static_cast<std::int64_t>(c.bytes), "video")});
    const std::string& url = recording.uploadUrls.at("capture.mp4");

    std::vector<long> statuses;
    for (std::size_t first = 0; first < bytes.size(); first += C) {
        HttpAnswer answer = putChunk(url, bytes, first, bytes.size());
        statuses.push_back(answer.status);
        // held counts the bytes stored once this chunk is in; the answer reports them as 0 to
        // held-1.
        std::size_t held = std::min(first + C, bytes.size());
        EXPECT_EQ(answer.header("range"), "bytes=0-" + std::to_string(held - 1));
        EXPECT_EQ(json::parse(answer.body)["receivedBytes"], held);
    }
    EXPECT_EQ(statuses, c.statuses);
    EXPECT_EQ(Sha256::hexOfFile(service.storedFile(recording.uid, "capture.mp4")),
              Sha256::hex(bytes));
    EXPECT_EQ(details(recording)["files"][0]["complete"], true);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, ChunkedFileTest,
    testing::Values(SizeCase{"threeAlignedChunks", 3 * C, {308, 308, 200}},
                    SizeCase{"threeChunksLastShort", 2 * C + 12345, {308, 308, 200}},
                    SizeCase{"exactlyOneChunk", C, {200}}, SizeCase{"oneByte", 1, {200}}),
    [](const testing::TestParamInfo<SizeCase>& param) { return param.param.name; });

TEST_F(UploadContractTest, AZeroByteFileIsCompleteFromTheStart) {
    CreatedRecording recording = create({describedFile("input_events.json", 0, "input_events")});
    // A zero-byte file already exists, empty, as soon as the recording is created.
    EXPECT_TRUE(std::filesystem::exists(service.storedFile(recording.uid, "input_events.json")));
    EXPECT_EQ(std::filesystem::file_size(service.storedFile(recording.uid, "input_events.json")),
              0u);
    EXPECT_EQ(details(recording)["files"][0]["complete"], true);
    HttpAnswer answer =
        curl.put(recording.uploadUrls.at("input_events.json"), "", {"Content-Range: bytes */0"});
    EXPECT_EQ(answer.status, 200);
    EXPECT_FALSE(answer.header("range"));
}

TEST_F(UploadContractTest, AStatusQueryTellsWhatIsHeld) {
    std::string bytes = patternBytes(C + 10);
    CreatedRecording recording = create({describedFile("audio.m4a", C + 10, "audio")});
    const std::string& url = recording.uploadUrls.at("audio.m4a");
    // A status query with nothing held gets 308 and no Range header.
    HttpAnswer nothing = curl.put(url, "", {"Content-Range: bytes */" + std::to_string(C + 10)});
    EXPECT_EQ(nothing.status, 308);
    EXPECT_FALSE(nothing.header("range"));
    ASSERT_EQ(putChunk(url, bytes, 0, bytes.size()).status, 308);
    HttpAnswer some = curl.put(url, "", {"Content-Range: bytes */" + std::to_string(C + 10)});
    EXPECT_EQ(some.status, 308);
    EXPECT_EQ(some.header("range"), "bytes=0-" + std::to_string(C - 1));
}

TEST_F(UploadContractTest, ARetriedChunkIsAcceptedAgainOnlyWithTheSameBytes) {
    std::string bytes = patternBytes(C + 100);
    CreatedRecording recording = create({describedFile("capture.mp4", C + 100, "video")});
    const std::string& url = recording.uploadUrls.at("capture.mp4");
    ASSERT_EQ(putChunk(url, bytes, 0, bytes.size()).status, 308);

    // The answer got lost and the recorder sends the same chunk again.
    HttpAnswer again = putChunk(url, bytes, 0, bytes.size());
    EXPECT_EQ(again.status, 308);
    EXPECT_EQ(again.header("range"), "bytes=0-" + std::to_string(C - 1));

    std::string changed = bytes;
    // Flips one byte in the middle of the first chunk, keeping its length.
    changed[C / 2] ^= 0x55;
    HttpAnswer different = putChunk(url, changed, 0, changed.size());
    EXPECT_EQ(different.status, 409);

    // Sending the tail completes the file.
    ASSERT_EQ(putChunk(url, bytes, C, bytes.size()).status, 200);
    // A whole second upload of a complete file (a file described twice) is accepted too.
    EXPECT_EQ(upload(url, bytes), (std::vector<long>{200, 200}));
    EXPECT_EQ(Sha256::hexOfFile(service.storedFile(recording.uid, "capture.mp4")),
              Sha256::hex(bytes));
}

TEST_F(UploadContractTest, ChunksThatDoNotContinueTheFileAreRefusedWithWhatIsHeld) {
    std::string bytes = patternBytes(3 * C);
    CreatedRecording recording = create({describedFile("capture.mp4", 3 * C, "video")});
    const std::string& url = recording.uploadUrls.at("capture.mp4");

    // Starting at C with nothing held gets 416, with no Range header.
    HttpAnswer early = putChunk(url, bytes, C, bytes.size());
    EXPECT_EQ(early.status, 416);
    EXPECT_FALSE(early.header("range"));  // nothing held yet

    ASSERT_EQ(putChunk(url, bytes, 0, bytes.size()).status, 308);
    // Skips the chunk from C, leaving a gap after what is held.
    HttpAnswer gap = putChunk(url, bytes, 2 * C, bytes.size());
    EXPECT_EQ(gap.status, 416);
    EXPECT_EQ(gap.header("range"), "bytes=0-" + std::to_string(C - 1));
    // Starts 10 bytes before the held end and spans C to 2C-11, so it overlaps.
    HttpAnswer overlap =
        curl.put(url, bytes.substr(C - 10, C), {rangeHeader(C - 10, 2 * C - 11, 3 * C)});
    EXPECT_EQ(overlap.status, 416);
    // After the three refusals the file still holds exactly the first C bytes.
    EXPECT_EQ(std::filesystem::file_size(service.storedFile(recording.uid, "capture.mp4")), C);
}

TEST_F(UploadContractTest, MalformedChunksAreRefusedAndStoreNothing) {
    std::string bytes = patternBytes(1000);
    CreatedRecording recording = create({describedFile("capture.mp4", 1000, "video")});
    const std::string& url = recording.uploadUrls.at("capture.mp4");
    struct Case {
        const char* name;
        std::function<HttpAnswer()> send;
        long status;
    };
    // After each case the file must still be empty. The final full upload shows that no refusal
    // left any state behind.
    for (const Case& c : std::vector<Case>{
             {"noContentRange", [&] { return curl.put(url, bytes, {}); }, 400},
             {"malformedRange", [&] { return curl.put(url, bytes, {"Content-Range: 0-999/1000"}); },
              400},
             {"sizeMismatch", [&] { return curl.put(url, bytes, {rangeHeader(0, 999, 1001)}); },
              400},
             {"largerThanDeclared",
              [&] { return curl.put(url, bytes + "x", {rangeHeader(0, 1000, 1000)}); }, 413},
             {"lengthDisagreesWithRange",
              [&] { return curl.put(url, bytes.substr(0, 999), {rangeHeader(0, 999, 1000)}); },
              400},
             {"noContentLength",
              [&] { return curl.putWithoutBody(url, {rangeHeader(0, 999, 1000)}); }, 411},
             {"chunkedTransfer",
              [&] { return curl.putChunked(url, bytes, {rangeHeader(0, 999, 1000)}); }, 411},
             {"oversizedBody",
              [&] { return curl.put(url, std::string(C + 1, 'x'), {rangeHeader(0, C, 1000)}); },
              413},
         }) {
        HttpAnswer answer = c.send();
        EXPECT_EQ(answer.status, c.status) << c.name << ": " << answer.body;
        EXPECT_EQ(std::filesystem::file_size(service.storedFile(recording.uid, "capture.mp4")), 0u)
            << c.name;
    }
    EXPECT_EQ(upload(url, bytes), std::vector<long>{200});
}

TEST_F(UploadContractTest, ACutOffChunkLeavesTheFileAsItWas) {
    std::string bytes = patternBytes(C + 5000);
    CreatedRecording recording = create({describedFile("capture.mp4", C + 5000, "video")});
    const std::string& url = recording.uploadUrls.at("capture.mp4");
    ASSERT_EQ(putChunk(url, bytes, 0, bytes.size()).status, 308);

    // Announces 5000 bytes, sends 2000 and hangs up, so curl reports an error.
    HttpAnswer cut =
        curl.putCutOff(url, bytes.substr(C, 2000), 5000, {rangeHeader(C, C + 4999, C + 5000)});
    EXPECT_NE(cut.error, CURLE_OK);
    // The service answers the cut-off chunk (to no one) before it takes the next one.
    ASSERT_TRUE(service.waitForLog(" 400"));
    // A new client, so the query goes out on a new connection and not on the one the cut-off
    // request dropped.
    CurlClient fresh = service.client();
    HttpAnswer held = fresh.put(url, "", {"Content-Range: bytes */" + std::to_string(C + 5000)});
    EXPECT_EQ(held.status, 308);
    EXPECT_EQ(held.header("range"), "bytes=0-" + std::to_string(C - 1));
    // The whole tail from C, sent again, completes the file.
    EXPECT_EQ(fresh.put(url, bytes.substr(C), {rangeHeader(C, C + 4999, C + 5000)}).status, 200);
    EXPECT_EQ(Sha256::hexOfFile(service.storedFile(recording.uid, "capture.mp4")),
              Sha256::hex(bytes));
}

TEST_F(UploadContractTest, AnUploadAddressAcceptsNothingButItsOwnFile) {
    CreatedRecording first =
        create({describedFile("a.png", 3, "screenshot"), describedFile("b.png", 3, "screenshot")});
    CreatedRecording second = create({describedFile("a.png", 3, "screenshot")});
    const std::string& url = first.uploadUrls.at("a.png");
    // The token is the last path segment of the upload address.
    std::string token = url.substr(url.rfind('/') + 1);

    // A token of 43 'A's that was never issued gets 404.
    EXPECT_EQ(curl.put(service.url("/api/upload/" + first.uid + "/" + std::string(43, 'A')), "abc",
                       {rangeHeader(0, 2, 3)})
                  .status,
              404);
    // A real token sent under another recording's uid gets 403.
    EXPECT_EQ(curl.put(service.url("/api/upload/" + second.uid + "/" + token), "abc",
                       {rangeHeader(0, 2, 3)})
                  .status,
              403);
    ASSERT_EQ(curl.put(url, "abc", {rangeHeader(0, 2, 3)}).status, 200);
    // The accepted PUT touched only the file of its own address.
    EXPECT_EQ(std::filesystem::file_size(service.storedFile(first.uid, "b.png")), 0u);
    EXPECT_EQ(std::filesystem::file_size(service.storedFile(second.uid, "a.png")), 0u);
}

TEST_F(UploadContractTest, AWholeRecordingArrivesIntactFileByFile) {
    // The map runs in name order; the files range from an empty JSON list to C+77 bytes, which
    // takes two chunks.
    std::map<std::string, std::string> files = {
        {"capture.mp4", patternBytes(C + 77, 1)},
        {"audio.m4a", patternBytes(4096, 2)},
        {"mouse_path.json", "[\n[0, 10, 10, 0],\n[40, 12, 11, 0]\n]"},
        {"input_events.json", "[\n]"},
        {"screenshot_40.png", patternBytes(900, 3)},
        {"cursor_100.png", patternBytes(64, 4)},
        {"preview_500.png", patternBytes(300, 5)},
    };
    std::map<std::string, std::string> types = {{"capture.mp4", "video"},
                                                {"audio.m4a", "audio"},
                                                {"mouse_path.json", "mouse_path"},
                                                {"input_events.json", "input_events"},
                                                {"screenshot_40.png", "screenshot"},
                                                {"cursor_100.png", "cursor"},
                                                {"preview_500.png", "preview"}};
    std::vector<json> described;
    for (const auto& [name, bytes] : files) {
        described.push_back(
            describedFile(name, static_cast<std::int64_t>(bytes.size()), types[name]));
    }
    CreatedRecording recording = create(described);
    for (const auto& [name, bytes] : files) {
        std::vector<long> statuses = upload(recording.uploadUrls.at(name), bytes);
        ASSERT_FALSE(statuses.empty());
        EXPECT_EQ(statuses.back(), 200) << name;
    }
    for (const auto& [name, bytes] : files) {
        EXPECT_EQ(Sha256::hexOfFile(service.storedFile(recording.uid, name)), Sha256::hex(bytes))
            << name;
    }
    json stored = details(recording);
    for (const json& file : stored["files"]) {
        EXPECT_EQ(file["complete"], true) << file["filename"];
    }
    // The editor reads the files back through the service, byte ranges included.
    HttpAnswer range = curl.get(
        service.url("/files/" + alice.workspace.uid + "/" + recording.uid + "/capture.mp4"),
        {CurlClient::cookieHeader(session), "Range: bytes=100-199"});
    EXPECT_EQ(range.status, 206);
    EXPECT_EQ(range.body, files["capture.mp4"].substr(100, 100));
}

TEST_F(UploadContractTest, ASecondRequestForAFileBeingWrittenIsRefused) {
    std::string bytes = patternBytes(1000);
    CreatedRecording recording = create({describedFile("capture.mp4", 1000, "video")});
    const std::string& url = recording.uploadUrls.at("capture.mp4");
    // The path from "/api/upload/" on, for the raw request line.
    const std::string path = url.substr(url.find("/api/upload/"));

    // The first request sends its headers and half its body, then waits.
    RawTlsConnection slow(service.caFile(), service.service().port());
    // Announces 1000 bytes but sends 500, keeping the request open.
    slow.send("PUT " + path + " HTTP/1.1\r\nHost: localhost\r\nContent-Length: 1000\r\n" +
              rangeHeader(0, 999, 1000) + "\r\n\r\n" + bytes.substr(0, 500));
    // Waits until the service has started the write, so the second PUT arrives while the file is
    // claimed.
    ASSERT_TRUE(service.waitForLog("receiving capture.mp4 of recording " + recording.uid));

    HttpAnswer second = curl.put(url, bytes, {rangeHeader(0, 999, 1000)});
    EXPECT_EQ(second.status, 409);

    slow.send(bytes.substr(500));
    // The remaining 500 bytes let the first request finish with 200.
    std::string answer = slow.readAnswer();
    EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << answer;
    EXPECT_EQ(Sha256::hexOfFile(service.storedFile(recording.uid, "capture.mp4")),
              Sha256::hex(bytes));
}

// What a stored file is served as, and what it is kept as.
TEST_F(UploadContractTest, FilesAreKeptPrivateAndServedAsSandboxedDownloads) {
    const std::string bytes = patternBytes(1000);
    CreatedRecording recording = create({describedFile("capture.mp4", 1000, "video")});
    ASSERT_EQ(upload(recording.uploadUrls.at("capture.mp4"), bytes), (std::vector<long>{200}));
    const std::string fileUrl =
        service.url("/files/" + alice.workspace.uid + "/" + recording.uid + "/capture.mp4");

    HttpAnswer whole = curl.get(fileUrl, {CurlClient::cookieHeader(session)});
    EXPECT_EQ(whole.status, 200);
    EXPECT_EQ(whole.header("content-disposition"), "attachment");
    EXPECT_EQ(whole.header("content-security-policy"), "sandbox; default-src 'none'");
    EXPECT_EQ(whole.header("strict-transport-security"), "max-age=31536000");

    // Many ranges would multiply the answer: only the first is served.
    HttpAnswer ranges =
        curl.get(fileUrl, {CurlClient::cookieHeader(session), "Range: bytes=0-0,10-19,0-999,5-5"});
    EXPECT_EQ(ranges.status, 206);
    EXPECT_EQ(ranges.header("content-range"), "bytes 0-0/1000");
    EXPECT_EQ(ranges.header("content-type"), "video/mp4");
    EXPECT_EQ(ranges.body, bytes.substr(0, 1));

    struct Kept {
        std::filesystem::path path;
        unsigned mode;
    };
    // The service's data folder, inside the test's temporary directory.
    const std::filesystem::path data = service.dataDirectory() / "data";
    const Kept kept[] = {
        {data, 0700},
        {data / "recordings", 0700},
        {data / "recordings" / recording.uid, 0700},
        {service.storedFile(recording.uid, "capture.mp4"), 0600},
        {data / "marlowind-service.sqlite3", 0600},
        {data / "marlowind-service.sqlite3-wal", 0600},
    };
    for (const Kept& item : kept) {
        struct stat status {};
        ASSERT_EQ(::stat(item.path.c_str(), &status), 0) << item.path;
        // The 07777 mask keeps the setuid, setgid and sticky bits, so any extra bit fails the
        // check.
        EXPECT_EQ(status.st_mode & 07777, item.mode) << item.path;
    }
}

TEST(ActiveUploadsTests, OneRequestAtATimePerFile) {
    ActiveUploads uploads;
    // A guard claims an id for its lifetime; a second guard on a held id is not held, and other
    // ids stay independent.
    ActiveUploads::Guard first(uploads, 1);
    EXPECT_TRUE(first.isHeld());
    {
        ActiveUploads::Guard second(uploads, 1);
        EXPECT_FALSE(second.isHeld());
        ActiveUploads::Guard other(uploads, 2);
        EXPECT_TRUE(other.isHeld());
    }
    // Id 2 can be claimed again, because the guard named other released it when its scope ended.
    ActiveUploads::Guard third(uploads, 2);
    EXPECT_TRUE(third.isHeld());
}

}  // namespace
}  // namespace mws::test
