#include "RadidudaRozCaptureLib/Media/I420FramePool.h"

#include <gtest/gtest.h>

#include <set>

namespace rrc {
namespace {

TEST(I420FramePoolTest, HandsOutEveryFrameOnceAndTakesThemBack) {
    I420FramePool pool(64, 48, 3);
    std::set<AVFrame*> taken;
    for (int i = 0; i < 3; ++i) {
        AVFrame* frame = pool.acquire();
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->width, 64);
        EXPECT_EQ(frame->height, 48);
        EXPECT_EQ(frame->format, AV_PIX_FMT_YUV420P);
        taken.insert(frame);
    }
    EXPECT_EQ(taken.size(), 3u);
    EXPECT_EQ(pool.acquire(), nullptr);

    AVFrame* returned = *taken.begin();
    const std::uint8_t* pixels = returned->data[0];
    pool.release(returned);
    AVFrame* again = pool.acquire();
    EXPECT_EQ(again, returned);
    // No reallocation for a frame nobody else references.
    EXPECT_EQ(again->data[0], pixels);
}

// An encoder that still references a picture must keep seeing that picture after the pool
// hands the frame out again.
TEST(I420FramePoolTest, ReusedFrameNeverWritesIntoAPictureStillReferenced) {
    I420FramePool pool(64, 48, 1);
    AVFrame* frame = pool.acquire();
    ASSERT_NE(frame, nullptr);
    frame->data[0][0] = 77;
    AVFramePtr encoderReference(av_frame_alloc());
    ASSERT_EQ(av_frame_ref(encoderReference.get(), frame), 0);
    pool.release(frame);

    AVFrame* reused = pool.acquire();
    ASSERT_NE(reused, nullptr);
    reused->data[0][0] = 99;
    EXPECT_EQ(encoderReference->data[0][0], 77);
}

}  // namespace
}  // namespace rrc
