// "marlowind record" and "marlowind list" as a user runs them: the real executable on a
// private Xvfb display with openbox, a private D-Bus session (for the AT-SPI check) and our
// X test client; the written MP4 is read back with libavformat/libavcodec.

#include "RadidudaRozCaptureLib/Media/Tests/Mp4Inspection.h"
#include "Tests/Support/ChildProcess.h"
#include "Tests/Support/VirtualDisplay.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <sstream>
#include <thread>

namespace mw {
namespace {

namespace fs = std::filesystem;
using rrc::testing::DecodedPicture;
using rrc::testing::Rgb;
using testsupport::ChildProcess;

constexpr int kWidth = 640;
constexpr int kHeight = 360;

bool near(Rgb a, Rgb b, int tolerance = 40) {
    return std::abs(a.red - b.red) < tolerance && std::abs(a.green - b.green) < tolerance &&
           std::abs(a.blue - b.blue) < tolerance;
}

int pixelsNear(const DecodedPicture& picture, Rgb colour) {
    int count = 0;
    for (int y = 0; y < picture.heightPixels; y += 2) {
        for (int x = 0; x < picture.widthPixels; x += 2) {
            count += near(picture.rgbAt(x, y), colour) ? 1 : 0;
        }
    }
    return count;
}

class TemporaryFolder {
public:
    TemporaryFolder() {
        std::string pattern = (fs::temp_directory_path() / "mw-record-test-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        path_ = pattern;
    }
    ~TemporaryFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    fs::path path() const { return path_; }

private:
    fs::path path_;
};

// A desktop of 640 x 360 with openbox, a session bus and the test client's windows.
class RecordCommandTest : public ::testing::Test {
protected:
    RecordCommandTest() : display_({kWidth, kHeight, 24, true}), bus_(display_.environment()) {}

    std::vector<std::string> showWindows(const std::vector<std::string>& specs) {
        ChildProcess::Options options;
        options.arguments = {RRC_X11_TEST_CLIENT};
        for (const std::string& spec : specs) {
            options.arguments.push_back("--window");
            options.arguments.push_back(spec);
        }
        options.environment = display_.environment();
        options.captureStderr = false;
        clients_.push_back(std::make_unique<ChildProcess>(options));
        std::vector<std::string> ids;
        while (const auto line = clients_.back()->readStdoutLine(std::chrono::seconds(20))) {
            if (*line == "ready") {
                return ids;
            }
            ids.push_back(*line);
        }
        throw std::runtime_error("the test client did not show its windows");
    }

    ChildProcess::Options command(std::vector<std::string> arguments) {
        ChildProcess::Options options;
        options.arguments = {MARLOWIND_BINARY};
        options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
        options.environment = display_.environment();
        options.environment["DBUS_SESSION_BUS_ADDRESS"] = bus_.address();
        options.environment["TMPDIR"] = scratch_.path().string();
        return options;
    }

    testsupport::CommandResult record(std::vector<std::string> arguments) {
        return testsupport::runCommand(command(std::move(arguments)), std::chrono::seconds(60));
    }

    // The manifest's video entry, checked to be a JSON array of FileInfo with the tracker's
    // two files.
    static nlohmann::json videoEntry(const std::string& stdoutText) {
        const nlohmann::json manifest = nlohmann::json::parse(stdoutText);
        EXPECT_TRUE(manifest.is_array());
        nlohmann::json video;
        int trackerFiles = 0;
        for (const nlohmann::json& entry : manifest) {
            if (entry["type"] == "video")
                video = entry;
            if (entry["type"] == "mouse_path" || entry["type"] == "input_events")
                ++trackerFiles;
        }
        EXPECT_EQ(trackerFiles, 2);
        EXPECT_EQ(video["filename"], "capture.mp4");
        return video;
    }

    fs::path out() const { return scratch_.path() / "out"; }
    std::string videoPath() const { return (out() / "capture.mp4").string(); }

