// "marlowind record" and "marlowind list" as a user runs them: the real executable on a
// private Xvfb display with openbox, a private D-Bus session (for the AT-SPI check) and our
// X test client; the written MP4 is read back with libavformat/libavcodec.

#include "RadidudaRozCaptureLib/AudioCapture/Tests/support/PulseAudioServer.h"
#include "RadidudaRozCaptureLib/Media/Tests/Mp4Inspection.h"
#include "Tests/Support/ChildProcess.h"
#include "Tests/Support/VirtualDisplay.h"
#include "Tests/Support/Waiting.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace mw {
namespace {

namespace fs = std::filesystem;
using rrc::testing::DecodedPicture;
using rrc::testing::Rgb;
using testsupport::ChildProcess;

// The virtual desktop's size; whole-display recordings are expected at exactly this size with
// scale factor 1.
constexpr int kWidth = 640;
constexpr int kHeight = 360;

// Each channel must differ by less than the tolerance, which absorbs compression drift: 0x336699
// against 0x406090 differs by 13, 6 and 9 and counts as near.
bool near(Rgb a, Rgb b, int tolerance = 40) {
    return std::abs(a.red - b.red) < tolerance && std::abs(a.green - b.green) < tolerance &&
           std::abs(a.blue - b.blue) < tolerance;
}

// Samples every second column and row, a quarter of the pixels, and counts the samples near
// `colour`; callers test it for nonzero.
int pixelsNear(const DecodedPicture& picture, Rgb colour) {
    int count = 0;
    for (int y = 0; y < picture.heightPixels; y += 2) {
        for (int x = 0; x < picture.widthPixels; x += 2) {
            count += near(picture.rgbAt(x, y), colour) ? 1 : 0;
        }
    }
    return count;
}

// mkdtemp replaces the XXXXXX in place, writing through pattern.data(), and creates the folder;
// the destructor removes it recursively and ignores errors.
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
    // display_ is declared before bus_, so it is built first and its environment is ready for the
    // bus.
    RecordCommandTest() : display_({kWidth, kHeight, 24, true}), bus_(display_.environment()) {}

    // The client prints one window id per spec, in spec order, then "ready"; callers index the
    // returned ids by spec. A stream that ends or stays silent 20 s throws. The client is kept in
    // clients_ so its windows stay up until the fixture ends or the entry is popped.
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

    // TMPDIR and XDG_CACHE_HOME point into the scratch folder, so default output lands under
    // recordings() and nothing outside the scratch folder is touched.
    ChildProcess::Options command(std::vector<std::string> arguments) {
        ChildProcess::Options options;
        options.arguments = {MARLOWIND_BINARY};
        options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
        options.environment = display_.environment();
        options.environment["DBUS_SESSION_BUS_ADDRESS"] = bus_.address();
        options.environment["TMPDIR"] = scratch_.path().string();
        options.environment["XDG_CACHE_HOME"] = cache().string();
        return options;
    }

    // Runs to exit with a 60 s limit and keeps the wall time for the duration's upper bound; the
    // list commands run through it too.
    testsupport::CommandResult record(std::vector<std::string> arguments) {
        const auto started = std::chrono::steady_clock::now();
        testsupport::CommandResult result =
            testsupport::runCommand(command(std::move(arguments)), std::chrono::seconds(60));
        lastRunMilliseconds_ =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
                .count();
        return result;
    }

    // The manifest's duration is the written file's own: the container's duration and the
    // last frame's end agree with it to within one frame (1/30 s). A recording lasts no longer
    // than the command ran, less what was paused.
    void expectTheFileLastsTheManifestsDuration(const nlohmann::json& video,
                                                double pausedMilliseconds = 0) const {
        const double manifestMilliseconds = video["duration"].get<double>();
        const auto track = rrc::testing::readMp4VideoTrack(videoPath());
        ASSERT_FALSE(track.packets.empty());
        const double containerMilliseconds =
            static_cast<double>(track.formatDurationMicroseconds) / 1000.0;
        std::int64_t lastEnd = 0;
        for (const auto& packet : track.packets) {
            // Each packet's end is its pts, taken relative to the start time, plus its duration;
            // the largest one is the file's last frame end, in time-base units.
            lastEnd = std::max(lastEnd, packet.pts - track.startTime + packet.duration);
        }
        // With a time base of 1/90000, an end of 90000 units is 1000 ms.
        const double lastFrameEndMilliseconds = 1000.0 * static_cast<double>(lastEnd) *
                                                track.timeBaseNumerator / track.timeBaseDenominator;
        EXPECT_NEAR(containerMilliseconds, manifestMilliseconds, 1000.0 / 30);
        EXPECT_NEAR(lastFrameEndMilliseconds, manifestMilliseconds, 1000.0 / 30);
        EXPECT_GT(manifestMilliseconds, 0);
        // Paused time is cut out of the file, so it is taken off the bound.
        EXPECT_LT(manifestMilliseconds, lastRunMilliseconds_ - pausedMilliseconds);
    }

