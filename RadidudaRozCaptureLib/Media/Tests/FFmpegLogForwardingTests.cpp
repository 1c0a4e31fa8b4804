/*
 * Tests that FFmpegLogForwarding turns av_log messages into the library's console lines while it
 * exists, and gives the log back when it ends. Messages go through a minimal context whose class
 * is named "test context", and ConsoleOutput::Capture collects the lines produced. FFmpeg's
 * callback and level are global to the process, so every fixture's TearDown resets them. The
 * writer tests encode a real MP4 so that libx264's own messages arrive either at a counting
 * callback installed here or at the forwarding, at a chosen threshold.
 */
#include "RadidudaRozCaptureLib/Media/FFmpegLogForwarding.h"

#include "RadidudaRozCaptureLib/Diagnostics/ConsoleOutput.h"
#include "RadidudaRozCaptureLib/Media/H264Mp4FileWriter.h"
#include "RadidudaRozCaptureLib/Media/Tests/Mp4Inspection.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

extern "C" {
#include <libavutil/log.h>
#include <libavutil/version.h>
}

namespace rrc {
namespace {

using ::testing::AllOf;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;
using Threshold = FFmpegLogForwarding::Threshold;

// An FFmpeg object as av_log sees one: a struct whose first member points at its class.
struct LoggingContext {
    // av_log reads an AVClass pointer from the start of the context it is given, so this member
    // must stay first.
    const AVClass* avClass;
};
// Value-initialising leaves every other AVClass field zero or null. av_default_item_name returns
// class_name, which is why the expected lines read "FFmpeg test context ...".
AVClass contextClass() {
    AVClass avClass{};
    avClass.class_name = "test context";
    avClass.item_name = av_default_item_name;
    avClass.version = LIBAVUTIL_VERSION_INT;
    return avClass;
}
const AVClass kContextClass = contextClass();
LoggingContext context{&kContextClass};

// Every test leaves FFmpeg's log as the process had it.
class FFmpegLogTest : public ::testing::Test {
protected:
    // Puts back FFmpeg's default callback and INFO level, so one test's log setup cannot leak into
    // the next.
    void TearDown() override {
        av_log_set_callback(av_log_default_callback);
        av_log_set_level(AV_LOG_INFO);
    }
};

struct LevelCase {
    Threshold threshold;
    int level;
    // The line, or "" when the message is dropped.
    const char* line;
};

TEST_F(FFmpegLogTest, MessagesAtOrAboveTheThresholdBecomeOneLineEach) {
    // Fatal comes out as "error" and trace as "debug", so a line names a coarser level than
    // FFmpeg's own. At the warnings threshold, info, debug and quiet messages produce no line.
    const std::vector<LevelCase> cases = {
        {Threshold::warnings, AV_LOG_FATAL, "FFmpeg test context error: value 7"},
        {Threshold::warnings, AV_LOG_ERROR, "FFmpeg test context error: value 7"},
        {Threshold::warnings, AV_LOG_WARNING, "FFmpeg test context warning: value 7"},
        {Threshold::warnings, AV_LOG_INFO, ""},
        {Threshold::warnings, AV_LOG_DEBUG, ""},
        {Threshold::warnings, AV_LOG_QUIET, ""},
        {Threshold::information, AV_LOG_INFO, "FFmpeg test context info: value 7"},
        {Threshold::information, AV_LOG_VERBOSE, ""},
        {Threshold::everything, AV_LOG_TRACE, "FFmpeg test context debug: value 7"},
        // A colour in the upper bits changes nothing.
        {Threshold::warnings, AV_LOG_WARNING | AV_LOG_C(134),
         "FFmpeg test context warning: value 7"},
    };
    for (const LevelCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.level) + " " + c.line);
        // Each case gets a fresh capture, and the forwarding ends inside its scope, so only that
        // case's one message can appear.
        ConsoleOutput::Capture output;
        {
            const FFmpegLogForwarding forwarding(c.threshold);
            av_log(&context, c.level, "value %d\n", 7);
        }
        // An empty expected line marks a message that must be dropped.
        if (*c.line == '\0') {
            EXPECT_THAT(output.lines(), IsEmpty());
        } else {
            EXPECT_THAT(output.lines(), ElementsAre(c.line));
        }
    }
}

// Text without a newline is held per thread until a newline ends it. The first half waits while
// the other thread's complete message is printed, so that message comes out first, and the final
// empty line yields nothing.
TEST_F(FFmpegLogTest, PiecesOfAMessageAreJoinedPerThreadAndSeveralLinesSplit) {
    ConsoleOutput::Capture output;
    {
        const FFmpegLogForwarding forwarding;
        av_log(&context, AV_LOG_WARNING, "first %s", "half, ");
        // Another thread's whole message in between does not join this thread's line.
        std::thread other([] { av_log(nullptr, AV_LOG_ERROR, "from elsewhere\n"); });
        other.join();
        // Ends the held line, adds a whole second line, then an empty line that must not be
        // printed.
        av_log(&context, AV_LOG_WARNING, "second half\nnext line\n\n");
    }
    EXPECT_THAT(output.lines(), ElementsAre("FFmpeg error: from elsewhere",
                                            "FFmpeg test context warning: first half, second half",
                                            "FFmpeg test context warning: next line"));
}

