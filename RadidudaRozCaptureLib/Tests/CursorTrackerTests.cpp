/*
 * Tests CursorTracker's file lifecycle in a temporary folder. start creates mouse_path.json and
 * input_events.json, each holding only an opening bracket, and stop closes both into empty JSON
 * arrays and logs a stop message. A repeated start leaves the files alone, older files are
 * replaced, and a missing folder is logged rather than created. Each tracker is built through the
 * fixture, whose in-memory sink the tests read afterwards.
 */
#include "RadidudaRozCaptureLib/CursorTracker/CursorTracker.h"

#include "Foundation/Logging/Log.h"
#include "Foundation/Logging/MemoryLogSink.h"
#include "RadidudaRozCaptureLib/Diagnostics/ConsoleOutput.h"
#include "RadidudaRozCaptureLib/Tests/TemporaryDirectory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace rrc {
namespace {

using ::testing::Contains;

class CursorTrackerTest : public ::testing::Test {
protected:
    // Builds a 100x100 display config pointed at directory; the ConsoleOutput::Capture lives until
    // the tracker is built, so console output printed meanwhile is captured.
    std::unique_ptr<CursorTracker> makeTracker(const std::string& directory) {
        ConsoleOutput::Capture quiet;
        ScreenRecorderConfig::Options options;
        options.captureDisplay.width = 100;
        options.captureDisplay.height = 100;
        options.outputDirectory = directory;
        return std::make_unique<CursorTracker>(
            ScreenRecorderConfig::display(options),
            std::make_shared<fnd::Log>(fnd::Log::Category::named("CursorTracker"), sink));
    }

    testing::TemporaryDirectory folder;
    // The same sink is handed to each tracker's Log, so messages the tracker writes can be read
    // here after stop.
    std::shared_ptr<fnd::MemoryLogSink> sink = std::make_shared<fnd::MemoryLogSink>();
};

TEST_F(CursorTrackerTest, StartOpensBothArraysAndStopClosesThemAsValidJson) {
    auto tracker = makeTracker(folder.path());
    EXPECT_FALSE(folder.exists("mouse_path.json"));

    tracker->start(fnd::MediaTime::fromSeconds(10));
    EXPECT_EQ(folder.read("mouse_path.json"), "[");
    EXPECT_EQ(folder.read("input_events.json"), "[");
    tracker->stop();

    for (const char* name : {"mouse_path.json", "input_events.json"}) {
        // "[\n]" is start's opening bracket plus the newline and closing bracket from stop, and
        // parsing confirms it is an empty array.
        EXPECT_EQ(folder.read(name), "[\n]");
        EXPECT_EQ(nlohmann::json::parse(folder.read(name)), nlohmann::json::array());
    }
    EXPECT_THAT(sink->messages(), Contains("CURSOR TRACKER STOPPED"));
    // No cursor images were recorded, so the tracker reports no file infos.
    EXPECT_TRUE(tracker->fileInfos().empty());
}

TEST_F(CursorTrackerTest, SecondStartDoesNotReopenTheFiles) {
    auto tracker = makeTracker(folder.path());
    tracker->start(fnd::MediaTime::fromSeconds(10));
    // Overwriting with a marker reveals whether the second start reopens, and so truncates, the
    // file.
    folder.write("mouse_path.json", "[kept");  // a later start must not truncate
    tracker->start(fnd::MediaTime::fromSeconds(11));
    EXPECT_EQ(folder.read("mouse_path.json"), "[kept");
}

TEST_F(CursorTrackerTest, ExistingFilesAreReplaced) {
    folder.write("mouse_path.json", "old contents");
    auto tracker = makeTracker(folder.path());
    tracker->start(fnd::MediaTime::fromSeconds(1));
    tracker->stop();
    EXPECT_EQ(folder.read("mouse_path.json"), "[\n]");
}

TEST_F(CursorTrackerTest, MissingFolderIsLoggedAndNothingIsWritten) {
    // The missing subfolder is never created, so opening the files fails and the error goes only
    // to the log.
    auto tracker = makeTracker(folder.path() + "/missing");
    tracker->start(fnd::MediaTime::fromSeconds(1));
    tracker->stop();
    EXPECT_THAT(sink->messages(),
                Contains("Error: Temporary directory does not exist or is not writable."));
    EXPECT_FALSE(folder.exists("missing"));
}

TEST_F(CursorTrackerTest, StopWithoutStartWritesNothing) {
    auto tracker = makeTracker(folder.path());
    // stop on a tracker that never started must not create either file.
    tracker->stop();
    EXPECT_FALSE(folder.exists("mouse_path.json"));
}

}  // namespace
}  // namespace rrc