    // The manifest's video entry, checked to be a JSON array of FileInfo with the tracker's
    // two files.
    static nlohmann::json videoEntry(const std::string& stdoutText) {
        // parse throws on anything but JSON, which fails the test with the exception.
        const nlohmann::json manifest = nlohmann::json::parse(stdoutText);
        EXPECT_TRUE(manifest.is_array());
        nlohmann::json video;
        int trackerFiles = 0;
        // A manifest with no video entry leaves `video` null, and the filename check below then
        // fails.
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

    int xdotool(std::vector<std::string> arguments) const {
        ChildProcess::Options options;
        options.arguments = {"xdotool"};
        options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
        options.environment = display_.environment();
        return testsupport::runCommand(options).exitStatus;
    }

    // A file that does not exist yet reads as an empty string, which the waits below treat as "not
    // yet".
    std::string readOut(const std::string& name) const {
        std::ifstream file(out() / name);
        return std::string(std::istreambuf_iterator<char>(file), {});
    }

    // Waits for the recording's start record, moves the pointer `moves` times by 10 points to
    // the right (a raw motion each, unlike a warp) and waits for a path record after each,
    // then clicks and waits for the press and the release in the input-event log.
    ::testing::AssertionResult moveAndClick(int moves) const {
        // Each path record is a JSON array, so its closing bracket counts records: the first ']'
        // is the start record, and one more ']' must follow each move.
        if (!testsupport::waitFor(
                [&] { return readOut("mouse_path.json").find(']') != std::string::npos; }, 20)) {
            return ::testing::AssertionFailure()
                   << "no start record: " << readOut("mouse_path.json");
        }
        for (int step = 1; step <= moves; ++step) {
            const std::size_t before = testsupport::countOf(readOut("mouse_path.json"), "]");
            if (xdotool({"mousemove_relative", "--", "10", "0"}) != 0 ||
                !testsupport::waitFor(
                    [&] { return testsupport::countOf(readOut("mouse_path.json"), "]") > before; },
                    10)) {
                return ::testing::AssertionFailure()
                       << "no record for move " << step << ": " << readOut("mouse_path.json");
            }
        }
        // Two "time" fields mean both the press and the release are in the log.
        if (xdotool({"click", "1"}) != 0 ||
            !testsupport::waitFor(
                [&] { return testsupport::countOf(readOut("input_events.json"), "\"time\"") >= 2; },
                10)) {
            return ::testing::AssertionFailure()
                   << "the click was not recorded: " << readOut("input_events.json");
        }
        return ::testing::AssertionSuccess();
    }

    fs::path out() const { return scratch_.path() / "out"; }
    fs::path cache() const { return scratch_.path() / "cache"; }
    fs::path recordings() const { return cache() / "marlowind" / "recordings"; }
    std::string videoPath() const { return (out() / "capture.mp4").string(); }

    // Members are destroyed in reverse order, so the clients go first, then the scratch folder,
    // the bus and last the display they draw on.
    testsupport::VirtualDisplay display_;
    testsupport::DbusSession bus_;
    TemporaryFolder scratch_;
    std::vector<std::unique_ptr<ChildProcess>> clients_;
    // How long the last record() took, start to exit, on the test's clock.
    double lastRunMilliseconds_ = 0;
};

TEST_F(RecordCommandTest, DisplayRecordingOfMovingContentHasFramesThatChange) {
    // A full-screen override window whose content moves, so consecutive frames differ.
    showWindows({"0,0,640,360,ffffff,moving,override"});
    const auto result = record({"record", "--duration", "2", "--out", out().string()});
    ASSERT_EQ(result.exitStatus, 0) << result.stderrText;
    const nlohmann::json video = videoEntry(result.stdoutText);
    EXPECT_EQ(video["width"], kWidth);
    EXPECT_EQ(video["height"], kHeight);
    EXPECT_EQ(video["captureWidth"], kWidth);
    EXPECT_EQ(video["scaleFactor"], 1);
    expectTheFileLastsTheManifestsDuration(video);
    EXPECT_EQ(video["filesize"].get<std::int64_t>(), fs::file_size(videoPath()));

    const std::vector<DecodedPicture> pictures = rrc::testing::decodeMp4Video(videoPath());
    // Two seconds at 30 frames a second can give 60 pictures; at least 40 are required.
    EXPECT_GE(pictures.size(), 40U) << "moving content at 30 frames a second";
    int differing = 0;
    for (std::size_t i = 1; i < pictures.size(); ++i) {
        // Compares the luma planes of consecutive pictures; three quarters of the pairs must
        // differ.
        differing += pictures[i].y != pictures[i - 1].y ? 1 : 0;
    }
    EXPECT_GE(differing, static_cast<int>(pictures.size()) * 3 / 4);
}

// FFmpeg's messages come with the recording's own lines on standard error (standard output is
// the manifest alone); the encoder's statistics at the end of the file only with MW_LOG_DEBUG.
TEST_F(RecordCommandTest, TheEncodersStatisticsShowOnlyWhenAskedFor) {
    showWindows({"0,0,640,360,ffffff,moving,override"});
    // The same recording runs twice, without and then with MW_LOG_DEBUG, and the statistics must
    // appear in the second run only.
    for (const bool debug : {false, true}) {
        SCOPED_TRACE(debug ? "MW_LOG_DEBUG" : "default");
        fs::remove_all(out());
        ChildProcess::Options options =
            command({"record", "--duration", "1", "--out", out().string()});
        if (debug) {
            options.environment["MW_LOG_DEBUG"] = "1";
        }
        const auto result = testsupport::runCommand(options, std::chrono::seconds(60));
        ASSERT_EQ(result.exitStatus, 0) << result.stderrText;
        EXPECT_NO_THROW(nlohmann::json::parse(result.stdoutText)) << result.stdoutText;
        // The statistics line has to start a line of its own, after a newline.
        const bool statistics =
            result.stderrText.find("\nFFmpeg libx264 info: frame I:") != std::string::npos;
        EXPECT_EQ(statistics, debug) << result.stderrText;
        EXPECT_EQ(result.stderrText.find("[libx264 @"), std::string::npos)
            << "FFmpeg's own log format: " << result.stderrText;
    }
}

TEST_F(RecordCommandTest, StillScreenWritesAlmostNoFrames) {
    showWindows({"0,0,640,360,336699,override"});
    const auto result = record({"record", "--duration", "3", "--out", out().string()});
    ASSERT_EQ(result.exitStatus, 0) << result.stderrText;
    const std::vector<DecodedPicture> pictures = rrc::testing::decodeMp4Video(videoPath());
    ASSERT_GE(pictures.size(), 1U);
    // Up to 20 pictures in three seconds are allowed; the last one must still show the window's
    // colour in the middle of the screen.
    EXPECT_LE(pictures.size(), 20U) << "a still screen gives idle frames, which are not written";
    EXPECT_TRUE(near(pictures.back().rgbAt(320, 180), Rgb{0x33, 0x66, 0x99}));
    // The file still lasts the whole recording: its last frame is held to the end.
    expectTheFileLastsTheManifestsDuration(videoEntry(result.stdoutText));
}

TEST_F(RecordCommandTest, AreaRecordingHasTheAreaSizeAndContent) {
    // A black background, a red window over x 100 to 250 and a green one over x 250 to 400, both
    // from y 100 to 200.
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
    // Picture x 40 is screen x 150 + 40 = 190, and picture y 30 is screen y 150, inside the red
    // window.
    EXPECT_TRUE(near(picture.rgbAt(40, 30), Rgb{255, 0, 0})) << "x 190 on screen is red";
    EXPECT_TRUE(near(picture.rgbAt(160, 30), Rgb{0, 255, 0})) << "x 310 on screen is green";
}

TEST_F(RecordCommandTest, AreaIsMeasuredOnTheChosenDisplay) {
    // Two monitors: "left" (red) and the primary "right" (blue).
    display_.splitIntoTwoMonitors();
    showWindows({"0,0,320,360,ff0000,override", "320,0,320,360,0000ff,override"});
    const auto displays = record({"list", "displays"});
    ASSERT_EQ(displays.exitStatus, 0);
    std::istringstream lines(displays.stdoutText);
    std::string primaryId, secondId;
    // Takes the first word of the first line as the primary id and the first word of the second
    // line as the other monitor.
    lines >> primaryId;
    lines.ignore(1000, '\n');
    lines >> secondId;
    ASSERT_FALSE(secondId.empty()) << displays.stdoutText;
    struct Case {
        std::vector<std::string> display;
        Rgb colour;
    };
    // Without --display the area lies on the primary monitor, so blue; with the second id it lies
    // on the left, so red.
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
        // Picture 50,40 is 60,50 from the chosen monitor's corner, well inside its colour.
        EXPECT_TRUE(near(pictures.back().rgbAt(50, 40), c.colour));
    }
}