TEST_F(FFmpegLogTest, AtItsEndFFmpegsOwnLogComesBack) {
    // The level is set away from the INFO that TearDown restores, so the check below shows the
    // forwarding restored the level it found rather than a fixed one.
    av_log_set_level(AV_LOG_VERBOSE);
    ConsoleOutput::Capture output;
    { const FFmpegLogForwarding forwarding(Threshold::warnings); }
    EXPECT_EQ(av_log_get_level(), AV_LOG_VERBOSE);
    // Sent to standard error by FFmpeg's default callback, not to the library's lines.
    av_log(&context, AV_LOG_ERROR, "after the end\n");
    EXPECT_THAT(output.lines(), IsEmpty());
}

// What FFmpeg logged while a real file was written: the process's own callback, counting.
struct SeenMessages {
    std::mutex mutex;
    std::vector<std::string> lines;  // "<context>: <text>"
};
// A plain C callback gets no user pointer, so its results go to a global. The mutex guards them
// because the writer logs from its encode thread as well as the test's.
SeenMessages seen;

// Mimics FFmpeg's default filtering by skipping messages above the current level. It formats each
// message into 512 bytes, cutting longer text, and prefixes the context's item name, or an empty
// name when the context or its naming function is null.
void countingCallback(void* avcl, int level, const char* format, va_list arguments) {
    if (level > av_log_get_level()) {
        return;
    }
    char text[512];
    std::vsnprintf(text, sizeof text, format, arguments);
    // Every AVClass-based context begins with its class pointer, so the context is read as a
    // pointer to that pointer.
    const AVClass* avClass = avcl != nullptr ? *static_cast<const AVClass* const*>(avcl) : nullptr;
    const std::string name =
        avClass != nullptr && avClass->item_name != nullptr ? avClass->item_name(avcl) : "";
    const std::lock_guard lock(seen.mutex);
    seen.lines.push_back(name + ": " + text);
}

class FFmpegLogOfAWriterTest : public FFmpegLogTest {
protected:
    void SetUp() override {
        // mkdtemp replaces the trailing XXXXXX in place and creates the folder, so the string's
        // own buffer is passed to it as writable.
        std::string pattern = (std::filesystem::temp_directory_path() / "rrc-ffmpeg-log-XXXXXX");
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }
    void TearDown() override {
        FFmpegLogTest::TearDown();
        std::filesystem::remove_all(folder_);
    }

    // A short 1080p file: libx264 prints its statistics (information) when it closes.
    void writeFile() {
        VideoEncoderSettings settings;
        settings.widthPixels = 1920;
        settings.heightPixels = 1080;
        // 11 bits per pixel each second: 1920 x 1080 x 11 = 22,809,600 bit/s.
        settings.averageBitRate = 1920 * 1080 * 11;
        H264Mp4FileWriter writer((folder_ / "capture.mp4").string(), settings, 4);
        for (int i = 0; i < 4; ++i) {
            // Waits for room in the four-frame queue so that append is never refused for a full
            // queue.
            while (!writer.isReadyForMoreMediaData()) {
                std::this_thread::yield();
            }
            ASSERT_TRUE(
                writer.append(testing::movingFrame(1920, 1080, i), fnd::MediaTime::make(i, 30)));
        }
        // The end time of 4/30 s gives the last frame, at 3/30 s, one frame's duration.
        writer.finish(fnd::MediaTime::make(4, 30));
        ASSERT_EQ(writer.status(), H264Mp4FileWriter::Status::completed)
            << writer.errorDescription();
    }

    std::filesystem::path folder_;
};

// With no forwarding in place, the writer must leave the process's level untouched. libx264's
// statistics must then reach the callback installed here, not be diverted elsewhere.
TEST_F(FFmpegLogOfAWriterTest, TheWriterLeavesTheProcesssLogAsItWas) {
    av_log_set_level(AV_LOG_INFO);
    av_log_set_callback(countingCallback);
    writeFile();

    EXPECT_EQ(av_log_get_level(), AV_LOG_INFO);
    const std::lock_guard lock(seen.mutex);
    EXPECT_THAT(seen.lines, Contains(StartsWith("libx264: frame I:")))
        << "the encoder's statistics reach the callback the process set";
}

TEST_F(FFmpegLogOfAWriterTest, TheWritersMessagesReachTheLibrarysLinesAtTheThreshold) {
    // Statistics are information-level messages. At warnings they must not appear at all; at
    // information they must appear, named after the libx264 context.
    for (const Threshold threshold : {Threshold::warnings, Threshold::information}) {
        SCOPED_TRACE(threshold == Threshold::warnings ? "warnings" : "information");
        ConsoleOutput::Capture output;
        {
            const FFmpegLogForwarding forwarding(threshold);
            writeFile();
        }
        const auto statistics = Contains(StartsWith("FFmpeg libx264 info: frame I:"));
        if (threshold == Threshold::information) {
            EXPECT_THAT(output.lines(), statistics);
        } else {
            EXPECT_THAT(output.lines(), Not(Contains(HasSubstr("libx264"))));
        }
    }
}

}  // namespace
}  // namespace rrc
