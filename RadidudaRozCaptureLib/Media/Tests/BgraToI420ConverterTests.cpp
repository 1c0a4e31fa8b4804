/*
 * Checks how BgraToI420Converter fits a source picture into a 320 x 240 encode size and fills an
 * I420 frame. The parameterized cases compare placementFor's crop flag and rectangle with
 * hand-worked values. The other tests convert into a frame from a one-frame I420FramePool, so a
 * second conversion lands on the same storage and shows whether old pixels in the bars are painted
 * over.
 */
#include "RadidudaRozCaptureLib/Media/BgraToI420Converter.h"

#include <gtest/gtest.h>

#include "RadidudaRozCaptureLib/Media/I420FramePool.h"
#include "RadidudaRozCaptureLib/Media/Tests/Mp4Inspection.h"

namespace rrc {
namespace {

using Placement = BgraToI420Converter::Placement;

struct PlacementCase {
    const char* name;
    int sourceWidth;
    int sourceHeight;
    Placement expected;
};

class ConverterPlacementTest : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(ConverterPlacementTest, PlacesTheSourceInTheEncodeSize) {
    const PlacementCase& placementCase = GetParam();
    const BgraToI420Converter converter(320, 240);
    const Placement placement =
        converter.placementFor(placementCase.sourceWidth, placementCase.sourceHeight);
    EXPECT_EQ(placement.cropped, placementCase.expected.cropped);
    EXPECT_EQ(placement.x, placementCase.expected.x);
    EXPECT_EQ(placement.y, placementCase.expected.y);
    EXPECT_EQ(placement.widthPixels, placementCase.expected.widthPixels);
    EXPECT_EQ(placement.heightPixels, placementCase.expected.heightPixels);
}

// Worked from 320 x 240: a 640 x 240 source is twice as wide, so it scales to 320 x 120 centred at
// y = (240 - 120) / 2 = 60. A 100 x 240 source keeps its height and sits at x = (320 - 100) / 2 =
// 110. A source at most one column and one row larger is cropped, not scaled.
INSTANTIATE_TEST_SUITE_P(
    Sources, ConverterPlacementTest,
    ::testing::Values(PlacementCase{"SameSize", 320, 240, {true, 0, 0, 320, 240}},
                      PlacementCase{"OddWidthAndHeight", 321, 241, {true, 0, 0, 320, 240}},
                      PlacementCase{"OddWidthOnly", 321, 240, {true, 0, 0, 320, 240}},
                      // Two extra columns are a different picture, not rounding.
                      PlacementCase{"TwoColumnsWider", 322, 240, {false, 0, 0, 320, 238}},
                      PlacementCase{"SmallerSameAspect", 160, 120, {false, 0, 0, 320, 240}},
                      PlacementCase{"Wide", 640, 240, {false, 0, 60, 320, 120}},
                      PlacementCase{"Tall", 100, 240, {false, 110, 0, 100, 240}},
                      PlacementCase{"OddTall", 101, 241, {false, 110, 0, 100, 240}}),
    [](const ::testing::TestParamInfo<PlacementCase>& testInfo) { return testInfo.param.name; });

// Pooled frames are reused: a letterboxed picture must not show the previous picture in its
// bars.
TEST(BgraToI420ConverterTest, PaintsTheBarsBlackOverAReusedFrame) {
    I420FramePool pool(320, 240, 1);
    AVFrame* frame = pool.acquire();
    ASSERT_NE(frame, nullptr);
    BgraToI420Converter converter(320, 240);
    ASSERT_TRUE(converter.convert(testing::solidFrame(320, 240, {255, 255, 255}), *frame));
    EXPECT_EQ(frame->data[0][0], 235);  // white, limited range

    ASSERT_TRUE(converter.convert(testing::solidFrame(640, 240, {255, 255, 255}), *frame));
    EXPECT_EQ(frame->data[0][0], 16);                                // bar: black
    EXPECT_EQ(frame->data[1][0], 128);                               // neutral chroma
    EXPECT_EQ(frame->data[0][120 * frame->linesize[0] + 160], 235);  // picture
    EXPECT_EQ(frame->data[0][239 * frame->linesize[0] + 319], 16);   // bottom bar
}

TEST(BgraToI420ConverterTest, RefusesAnEmptySource) {
    I420FramePool pool(320, 240, 1);
    BgraToI420Converter converter(320, 240);
    // A 0 x 0 buffer has no pixels, so convert must return false instead of filling the frame.
    EXPECT_FALSE(converter.convert(PixelBuffer(0, 0), *pool.acquire()));
}

}  // namespace
}  // namespace rrc