// A window recording is the display cropped to the window's rectangle: what lies on top of
// the window within it (its pop-up menus, and here another window) is in the video too.
TEST_F(RecordCommandTest, WindowRecordingIsTheDisplayCroppedToTheWindowsRectangle) {
    // A blue 240 by 160 window at 100,60; the yellow pop-up covers x 200 to 500 and y 180 to 280,
    // so it overlaps the window's lower right.
    const auto target = showWindows({"100,60,240,160,0000ff,title=target"});
    // A pop-up over the lower half of the window, reaching out beyond its right edge.
    showWindows({"200,180,300,100,ffff00,override"});
    const auto result =
        record({"record", "--window", target[0], "--duration", "1.5", "--out", out().string()});
    ASSERT_EQ(result.exitStatus, 0) << result.stderrText;
    const nlohmann::json video = videoEntry(result.stdoutText);
    // captureWidth counts the window's frame, so decorations can only make it wider than 240.
    EXPECT_GE(video["captureWidth"].get<int>(), 240) << "the frame with its decorations";
    const std::vector<DecodedPicture> pictures = rrc::testing::decodeMp4Video(videoPath());
    ASSERT_FALSE(pictures.empty());
    const DecodedPicture& picture = pictures.back();
    EXPECT_EQ(picture.widthPixels, video["width"].get<int>());
    const int w = picture.widthPixels;
    const int h = picture.heightPixels;
    EXPECT_TRUE(near(picture.rgbAt(w / 4, h / 3), Rgb{0, 0, 255})) << "the window itself";
    // Four pixels in from the bottom-right corner lies inside the pop-up, so a recording that took
    // only the window's own pixels would show blue there.
    EXPECT_TRUE(near(picture.rgbAt(w - 4, h - 4), Rgb{255, 255, 0})) << "the pop-up over it";
}

