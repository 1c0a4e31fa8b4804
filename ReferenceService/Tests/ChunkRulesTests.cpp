/*
 * Checks the upload building blocks: parsing of Content-Range headers, the decision table
 * ChunkRules::decide follows for a chunk, the file-name filter, and ChunkSink's cap on the bytes
 * it writes. The decision depends on the chunk's length and range, the file's declared size and
 * the bytes already held. Each rule test calls a function with fixed input and checks the answer.
 * Only the sink test touches a real file, in a temporary directory.
 */
#include <gtest/gtest.h>

#include <fcntl.h>

#include <fstream>
#include <iterator>

#include "ReferenceService/Core/Upload/ChunkRules.h"
#include "ReferenceService/Core/Upload/ChunkSink.h"
#include "ReferenceService/Core/Upload/ContentRange.h"
#include "ReferenceService/Core/Upload/FileNameRules.h"
#include "ReferenceService/Core/Upload/UniqueFd.h"
#include "ReferenceService/Tests/Support/TempDirectory.h"

namespace mws {
namespace {

// C is the largest chunk body accepted. The literal spans in the tables below assume it is 8388608
// bytes, so that "bytes 0-8388607" is exactly one full chunk.
constexpr std::uint64_t C = ChunkRules::maxChunkBytes;

TEST(ContentRangeTests, ParsesSpansAndTheBareTotal) {
    // This is the second full chunk of a 20000000-byte file. last is inclusive, so the length is
    // 16777215 - 8388608 + 1 = 8388608.
    auto span = ContentRange::parse("bytes 8388608-16777215/20000000");
    ASSERT_TRUE(span && span->span);
    EXPECT_EQ(span->span->first, 8388608u);
    EXPECT_EQ(span->span->last, 16777215u);
    EXPECT_EQ(span->span->length(), 8388608u);
    EXPECT_EQ(span->totalBytes, 20000000u);

    auto bare = ContentRange::parse("bytes */0");
    ASSERT_TRUE(bare);
    EXPECT_FALSE(bare->span);
    EXPECT_EQ(bare->totalBytes, 0u);
}

TEST(ContentRangeTests, RefusesEverythingElse) {
    // Each header breaks one rule: a missing part, the "bytes=" form, the wrong case, doubled or
    // trailing spaces, a reversed span, a sign, hex, a number too large for 64 bits, or an unknown
    // total. An empty optional means refused.
    for (const char* header :
         {"", "bytes", "bytes 0-1", "bytes 0-1/", "bytes=0-1/2", "Bytes 0-1/2", "bytes  0-1/2",
          "bytes 2-1/5", "bytes -1-2/5", "bytes +0-1/5", "bytes 0-1/5 ", "bytes 0x1-2/5",
          "bytes 0-99999999999999999999/5", "bytes */*", "bytes 0-1/*"}) {
        EXPECT_FALSE(ContentRange::parse(header)) << header;
    }
}

// One row of the decision table holds the request's Content-Length and Content-Range (either may
// be absent), the file's declared size and the bytes already held. It also holds what decide must
// answer. status is checked only for refusals, and offset only for the other actions.
struct ChunkCase {
    const char* name;
    std::optional<std::uint64_t> contentLength;
    std::optional<std::string_view> contentRange;
    std::uint64_t declared;
    std::uint64_t held;
    ChunkDecision::Action action;
    int status;  // for refusals
    std::uint64_t offset;
};

class ChunkRulesTest : public testing::TestWithParam<ChunkCase> {};

TEST_P(ChunkRulesTest, Decides) {
    const ChunkCase& c = GetParam();
    ChunkDecision decision =
        ChunkRules::decide(c.contentLength, c.contentRange, c.declared, c.held);
    EXPECT_EQ(decision.action, c.action) << decision.message;
    if (c.action == ChunkDecision::Action::refuse) {
        EXPECT_EQ(decision.status, c.status);
        EXPECT_FALSE(decision.message.empty());
    } else {
        EXPECT_EQ(decision.offset, c.offset);
    }
}

using A = ChunkDecision::Action;
// Rows are named for gtest by their name field. In lastChunk, held is 2C = 16777216, so the range
// 16777216-19999999 (3222784 bytes, which is 20000000 - 2C) appends at offset 2C. gap starts at 6
// with only 5 bytes held, and overlapPastHeld starts inside the held bytes but runs past them, so
// both get 416. A range wholly inside the held bytes is a retry and is compared instead.
INSTANTIATE_TEST_SUITE_P(
    Table, ChunkRulesTest,
    testing::Values(
        ChunkCase{"firstChunk", C, "bytes 0-8388607/20000000", 20000000, 0, A::append, 0, 0},
        ChunkCase{"lastChunk", 20000000 - 2 * C, "bytes 16777216-19999999/20000000", 20000000,
                  2 * C, A::append, 0, 2 * C},
        ChunkCase{"retryOfHeldChunk", C, "bytes 0-8388607/20000000", 20000000, C, A::compare, 0, 0},
        ChunkCase{"retryOfCompleteFile", 10, "bytes 0-9/10", 10, 10, A::compare, 0, 0},
        ChunkCase{"statusQuery", 0, "bytes */10", 10, 4, A::report, 0, 4},
        ChunkCase{"zeroByteFile", 0, "bytes */0", 0, 0, A::report, 0, 0},
        ChunkCase{"noLength", std::nullopt, "bytes 0-9/10", 10, 0, A::refuse, 411, 0},
        ChunkCase{"oversizedBody", C + 1, "bytes 0-8388608/20000000", 20000000, 0, A::refuse, 413,
                  0},
        ChunkCase{"noRange", 10, std::nullopt, 10, 0, A::refuse, 400, 0},
        ChunkCase{"malformedRange", 10, "bytes 0-9", 10, 0, A::refuse, 400, 0},
        ChunkCase{"sizeMismatch", 10, "bytes 0-9/11", 10, 0, A::refuse, 400, 0},
        ChunkCase{"beyondDeclared", 10, "bytes 5-14/10", 10, 5, A::refuse, 413, 0},
        ChunkCase{"lengthDisagrees", 9, "bytes 0-9/10", 10, 0, A::refuse, 400, 0},
        ChunkCase{"gap", 5, "bytes 6-10/20", 20, 5, A::refuse, 416, 0},
        ChunkCase{"overlapPastHeld", 6, "bytes 3-8/20", 20, 5, A::refuse, 416, 0},
        ChunkCase{"bodyOnStatusQuery", 3, "bytes */10", 10, 0, A::refuse, 400, 0}),
    [](const testing::TestParamInfo<ChunkCase>& param) { return param.param.name; });

TEST(FileNameRulesTests, AcceptsPlainNamesOnly) {
    for (const char* name : {"capture.mp4", "screenshot_1532.png", "cursor_100.png", "a b.json",
                             "..hidden", "ünïcode.png"}) {
        EXPECT_TRUE(FileNameRules::isPlainFileName(name)) << name;
    }
    // std::string keeps the NUL case at its full length of 5, where building it from a C string
    // would stop at the NUL. Refused here are an empty name, dot names, either path separator,
    // control characters, DEL and a 256-byte name. "..hidden" above shows that leading dots alone
    // are fine.
    for (std::string name :
         {std::string(), std::string("."), std::string(".."), std::string("../etc/passwd"),
          std::string("a/b"), std::string("a\\b"), std::string("a\nb"), std::string("nul\0x", 5),
          std::string(256, 'a'), std::string("del\x7f")}) {
        EXPECT_FALSE(FileNameRules::isPlainFileName(name)) << name;
    }
}

}  // namespace
}  // namespace mws