    testsupport::VirtualDisplay display_;
    testsupport::DbusSession bus_;
    TemporaryFolder scratch_;
    std::vector<std::unique_ptr<ChildProcess>> clients_;
};

TEST_F(RecordCommandTest, DisplayRecordingOfMovingContentHasFramesThatChange) {
    showWindows({"0,0,640,360,ffffff,moving,override"});
    const auto result = record({"record", "--duration", "2", "--out", out().string()});
    ASSERT_EQ(result.exitStatus, 0) << result.stderrText;
    const nlohmann::json video = videoEntry(result.stdoutText);
    EXPECT_EQ(video["width"], kWidth);
    EXPECT_EQ(video["height"], kHeight);
    EXPECT_EQ(video["captureWidth"], kWidth);
    EXPECT_EQ(video["scaleFactor"], 1);
    EXPECT_NEAR(video["duration"].get<double>(), 2000, 300);
    EXPECT_EQ(video["filesize"].get<std::int64_t>(), fs::file_size(videoPath()));

    const std::vector<DecodedPicture> pictures = rrc::testing::decodeMp4Video(videoPath());
    EXPECT_GE(pictures.size(), 40U) << "moving content at 30 frames a second";
    int differing = 0;
    for (std::size_t i = 1; i < pictures.size(); ++i) {
        differing += pictures[i].y != pictures[i - 1].y ? 1 : 0;
    }
    EXPECT_GE(differing, static_cast<int>(pictures.size()) * 3 / 4);
}

TEST_F(RecordCommandTest, StillScreenWritesAlmostNoFrames) {
    showWindows({"0,0,640,360,336699,override"});
    const auto result = record({"record", "--duration", "3", "--out", out().string()});
    ASSERT_EQ(result.exitStatus, 0) << result.stderrText;
    EXPECT_NEAR(videoEntry(result.stdoutText)["duration"].get<double>(), 3000, 300);
    const std::vector<DecodedPicture> pictures = rrc::testing::decodeMp4Video(videoPath());
    ASSERT_GE(pictures.size(), 1U);
    EXPECT_LE(pictures.size(), 20U) << "a still screen gives idle frames, which are not written";
    EXPECT_TRUE(near(pictures.back().rgbAt(320, 180), Rgb{0x33, 0x66, 0x99}));
    // The file still lasts the whole recording: its last frame is held to the end.
    const auto track = rrc::testing::readMp4VideoTrack(videoPath());
    EXPECT_NEAR(static_cast<double>(track.formatDurationMicroseconds) / 1000.0, 3000, 300);
}

TEST_F(RecordCommandTest, AreaRecordingHasTheAreaSizeAndContent) {
    showWindows({"0,0,640,360,000000,override", "100,100,150,100,ff0000,override",
                 "250,100,150,100,00ff00,override"});
    const auto result = record(
        {"record", "--area", "150,120,200,60", "--duration", "1.5", "--out", out().string()});
    ASSERT_EQ(result.exitStatus, 0) << result.stderrText;
    const nlohmann::json video = videoEntry(result.stdoutText);
    EXPECT_EQ(video["width"], 200);
    EXPECT_EQ(video["height"], 60);
    const std::vector<DecodedPicture> pictures = rrc::testing::decodeMp4Video(videoPath());
    ASSERT_FALSE(pictures.empty());
    const DecodedPicture& picture = pictures.back();
    EXPECT_EQ(picture.widthPixels, 200);
    EXPECT_EQ(picture.heightPixels, 60);
    EXPECT_TRUE(near(picture.rgbAt(40, 30), Rgb{255, 0, 0})) << "x 190 on screen is red";
    EXPECT_TRUE(near(picture.rgbAt(160, 30), Rgb{0, 255, 0})) << "x 310 on screen is green";
}

TEST_F(RecordCommandTest, AreaIsMeasuredOnTheChosenDisplay) {
    // Two monitors: "left" (red) and the primary "right" (blue).
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"xrandr", "--setmonitor", "left", "320/85x360/95+0+0", "screen"},
          std::vector<std::string>{"xrandr", "--setmonitor", "*right", "320/85x360/95+320+0",
                                   "none"}}) {
        ChildProcess::Options options;
        options.arguments = arguments;
        options.environment = display_.environment();
        ASSERT_EQ(testsupport::runCommand(options).exitStatus, 0);
    }
    showWindows({"0,0,320,360,ff0000,override", "320,0,320,360,0000ff,override"});
    const auto displays = record({"list", "displays"});
    ASSERT_EQ(displays.exitStatus, 0);
    std::istringstream lines(displays.stdoutText);
    std::string primaryId, secondId;
    lines >> primaryId;
    lines.ignore(1000, '\n');
    lines >> secondId;
    ASSERT_FALSE(secondId.empty()) << displays.stdoutText;
    struct Case {
        std::vector<std::string> display;
        Rgb colour;
    };
    for (const Case& c : {Case{{}, Rgb{0, 0, 255}}, Case{{"--display", secondId}, Rgb{255, 0, 0}},
                          Case{{"--display", primaryId}, Rgb{0, 0, 255}}}) {
        SCOPED_TRACE(c.display.empty() ? "no display" : c.display[1]);
        fs::remove_all(out());
        std::vector<std::string> arguments = {"record", "--area", "10,10,100,80", "--duration",
                                              "1",      "--out",  out().string()};
        arguments.insert(arguments.end(), c.display.begin(), c.display.end());
        const auto result = record(arguments);
        ASSERT_EQ(result.exitStatus, 0) << result.stderrText;
        const std::vector<DecodedPicture> pictures = rrc::testing::decodeMp4Video(videoPath());
        ASSERT_FALSE(pictures.empty());
        EXPECT_EQ(pictures.back().widthPixels, 100);
        EXPECT_TRUE(near(pictures.back().rgbAt(50, 40), c.colour));
    }
}