// The window's frame as "list windows" prints it: x, y, width, height in points.
std::array<int, 4> listedFrame(const std::string& listing, const std::string& windowId) {
    // A matching line begins with the id and two spaces, for instance `ID  ListedApp  "listed
    // window"  200x100 points at 50,50 on display N`, which gives {50, 50, 200, 100}.
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(windowId + "  ", 0) != 0) {
            continue;
        }
        std::array<int, 4> frame{};
        const std::size_t at = line.find(" points at ");
        // The size is the WxH that follows the last double space before " points at".
        const std::size_t size = line.rfind("  ", at);
        if (at == std::string::npos || size == std::string::npos ||
            std::sscanf(line.c_str() + size, " %dx%d", &frame[2], &frame[3]) != 2 ||
            std::sscanf(line.c_str() + at, " points at %d,%d", &frame[0], &frame[1]) != 2) {
            // A matching line that cannot be read ends the search and falls through to the
            // exception.
            break;
        }
        return frame;
    }
    throw std::runtime_error("no frame for " + windowId + " in: " + listing);
}

// The click lands on a small yellow mark in the window: the input events and the pointer path
// place it, relative to the recording's rectangle (the window's frame), on that mark in the
// video's picture.
TEST_F(RecordCommandTest, WindowRecordingPlacesTheClicksWhereTheVideoShowsThem) {
    const auto target = showWindows({"100,60,240,160,0000ff,title=target"});
    // A 20 by 20 yellow mark at 250,150, inside the blue window, with its middle at 260,160.
    showWindows({"250,150,20,20,ffff00,override"});
    const auto listing = record({"list", "windows"});
    ASSERT_EQ(listing.exitStatus, 0) << listing.stderrText;
    const std::array<int, 4> frame = listedFrame(listing.stdoutText, target[0]);
    constexpr int kMarkX = 260;  // the mark's middle on the screen
    constexpr int kMarkY = 160;
    // The warp puts the pointer 30 points left of the mark; three moves of 10 then end exactly on
    // it.
    ASSERT_EQ(xdotool({"mousemove", std::to_string(kMarkX - 30), std::to_string(kMarkY)}), 0);

    ChildProcess recording(command({"record", "--window", target[0], "--out", out().string()}));
    ASSERT_TRUE(moveAndClick(3)) << recording.stderrText();
    // Without --duration, SIGINT is what ends the recording.
    recording.sendSignal(SIGINT);
    ASSERT_EQ(recording.waitForExit(std::chrono::seconds(60)), 0) << recording.stderrText();

    // Events and path are in points relative to the window's frame, so the mark's screen position
    // minus the frame origin gives the expected place.
    const int x = kMarkX - frame[0];
    const int y = kMarkY - frame[1];
    const nlohmann::json events = nlohmann::json::parse(readOut("input_events.json"));
    ASSERT_EQ(events.size(), 2U) << events.dump(1);
    for (const nlohmann::json& event : events) {
        EXPECT_EQ(event["x"], x) << event.dump() << " in the frame at " << frame[0] << ","
                                 << frame[1];
        EXPECT_EQ(event["y"], y) << event.dump();
    }
    const nlohmann::json path = nlohmann::json::parse(readOut("mouse_path.json"));
    ASSERT_GE(path.size(), 4U) << path.dump();
    // The start record is 30 points left of the mark, and the third move lands on it.
    EXPECT_EQ(path[0][1], x - 30) << path.dump();
    EXPECT_EQ(path[3][1], x) << path.dump();
    EXPECT_EQ(path[3][2], y) << path.dump();

    const nlohmann::json video = videoEntry(recording.stdoutText());
    EXPECT_EQ(video["captureWidth"], frame[2]);
    const std::vector<DecodedPicture> pictures = rrc::testing::decodeMp4Video(videoPath());
    ASSERT_FALSE(pictures.empty());
    const DecodedPicture& picture = pictures.back();
    // Converts points to picture pixels, since the video may be scaled from the frame's width.
    const double scale = static_cast<double>(picture.widthPixels) / frame[2];
    const auto pixelAt = [&](int px, int py) {
        return picture.rgbAt(static_cast<int>(px * scale), static_cast<int>(py * scale));
    };
    EXPECT_TRUE(near(pixelAt(x, y), Rgb{255, 255, 0})) << "the mark where the click is";
    // Screen 230,160 lies inside the window, left of the mark.
    EXPECT_TRUE(near(pixelAt(x - 30, y), Rgb{0, 0, 255})) << "the window beside it";
}