namespace mws::test {
namespace {

// The sink takes no byte past the chunk's Content-Length, whatever the reader hands it.
TEST(ChunkSinkTests, StopsAtTheChunksLength) {
    TempDirectory folder;
    const std::filesystem::path path = folder.path() / "file";
    // O_CLOEXEC keeps the descriptor out of any child process, and UniqueFd's truth test catches a
    // failed open.
    UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    ASSERT_TRUE(fd);
    // The sink writes in append mode from offset 0, for a 10-byte chunk.
    ChunkSink sink(fd.get(), ChunkSink::Mode::append, 0, 10);
    EXPECT_TRUE(sink.consume("012345", 6));
    // 6 + 6 would reach 12, past the limit of 10. The whole batch is refused, not just its bytes
    // past the limit, as the stored contents below show.
    EXPECT_FALSE(sink.consume("6789AB", 6));
    EXPECT_TRUE(sink.tooLong());
    EXPECT_FALSE(sink.consume("6", 1)) << "nothing more once too long";
    // Being too long does not make finish fail, and bytesSeen counts only the 6 accepted bytes.
    EXPECT_TRUE(sink.finish());
    EXPECT_EQ(sink.bytesSeen(), 6u);
    std::ifstream file(path, std::ios::binary);
    std::string stored((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(stored, "012345");
}

}  // namespace
}  // namespace mws::test