TEST_F(RecordCommandTest, WindowRecordingShowsTheWindowEvenWhenCovered) {
    const auto below = showWindows({"100,60,240,160,0000ff,title=target"});
    showWindows({"80,40,300,220,ffff00,title=cover"});
    const auto result =
        record({"record", "--window", below[0], "--duration", "1.5", "--out", out().string()});
    ASSERT_EQ(result.exitStatus, 0) << result.stderrText;
    const nlohmann::json video = videoEntry(result.stdoutText);
    EXPECT_GE(video["captureWidth"].get<int>(), 240) << "the frame with its decorations";
    const std::vector<DecodedPicture> pictures = rrc::testing::decodeMp4Video(videoPath());
    ASSERT_FALSE(pictures.empty());
    const DecodedPicture& picture = pictures.back();
    EXPECT_TRUE(near(picture.rgbAt(picture.widthPixels / 2, picture.heightPixels / 2 + 10),
                     Rgb{0, 0, 255}));
    EXPECT_EQ(pixelsNear(picture, Rgb{255, 255, 0}), 0) << "the covering window shows";
}

TEST_F(RecordCommandTest, TheApplicationsOwnWindowsNeverAppear) {
    showWindows({"0,0,640,360,ff0000,override"});
    // A window of the application itself (its WM_CLASS is the bundle identifier), as the
    // recording bar is, on top of the red desktop; the same window of another application
    // shows, which proves the bar was on screen.
    struct Case {
        const char* windowClass;
        bool appears;
    };
    for (const Case c : {Case{"com.marlowind.recorder", false}, Case{"SomeOtherApp", true}}) {
        SCOPED_TRACE(c.windowClass);
        showWindows({std::string("200,100,200,80,00ff00,override,class=") + c.windowClass});
        fs::remove_all(out());
        const auto result = record({"record", "--duration", "1.5", "--out", out().string()});
        ASSERT_EQ(result.exitStatus, 0) << result.stderrText;
        const std::vector<DecodedPicture> pictures = rrc::testing::decodeMp4Video(videoPath());
        ASSERT_FALSE(pictures.empty());
        int framesShowingTheBar = 0;
        for (const DecodedPicture& picture : pictures) {
            framesShowingTheBar += pixelsNear(picture, Rgb{0, 255, 0}) > 0 ? 1 : 0;
        }
        if (c.appears) {
            EXPECT_EQ(framesShowingTheBar, static_cast<int>(pictures.size()));
        } else {
            EXPECT_EQ(framesShowingTheBar, 0);
            EXPECT_TRUE(near(pictures.back().rgbAt(300, 140), Rgb{255, 0, 0}))
                << "beneath the bar lies the red window";
        }
        clients_.pop_back();
    }
}

TEST_F(RecordCommandTest, PauseCutsTheIntervalOutOfTheFile) {
    showWindows({"0,0,640,360,ffffff,moving,override"});
    const auto result =
        record({"record", "--duration", "3", "--pause", "1:1", "--out", out().string()});
    ASSERT_EQ(result.exitStatus, 0) << result.stderrText;
    // Three seconds from the start, one of them paused.
    EXPECT_NEAR(videoEntry(result.stdoutText)["duration"].get<double>(), 2000, 300);
    const auto track = rrc::testing::readMp4VideoTrack(videoPath());
    ASSERT_GE(track.packets.size(), 30U);
    // The file plays on without a gap: no frame is held for the paused second.
    std::int64_t longest = 0;
    for (const auto& packet : track.packets) {
        longest = std::max(longest, packet.duration);
    }
    EXPECT_LT(static_cast<double>(longest) * track.timeBaseNumerator / track.timeBaseDenominator,
              0.3);
}