TEST_F(RecordCommandTest, TheApplicationsOwnWindowsNeverAppear) {
    // A red full-screen window is the background the bar is drawn over.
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
        // The green bar covers x 200 to 400 and y 100 to 180.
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
            // Screen 300,140 lies inside the bar's rectangle.
            EXPECT_TRUE(near(pictures.back().rgbAt(300, 140), Rgb{255, 0, 0}))
                << "beneath the bar lies the red window";
        }
        // Destroying the client closes its bar before the next case opens another.
        clients_.pop_back();
    }
}

TEST_F(RecordCommandTest, PauseCutsTheIntervalOutOfTheFile) {
    showWindows({"0,0,640,360,ffffff,moving,override"});
    // Three seconds with one second paused from second 1 leave about two seconds of file.
    const auto result =
        record({"record", "--duration", "3", "--pause", "1:1", "--out", out().string()});
    ASSERT_EQ(result.exitStatus, 0) << result.stderrText;
    // Three seconds from the start, one of them paused.
    expectTheFileLastsTheManifestsDuration(videoEntry(result.stdoutText), 1000);
    const auto track = rrc::testing::readMp4VideoTrack(videoPath());
    ASSERT_GE(track.packets.size(), 30U);
    // The file plays on without a gap: no frame is held for the paused second.
    std::int64_t longest = 0;
    for (const auto& packet : track.packets) {
        longest = std::max(longest, packet.duration);
    }
    // Any packet held across the paused second would last about a second; every packet must stay
    // under 0.3 s.
    EXPECT_LT(static_cast<double>(longest) * track.timeBaseNumerator / track.timeBaseDenominator,
              0.3);
}

