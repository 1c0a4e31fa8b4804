/*
 * Tests the recording manifest: FileInfo JSON encoding and decoding, the version record, output
 * file names, buildFileInfos and the printed forms used in log text. buildFileInfos joins the
 * tracker's entries with entries for audio, video and tracker files, reads each size from disk,
 * and takes sizes and folder from the config. areaConfig builds an area config on a
 * 1920x1080-point display whose pixel width sets the scale factor.
 */
#include "RadidudaRozCaptureLib/Config/RecorderOSType.h"
#include "RadidudaRozCaptureLib/Config/ScreenRecorderConfig.h"
#include "RadidudaRozCaptureLib/Diagnostics/ConsoleOutput.h"
#include "RadidudaRozCaptureLib/Diagnostics/PrintedValue.h"
#include "RadidudaRozCaptureLib/Manifest/ManifestBuilder.h"
#include "RadidudaRozCaptureLib/Manifest/OutputFolder.h"
#include "RadidudaRozCaptureLib/Manifest/ScreenRecorderVersion.h"
#include "RadidudaRozCaptureLib/Tests/TemporaryDirectory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace rrc {
namespace {

using ::testing::ElementsAre;
using ::testing::StartsWith;

// Keeps every logged message so a test can check both what buildFileInfos logged and how often.
class RecordingLogger : public ScreenRecorderLogging {
public:
    void log(std::string_view message) override { messages.emplace_back(message); }
    std::vector<std::string> messages;
};

// pixelWidth sets the mode's pixel size in proportion to 1920x1080 points: 3840 gives a pixel
// height of 1080*3840/1920 = 2160, a scale of 2.
std::shared_ptr<ScreenRecorderConfig> areaConfig(const std::string& directory, fnd::Rect rect,
                                                 int pixelWidth = 1920) {
    ConsoleOutput::Capture quiet;
    ScreenRecorderConfig::Options options;
    options.captureDisplay.width = 1920;
    options.captureDisplay.height = 1080;
    options.captureDisplay.frame = fnd::Rect(0, 0, 1920, 1080);
    options.captureDisplay.currentMode =
        DisplayMode{1920, 1080, pixelWidth, 1080 * pixelWidth / 1920};
    options.outputDirectory = directory;
    options.excludedApps = std::vector<RunningApplication>{};
    return ScreenRecorderConfig::area(options, rect);
}

// Unset optional fields are left out of the JSON rather than written as null.
TEST(FileInfoJson, OnlyFilenameAndTypeEncodeAsExactlyThoseTwoKeys) {
    FileInfo info;
    info.filename = "mouse_path.json";
    info.type = "mouse_path";
    EXPECT_EQ(toJson(info).dump(), R"({"filename":"mouse_path.json","type":"mouse_path"})");
}

TEST(FileInfoJson, KeysFollowTheDeclarationOrderAndReadBack) {
    FileInfo info;
    info.filename = "cursor_100.png";
    // Five billion exceeds 32 bits, so filesize must survive the round trip as a 64-bit value.
    info.filesize = 5'000'000'000;
    info.type = "cursor";
    info.width = 32;
    info.height = 48;
    info.captureWidth = 1;
    info.captureHeight = 2;
    info.scaleFactor = 2;
    info.duration = 12000;
    info.id = 100;
    info.hotspotX = 4;
    info.hotspotY = 6;
    info.time = 1532;
    EXPECT_EQ(toJson(info).dump(),
              R"({"filename":"cursor_100.png","filesize":5000000000,"type":"cursor","width":32,)"
              R"("height":48,"captureWidth":1,"captureHeight":2,"scaleFactor":2,)"
              R"("duration":12000,"id":100,"hotspotX":4,"hotspotY":6,"time":1532})");
    // Encoding, parsing and decoding again must give an equal FileInfo.
    EXPECT_EQ(fileInfoFromJson(nlohmann::json::parse(toJson(info).dump())), info);
}

TEST(FileInfoJson, ReadingRejectsMissingNamesAndWrongKinds) {
    // A missing filename and a width given as a string each throw a json exception instead of
    // defaulting.
    EXPECT_THROW(fileInfoFromJson(nlohmann::json::parse(R"({"type":"video"})")),
                 nlohmann::json::exception);
    EXPECT_THROW(
        fileInfoFromJson(nlohmann::json::parse(R"({"filename":"a","type":"video","width":"9"})")),
        nlohmann::json::exception);
}

TEST(ScreenRecorderVersion, IsLinuxAndTheLibraryVersionInKeyOrder) {
    EXPECT_EQ(toJson(ScreenRecorderVersion::current()).dump(), R"({"os":"LNX","version":"1.4.4"})");
    EXPECT_EQ(rawValue(RecorderOSType::mac), "MAC");
    EXPECT_EQ(rawValue(RecorderOSType::windows), "WIN");
    EXPECT_EQ(recorderOSTypeFromRawValue("LNX"), RecorderOSType::linuxOS);
    // An unknown raw value yields nullopt rather than throwing.
    EXPECT_EQ(recorderOSTypeFromRawValue("OS2"), std::nullopt);
}

TEST(OutputFolder, FileNamesAndPaths) {
    EXPECT_EQ(OutputFolder::cursorFileName(100), "cursor_100.png");
    EXPECT_EQ(OutputFolder::screenshotFileName(1532), "screenshot_1532.png");
    // Preview names use seconds times 1000: 0.5 gives preview_500.png and 2.0 gives
    // preview_2000.png.
    EXPECT_EQ(OutputFolder::previewFileName(0.5), "preview_500.png");
    EXPECT_EQ(OutputFolder::previewFileName(2.0), "preview_2000.png");
    EXPECT_EQ(OutputFolder::pathOf("/tmp/rec", "capture.mp4"), "/tmp/rec/capture.mp4");
}

TEST(BuildFileInfos, OrdersTrackerEntriesAudioVideoAndTrackerFilesWithTheirSizes) {
    testing::TemporaryDirectory folder;
    folder.write("cursor_100.png", std::string(10, 'c'));
    folder.write("screenshot_1532.png", std::string(20, 's'));
    folder.write("audio.m4a", std::string(30, 'a'));
    folder.write("capture.mp4", std::string(40, 'v'));
    folder.write("mouse_path.json", "[\n]");
    folder.write("input_events.json", "[\n]");
    // Each file has a distinct size, 10 to 40 bytes, so each entry's filesize shows it was read
    // from its own file.
    const auto config = areaConfig(folder.path(), fnd::Rect(5, 5, 1001, 601));

    FileInfo cursor{.filename = "cursor_100.png", .type = "cursor", .id = 100};
    FileInfo screenshot{.filename = "screenshot_1532.png", .type = "screenshot", .time = 1532};
    // Tracker entries come first as given, then audio because hasAudioRecorder is true, then video
    // and the two tracker files; 12000 is the millisecond duration copied into audio and video.
    const auto infos = buildFileInfos(
        *config, ManifestInputs{{cursor, screenshot}, /*hasAudioRecorder=*/true, 12000}, nullptr);

    std::vector<std::string> names;
    for (const FileInfo& info : infos) {
        names.push_back(info.filename);
    }
    EXPECT_THAT(names, ElementsAre("cursor_100.png", "screenshot_1532.png", "audio.m4a",
                                   "capture.mp4", "mouse_path.json", "input_events.json"));
    EXPECT_EQ(infos[0].filesize, 10);
    EXPECT_EQ(infos[0].id, 100);
    EXPECT_EQ(infos[1].filesize, 20);
    EXPECT_EQ(
        infos[2],
        (FileInfo{.filename = "audio.m4a", .filesize = 30, .type = "audio", .duration = 12000}));
    // The 1001x601 area becomes 1000x600 in width and height, rounded down to even numbers, while
    // captureWidth and captureHeight keep the area's size and a 1920-pixel mode gives scale 1.
    EXPECT_EQ(infos[3], (FileInfo{.filename = "capture.mp4",
                                  .filesize = 40,
                                  .type = "video",
                                  .width = 1000,
                                  .height = 600,
                                  .captureWidth = 1001,
                                  .captureHeight = 601,
                                  .scaleFactor = 1,
                                  .duration = 12000}));
    // "[\n]" is 3 bytes.
    EXPECT_EQ(infos[4],
              (FileInfo{.filename = "mouse_path.json", .filesize = 3, .type = "mouse_path"}));
    EXPECT_EQ(infos[5],
              (FileInfo{.filename = "input_events.json", .filesize = 3, .type = "input_events"}));
    // The encoder keeps the odd size; only the manifest rounds.
    EXPECT_EQ(config->videoOutputSettings.width, 1001);
}

TEST(BuildFileInfos, WithoutAudioAndWithMissingFilesKeepsEntriesWithoutSize) {
    testing::TemporaryDirectory folder;
    folder.write("capture.mp4", "x");
    // 3840 pixels over 1920 points makes the scale factor 2, and the fractional area checks how
    // sizes are truncated.
    const auto config = areaConfig(folder.path(), fnd::Rect(0, 0, 640.7, 480.9), 3840);

    const auto infos = buildFileInfos(*config, ManifestInputs{{}, false, 0}, nullptr);

    // Without audio, only the video and the two tracker files are listed.
    ASSERT_EQ(infos.size(), 3u);
    EXPECT_EQ(infos[0].filename, "capture.mp4");
    EXPECT_EQ(infos[0].filesize, 1);
    // 640.7 x 2 = 1281.4 points of pixels -> 1281 encoded -> 1280 in the manifest.
    EXPECT_EQ(infos[0].width, 1280);
    // 480.9 x 2 = 961.8 -> 961 -> 960, while the capture sizes truncate the area itself to
    // 640x480.
    EXPECT_EQ(infos[0].height, 960);
    EXPECT_EQ(infos[0].captureWidth, 640);
    EXPECT_EQ(infos[0].captureHeight, 480);
    EXPECT_EQ(infos[0].scaleFactor, 2);
    EXPECT_EQ(infos[1].filename, "mouse_path.json");
    // No tracker file exists, so the entry stays but its size is nullopt.
    EXPECT_EQ(infos[1].filesize, std::nullopt);
    EXPECT_EQ(infos[2].filesize, std::nullopt);
}

TEST(BuildFileInfos, LogsThePrintedListWhenThereIsALogger) {
    testing::TemporaryDirectory folder;
    const auto config = areaConfig(folder.path(), fnd::Rect(0, 0, 100, 50));
    RecordingLogger logger;

    // With a logger, buildFileInfos logs the list exactly once; the earlier calls pass nullptr.
    buildFileInfos(*config, ManifestInputs{{}, false, 250}, &logger);

    ASSERT_EQ(logger.messages.size(), 1u);
    // The text follows the Swift description of an array of structs, with nil for absent values
    // and Optional(...) around present ones; filesize is nil because capture.mp4 was never
    // written.
    EXPECT_THAT(logger.messages[0],
                StartsWith("fileInfos [RadidudaRozCaptureLib.FileInfo(filename: \"capture.mp4\", "
                           "filesize: nil, type: \"video\", width: Optional(100), height: "
                           "Optional(50), captureWidth: Optional(100), captureHeight: "
                           "Optional(50), scaleFactor: Optional(1), duration: Optional(250), id: "
                           "nil, hotspotX: nil, hotspotY: nil, time: nil), "));
}

TEST(PrintedValue, DoublesPrintWithAFractionAndOptionalsWithTheirWrapper) {
    // Whole values gain ".0", fractions print in shortest form, and very large values switch to
    // exponent form.
    EXPECT_EQ(printedDouble(600), "600.0");
    EXPECT_EQ(printedDouble(0.25), "0.25");
    EXPECT_EQ(printedDouble(-3), "-3.0");
    EXPECT_EQ(printedDouble(1234.5678), "1234.5678");
    EXPECT_EQ(printedDouble(100000), "100000.0");
    EXPECT_EQ(printedDouble(1e20), "1e+20");
    EXPECT_EQ(printedOptional(2), "Optional(2)");
    EXPECT_EQ(printedOptional(std::nullopt), "nil");
    EXPECT_EQ(printedOptionalString(std::string("a\"b")), "Optional(\"a\\\"b\")");
    // Error text is wrapped without the quotes that strings get.
    EXPECT_EQ(printedOptionalError(std::string("disk full")), "Optional(disk full)");
    EXPECT_EQ(printedOptionalError(std::nullopt), "nil");
    // The path becomes a file URL with its space percent-encoded.
    EXPECT_EQ(printedFileUrl("/tmp/My Folder/capture.mp4"), "file:///tmp/My%20Folder/capture.mp4");
}

}  // namespace
}  // namespace rrc
