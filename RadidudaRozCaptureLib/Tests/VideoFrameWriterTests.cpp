/*
 * Exercises VideoFrameWriter against a simulated media writer, whose shared journal records the
 * frames appended and their file times, and a virtual main loop that runs queued work only when
 * drained. A parameterized suite knocks one piece out of a complete frame at a time and checks
 * whether isValidFrame still accepts it. The fixture tests feed screen samples with host times and
 * read the journal back. They check that the first frame becomes file time zero, that its
 * announcement waits for the loop, and how stop times and pauses decide which frames land where.
 */
#include "RadidudaRozCaptureLib/ScreenRecorder/VideoFrameWriter.h"

#include "Foundation/Concurrency/VirtualMainLoop.h"
#include "RadidudaRozCaptureLib/Platform/sim/SimulatedMediaWriter.h"

#include <gtest/gtest.h>

#include <vector>

namespace rrc {
namespace {

// Builds a screen sample that passes every validity check: a host presentation time, a 4×4
// picture, and frame info marked complete with a content rect and both scales set; each validity
// case removes or changes exactly one of these.
SampleBuffer completeFrame(double hostSeconds) {
    SampleBuffer sample;
    sample.timing.presentationTime = fnd::MediaTime::fromSeconds(hostSeconds);
    sample.imageBuffer = std::make_shared<PixelBuffer>(4, 4);
    sample.frameInfo = StreamFrameInfo{FrameStatus::complete, fnd::Rect(0, 0, 4, 4), 1.0, 2.0};
    return sample;
}

// One validity case: the suffix of the generated test name, an edit applied to a complete frame,
// and the answer isValidFrame must give after that edit.
struct ValidityCase {
    const char* name;
    std::function<void(SampleBuffer&)> change;
    bool valid;
};

class IsValidFrame : public ::testing::TestWithParam<ValidityCase> {};

// Starting from a complete frame means each case differs from a valid frame by its one edit only,
// so a false result points at that piece.
TEST_P(IsValidFrame, NeedsEveryPieceOfACompletePicture) {
    SampleBuffer sample = completeFrame(1);
    GetParam().change(sample);
    EXPECT_EQ(VideoFrameWriter::isValidFrame(sample), GetParam().valid);
}

// The name generator uses each case's name as the test name suffix, so names must stay unique and
// use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, IsValidFrame,
    ::testing::Values(
        ValidityCase{"Complete", [](SampleBuffer&) {}, true},
        ValidityCase{"NoAttachments", [](SampleBuffer& s) { s.frameInfo.reset(); }, false},
        ValidityCase{"NoStatus", [](SampleBuffer& s) { s.frameInfo->status.reset(); }, false},
        ValidityCase{"Idle", [](SampleBuffer& s) { s.frameInfo->status = FrameStatus::idle; },
                     false},
        ValidityCase{"Started", [](SampleBuffer& s) { s.frameInfo->status = FrameStatus::started; },
                     false},
        ValidityCase{"NoPicture", [](SampleBuffer& s) { s.imageBuffer.reset(); }, false},
        ValidityCase{"NoContentRect", [](SampleBuffer& s) { s.frameInfo->contentRect.reset(); },
                     false},
        ValidityCase{"NoContentScale", [](SampleBuffer& s) { s.frameInfo->contentScale.reset(); },
                     false},
        ValidityCase{"NoScaleFactor", [](SampleBuffer& s) { s.frameInfo->scaleFactor.reset(); },
                     false}),
    [](const ::testing::TestParamInfo<ValidityCase>& paramInfo) { return paramInfo.param.name; });

class VideoFrameWriterTest : public ::testing::Test {
protected:
    // The journal and the loop are members declared before frameWriter, so both exist when this
    // body runs; the writer is already writing when the frame writer receives it.
    VideoFrameWriterTest() {
        auto writer = SimulatedMediaWriter::factory(journal)("/dev/null");
        writer->startWriting();
        frameWriter = std::make_shared<VideoFrameWriter>(std::move(writer), loop);
    }