TEST_F(RecordCommandTest, InterruptOrTerminationFinishesTheRecordingCleanly) {
    showWindows({"0,0,640,360,ffffff,moving,override"});
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        fs::remove_all(out());
        ChildProcess process(command({"record", "--out", out().string()}));
        // The cursor tracker creates its files at the first accepted frame; the video file
        // grows once the encoder hands over its first frames.
        std::uintmax_t videoBytes = 0;
        // The tracker's file and an existing video file show the recording has started; the
        // video's size at that point is taken as its header.
        ASSERT_TRUE(testsupport::waitFor(
            [&] {
                std::error_code ignored;
                videoBytes = fs::file_size(videoPath(), ignored);
                return fs::exists(out() / "mouse_path.json") && !ignored;
            },
            20))
            << process.stderrText();
        const std::uintmax_t headerBytes = videoBytes;
        // Growth beyond that size shows the encoder has written frames, so the signal interrupts a
        // recording with content.
        ASSERT_TRUE(testsupport::waitFor(
            [&] {
                std::error_code ignored;
                videoBytes = fs::file_size(videoPath(), ignored);
                return videoBytes > headerBytes;
            },
            20))
            << "capture.mp4 stayed at " << videoBytes << " bytes; " << process.stderrText();
        process.sendSignal(signal);
        // Either signal must still lead to exit 0 with a manifest on standard output and a video
        // that decodes.
        ASSERT_EQ(process.waitForExit(std::chrono::seconds(30)), 0) << process.stderrText();
        EXPECT_GT(videoEntry(process.stdoutText())["duration"].get<int>(), 0);
        EXPECT_FALSE(rrc::testing::decodeMp4Video(videoPath()).empty());
    }
}

fs::perms modeOf(const fs::path& path) {
    // symlink_status reads the entry itself without following a link, and the mask keeps only the
    // permission bits.
    return fs::symlink_status(path).permissions() & fs::perms::mask;
}

// Every file of a recording (video, tracker files, screenshots, the manifest) is 0600.
void expectPrivateFiles(const fs::path& folder) {
    std::vector<std::string> names;
    // Every entry must be a plain file with mode exactly 0600; extra files are allowed as long as
    // they meet that.
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
        EXPECT_TRUE(entry.is_regular_file()) << entry.path();
        EXPECT_EQ(modeOf(entry.path()), fs::perms::owner_read | fs::perms::owner_write)
            << entry.path();
    }
    for (const char* name :
         {"capture.mp4", "mouse_path.json", "input_events.json", "manifest.json"}) {
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    }
}

TEST_F(RecordCommandTest, DefaultFolderIsANewPrivateOneInTheUsersCache) {
    // No --out and no windows: the output goes to a new folder under the cache that XDG_CACHE_HOME
    // points at.
    const auto result = record({"record", "--duration", "1"});
    ASSERT_EQ(result.exitStatus, 0) << result.stderrText;
    std::vector<fs::path> folders;
    for (const auto& entry : fs::directory_iterator(recordings())) {
        folders.push_back(entry.path());
    }
    ASSERT_EQ(folders.size(), 1U);
    // 36 characters is the length of a UUID's text form.
    EXPECT_EQ(folders[0].filename().string().size(), 36U) << "a UUID: " << folders[0];
    EXPECT_NE(result.stderrText.find("Recording into " + folders[0].string() + "\n"),
              std::string::npos)
        << result.stderrText;
    for (const fs::path& folder : {cache() / "marlowind", recordings(), folders[0]}) {
        // Every folder from the cache's marlowind folder down to the recording folder must be
        // 0700.
        EXPECT_EQ(modeOf(folder), fs::perms::owner_all) << folder;
    }
    expectPrivateFiles(folders[0]);
    // The folder keeps the manifest that standard output carried.
    EXPECT_EQ(nlohmann::json::parse(std::ifstream(folders[0] / "manifest.json")),
              nlohmann::json::parse(result.stdoutText));
}