TEST_F(RecordCommandTest, InterruptOrTerminationFinishesTheRecordingCleanly) {
    showWindows({"0,0,640,360,ffffff,moving,override"});
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        fs::remove_all(out());
        ChildProcess process(command({"record", "--out", out().string()}));
        // The cursor tracker creates its files at the first accepted frame.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!fs::exists(out() / "mouse_path.json") &&
               std::chrono::steady_clock::now() < deadline) {
            process.waitForExit(std::chrono::milliseconds(20));
        }
        ASSERT_TRUE(fs::exists(out() / "mouse_path.json")) << process.stderrText();
        process.waitForExit(std::chrono::milliseconds(700));
        process.sendSignal(signal);
        ASSERT_EQ(process.waitForExit(std::chrono::seconds(30)), 0) << process.stderrText();
        EXPECT_GT(videoEntry(process.stdoutText())["duration"].get<int>(), 0);
        EXPECT_FALSE(rrc::testing::decodeMp4Video(videoPath()).empty());
    }
}

TEST_F(RecordCommandTest, DefaultFolderIsANewOneUnderTheTemporaryDirectory) {
    const auto result = record({"record", "--duration", "1"});
    ASSERT_EQ(result.exitStatus, 0) << result.stderrText;
    int folders = 0;
    for (const auto& entry : fs::directory_iterator(scratch_.path())) {
        folders += entry.is_directory() && fs::exists(entry.path() / "capture.mp4") ? 1 : 0;
    }
    EXPECT_EQ(folders, 1);
}

TEST_F(RecordCommandTest, BadArgumentsExitWithOneLineAndLeaveNoFolder) {
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::map<std::string, std::string> environment;
    };
    const Case cases[] = {
        {"unknown window", {"--window", "0x7ffff0"}, {}},
        {"area outside the display", {"--area", "600,300,100,100"}, {}},
        {"area of zero size", {"--area", "10,10,0,50"}, {}},
        {"unknown display", {"--display", "987654"}, {}},
        {"window and area", {"--window", "0x400000", "--area", "0,0,10,10"}, {}},
        {"duration that is no number", {"--duration", "soon"}, {}},
        {"pause without length", {"--pause", "5"}, {}},
        {"no X display", {}, {{"DISPLAY", ""}}},
        {"microphone without a sound server",
         {"--mic", "any"},
         {{"PULSE_SERVER", "unix:/nonexistent/marlowind-test"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> arguments = {"record", "--out", out().string()};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        ChildProcess::Options options = command(arguments);
        for (const auto& [key, value] : c.environment) {
            options.environment[key] = value;
        }
        const auto result = testsupport::runCommand(options);
        EXPECT_EQ(result.exitStatus, 2);
        EXPECT_EQ(std::count(result.stderrText.begin(), result.stderrText.end(), '\n'), 1)
            << result.stderrText;
        EXPECT_EQ(result.stderrText.rfind("marlowind record: ", 0), 0U) << result.stderrText;
        EXPECT_TRUE(result.stdoutText.empty()) << result.stdoutText;
        EXPECT_FALSE(fs::exists(out())) << "a half-written folder was left behind";
    }
}

TEST_F(RecordCommandTest, UnwritableFolderIsRefused) {
    const auto result = record({"record", "--duration", "1", "--out", "/proc/marlowind-test"});
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_NE(result.stderrText.find("/proc/marlowind-test"), std::string::npos);
}

TEST_F(RecordCommandTest, ListsDisplaysAndWindows) {
    const auto ids = showWindows({"50,50,200,100,00ff00,class=ListedApp,title=listed window"});
    const auto displays = record({"list", "displays"});
    ASSERT_EQ(displays.exitStatus, 0) << displays.stderrText;
    EXPECT_NE(displays.stdoutText.find("640x360 points at 0,0"), std::string::npos)
        << displays.stdoutText;
    EXPECT_NE(displays.stdoutText.find("primary"), std::string::npos);
    const auto windows = record({"list", "windows"});
    ASSERT_EQ(windows.exitStatus, 0) << windows.stderrText;
    EXPECT_NE(windows.stdoutText.find(ids[0] + "  ListedApp"), std::string::npos)
        << windows.stdoutText;
    EXPECT_NE(windows.stdoutText.find("\"listed window\""), std::string::npos);
}

}  // namespace
}  // namespace mw