    fnd::VirtualMainLoop loop;
    std::shared_ptr<SimulatedMediaWriter::Journal> journal =
        std::make_shared<SimulatedMediaWriter::Journal>();
    std::shared_ptr<VideoFrameWriter> frameWriter;
};

// Neither an audio sample nor a screen sample with an invalid presentation time starts the timing
// or reaches the journal, even though both carry a complete picture.
TEST_F(VideoFrameWriterTest, OnlyStampedScreenFramesCount) {
    frameWriter->handleSample(completeFrame(5), StreamOutputType::audio);
    SampleBuffer unstamped = completeFrame(5);
    unstamped.timing.presentationTime = fnd::MediaTime::invalid();
    frameWriter->handleSample(unstamped, StreamOutputType::screen);
    EXPECT_FALSE(frameWriter->mediaTiming().isStarted());
    EXPECT_TRUE(journal->appended().empty());
}

// Frames at 5 s and 6 s are both written, but only the first host time, 5 s, is announced, and
// only once the loop runs; the later 4.5 s frame falls before the 5 s start and is not appended,
// so the journal still holds two.
TEST_F(VideoFrameWriterTest, FirstFrameIsAnnouncedOnceOnTheMainQueue) {
    std::vector<fnd::MediaTime> announced;
    frameWriter->setDidStartSession([&](fnd::MediaTime t) { announced.push_back(t); });
    frameWriter->handleSample(completeFrame(5), StreamOutputType::screen);
    frameWriter->handleSample(completeFrame(6), StreamOutputType::screen);
    EXPECT_TRUE(announced.empty());  // not before the main queue runs

    // Draining the loop is what runs the queued announcement.
    loop.runUntilIdle();
    EXPECT_EQ(announced, std::vector<fnd::MediaTime>{fnd::MediaTime::fromSeconds(5)});
    // A frame stamped before time zero (out of order) is not written.
    frameWriter->handleSample(completeFrame(4.5), StreamOutputType::screen);
    EXPECT_EQ(journal->appended().size(), 2u);
}

// What counts is the callback in effect when the loop runs: cleared before the drain, the queued
// announcement calls nothing, so the counter stays 0.
TEST_F(VideoFrameWriterTest, AnnouncementAfterTheCallbackIsClearedOrTheWriterIsGoneDoesNothing) {
    int announced = 0;
    frameWriter->setDidStartSession([&](fnd::MediaTime) { ++announced; });
    frameWriter->handleSample(completeFrame(5), StreamOutputType::screen);
    frameWriter->setDidStartSession(nullptr);
    loop.runUntilIdle();
    EXPECT_EQ(announced, 0);

    // A second writer with its own journal is destroyed before the loop drains; its queued
    // announcement must then do nothing, leaving the counter at 0.
    auto other = std::make_shared<VideoFrameWriter>(
        SimulatedMediaWriter::factory(std::make_shared<SimulatedMediaWriter::Journal>())(
            "/dev/null"),
        loop);
    other->setDidStartSession([&](fnd::MediaTime) { ++announced; });
    other->handleSample(completeFrame(5), StreamOutputType::screen);
    other.reset();
    loop.runUntilIdle();
    EXPECT_EQ(announced, 0);
}

// The stream delivers until it has stopped, after the stop time was taken: what it captured
// after that time must not make the file longer than the recording the manifest reports.
TEST_F(VideoFrameWriterTest, FramesStampedAfterTheStopTimeAreNotWritten) {
    // The first frame at 5 s is file time 0; with the limit at 6 s, 5.5 and 6.0 are written at 0.5
    // and 1.0 while 6.01 and 7.0 are not, so a frame exactly at the limit still counts, and
    // finishing at 6 s gives a 1 s file.
    frameWriter->handleSample(completeFrame(5), StreamOutputType::screen);
    frameWriter->refuseFramesAfter(fnd::MediaTime::fromSeconds(6));
    for (const double t : {5.5, 6.0, 6.01, 7.0}) {
        frameWriter->handleSample(completeFrame(t), StreamOutputType::screen);
    }
    frameWriter->finishSession(fnd::MediaTime::fromSeconds(6));

    std::vector<double> written;
    for (const fnd::MediaTime t : journal->fileTimes()) {
        written.push_back(t.seconds());
    }
    EXPECT_EQ(written, (std::vector<double>{0.0, 0.5, 1.0}));
    EXPECT_EQ(journal->fileDuration(), fnd::MediaTime::fromSeconds(1));
}

// The stream hands frames over with a delay: a frame captured during the pause, or one held
// up longer than the whole pause, may come after the resume. Shifted back by the whole pause it
// would sit before the frames at the pause edge, so it is dropped.
TEST_F(VideoFrameWriterTest, FramesCapturedBeforeTheResumeButHandedOverAfterItAreNotWritten) {
    // Frames at 5 and 5.5 s land at 0 and 0.5; resuming at 7 adds 1 s of skipped time, so 6.5 and
    // 5.9 would map to 5.5 and 4.9 host-relative, before the 6 s pause edge, and are dropped; 7.0,
    // 7.1 and 7.2 map to 1.0, 1.1 and 1.2, and finishing at 7.5 gives 1.5 s.
    frameWriter->handleSample(completeFrame(5), StreamOutputType::screen);
    frameWriter->handleSample(completeFrame(5.5), StreamOutputType::screen);
    frameWriter->pause(fnd::MediaTime::fromSeconds(6));
    frameWriter->handleSample(completeFrame(6), StreamOutputType::screen);
    frameWriter->resume(fnd::MediaTime::fromSeconds(7));
    for (const double t : {6.5, 5.9, 7.0, 7.1, 7.2}) {
        frameWriter->handleSample(completeFrame(t), StreamOutputType::screen);
    }
    frameWriter->finishSession(fnd::MediaTime::fromSeconds(7.5));

    std::vector<double> written;
    for (const fnd::MediaTime t : journal->fileTimes()) {
        written.push_back(t.seconds());
    }
    EXPECT_EQ(written, (std::vector<double>{0.0, 0.5, 1.0, 1.1, 1.2}));
    EXPECT_EQ(journal->fileDuration(), fnd::MediaTime::fromSeconds(1.5));
}

}  // namespace
}  // namespace rrc