TEST_F(RecordCommandTest, ASymbolicLinkInPlaceOfTheRecordingsFolderIsNotFollowed) {
    const fs::path elsewhere = scratch_.path() / "elsewhere";
    fs::create_directories(elsewhere);
    fs::create_directories(cache() / "marlowind");
    // The recordings folder is replaced by a link to another folder before the command first
    // creates it.
    fs::create_directory_symlink(elsewhere, recordings());
    const auto result = record({"record", "--duration", "1"});
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_EQ(result.stderrText, "marlowind record: cannot use " + recordings().string() +
                                     ": it is a symbolic link, not a folder\n");
    // Nothing may have been written through the link, and the link itself stays in place.
    EXPECT_TRUE(fs::is_empty(elsewhere)) << "the recording went through the link";
    EXPECT_TRUE(fs::is_symlink(recordings()));
}

TEST_F(RecordCommandTest, AChosenFolderGetsPrivateFilesAndMustBeNewOrEmpty) {
    showWindows({"0,0,640,360,ffffff,moving,override"});
    const auto first = record({"record", "--duration", "1", "--out", out().string()});
    ASSERT_EQ(first.exitStatus, 0) << first.stderrText;
    EXPECT_EQ(modeOf(out()), fs::perms::owner_all);
    expectPrivateFiles(out());

    // A second recording into the same folder would mix its files with the first one's.
    const auto before = fs::last_write_time(out() / "capture.mp4");
    const auto second = record({"record", "--duration", "1", "--out", out().string()});
    EXPECT_EQ(second.exitStatus, 2);
    EXPECT_EQ(second.stderrText, "marlowind record: " + out().string() +
                                     " is not empty; record into a new or empty folder "
                                     "(nothing was written)\n");
    EXPECT_TRUE(second.stdoutText.empty());
    EXPECT_EQ(fs::last_write_time(out() / "capture.mp4"), before);

    // An empty folder that exists is fine.
    const fs::path empty = scratch_.path() / "empty";
    fs::create_directory(empty);
    const auto third = record({"record", "--duration", "1", "--out", empty.string()});
    ASSERT_EQ(third.exitStatus, 0) << third.stderrText;
    expectPrivateFiles(empty);
}

// A plain X client under the pointer, which no accessibility bus knows: with the session's
// accessibility bus running, and with no session bus at all (the recording then goes on with
// one warning). Either way the pointer path has its start record and one record per move, and
// the click is described by the client's X window.
TEST_F(RecordCommandTest, AnApplicationWithoutAccessibilityIsDescribedByItsXWindow) {
    showWindows({"100,80,300,200,336699,title=plain X window"});
    const std::string warning =
        "marlowind record: warning: no accessibility bus; clicks and keys are described by "
        "their X windows only\n";
    struct Case {
        const char* name;
        bool sessionBus;
    };
    for (const Case c : {Case{"accessibility bus running", true}, Case{"no session bus", false}}) {
        SCOPED_TRACE(c.name);
        fs::remove_all(out());
        // A warp makes no motion event: the start record is the first to see this place.
        ASSERT_EQ(xdotool({"mousemove", "150", "120"}), 0);
        ChildProcess::Options options = command({"record", "--out", out().string()});
        if (!c.sessionBus) {
            // A bus path that does not exist and an empty AT-SPI address leave the command with no
            // accessibility bus.
            options.environment["DBUS_SESSION_BUS_ADDRESS"] =
                "unix:path=/nonexistent/marlowind-bus";
            options.environment["AT_SPI_BUS_ADDRESS"] = "";
        }
        ChildProcess recording(options);
        ASSERT_TRUE(moveAndClick(3)) << recording.stderrText();
        recording.sendSignal(SIGINT);
        ASSERT_EQ(recording.waitForExit(std::chrono::seconds(60)), 0) << recording.stderrText();

        // The warning appears once without the bus and never with it.
        EXPECT_EQ(testsupport::countOf(recording.stderrText(), warning), c.sessionBus ? 0U : 1U)
            << recording.stderrText();
        EXPECT_EQ(videoEntry(recording.stdoutText())["filename"], "capture.mp4");
        const nlohmann::json path = nlohmann::json::parse(readOut("mouse_path.json"));
        ASSERT_GE(path.size(), 4U) << path.dump();
        EXPECT_EQ(path[0][1], 150);
        EXPECT_EQ(path[0][2], 120);
        for (std::size_t i = 1; i < path.size(); ++i) {
            if (i < 4) {
                // The first three moves must sit at x 160, 170 and 180; all records must be in
                // time order.
                EXPECT_EQ(path[i][1], 150 + 10 * static_cast<int>(i)) << path.dump();
                EXPECT_EQ(path[i][2], 120) << path.dump();
            }
            EXPECT_GE(path[i][0], path[i - 1][0]) << "in time order";
        }
        const nlohmann::json events = nlohmann::json::parse(readOut("input_events.json"));
        ASSERT_EQ(events.size(), 2U) << events.dump(1);
        for (const nlohmann::json& event : events) {
            // The click happened at 180,120, which lies inside the plain window's rectangle
            // reported as the element.
            EXPECT_EQ(event["x"], 180) << event.dump();
            EXPECT_EQ(event["y"], 120) << event.dump();
            const nlohmann::json& element = event["element"];
            EXPECT_EQ(element["title"], "plain X window") << event.dump();
            const nlohmann::json& rect = element["rect"];
            EXPECT_LE(rect["left"].get<int>(), 180) << event.dump();
            EXPECT_GT(rect["left"].get<int>() + rect["width"].get<int>(), 180) << event.dump();
            EXPECT_LE(rect["top"].get<int>(), 120) << event.dump();
            EXPECT_GT(rect["top"].get<int>() + rect["height"].get<int>(), 120) << event.dump();
        }
        EXPECT_EQ(events[0]["event"], 11) << "left button down";
        EXPECT_EQ(events[1]["event"], 12) << "left button up";
    }
}

TEST_F(RecordCommandTest, BadArgumentsExitWithOneLineAndLeaveNoFolder) {
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::map<std::string, std::string> environment;
    };
    // None of these cases gives --duration, so a case the command accepted would start recording
    // instead of exiting with 2.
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
        // --out names a folder that does not exist, so it must still not exist after the refusal.
        EXPECT_FALSE(fs::exists(out())) << "a half-written folder was left behind";
    }
}

TEST_F(RecordCommandTest, UnwritableFolderIsRefused) {
    // A folder under /proc cannot be created, so the command must refuse and name the path.
    const auto result = record({"record", "--duration", "1", "--out", "/proc/marlowind-test"});
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_NE(result.stderrText.find("/proc/marlowind-test"), std::string::npos);
}

TEST_F(RecordCommandTest, AnUnknownMicrophoneIsNamedBeforeAnythingIsCreated) {
    // With a sound server running, the microphone list can be read and the unknown id is reported
    // by name.
    rrc::testing::PulseAudioServer sound;
    const auto result = record({"record", "--mic", "no-such-microphone", "--duration", "1"});
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_EQ(result.stderrText,
              "marlowind record: no microphone \"no-such-microphone\" is connected (see "
              "marlowind list microphones)\n");
    // The recordings folder may exist but must hold nothing.
    EXPECT_FALSE(fs::exists(recordings()) && !fs::is_empty(recordings()));
}

TEST_F(RecordCommandTest, ListsDisplaysAndWindows) {
    // A window of class ListedApp titled "listed window" at 50,50 must appear in the window list.
    const auto ids = showWindows({"50,50,200,100,00ff00,class=ListedApp,title=listed window"});
    const auto displays = record({"list", "displays"});
    ASSERT_EQ(displays.exitStatus, 0) << displays.stderrText;
    // The single 640 by 360 display is listed at 0,0 and marked primary.
    EXPECT_NE(displays.stdoutText.find("640x360 points at 0,0"), std::string::npos)
        << displays.stdoutText;
    EXPECT_NE(displays.stdoutText.find("primary"), std::string::npos);
    const auto windows = record({"list", "windows"});
    ASSERT_EQ(windows.exitStatus, 0) << windows.stderrText;
    EXPECT_NE(windows.stdoutText.find(ids[0] + "  ListedApp"), std::string::npos)
        << windows.stdoutText;
    EXPECT_NE(windows.stdoutText.find("\"listed window\""), std::string::npos);
    // Positions in points from the display's top-left corner, as --area takes them.
    EXPECT_NE(windows.stdoutText.find(" points at 50,50 on display "), std::string::npos)
        << windows.stdoutText;
}

}  // namespace
}  // namespace mw
