#include "RadidudaRozCaptureLib/Platform/x11/PixelBufferPool.h"

#include <gtest/gtest.h>

#include <thread>

namespace rrc {
namespace {

TEST(PixelBufferPool, LendsAtMostItsCapacityAndTakesPicturesBackWhenTheLastHolderLetsGo) {
    PixelBufferPool pool(4, 2, 2);
    auto first = pool.acquire();
    auto second = pool.acquire();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->width(), 4);
    EXPECT_EQ(first->height(), 2);
    EXPECT_EQ(pool.acquire(), nullptr) << "both pictures are out";

    const PixelBuffer* firstPicture = first.get();
    auto stillHeld = first;
    first.reset();
    EXPECT_EQ(pool.acquire(), nullptr) << "another holder keeps the first picture";
    // The last holder lets go on another thread, as the writer does.
    std::thread writer([held = std::move(stillHeld)]() mutable { held.reset(); });
    writer.join();
    const auto again = pool.acquire();
    EXPECT_EQ(again.get(), firstPicture) << "the picture is reused, not allocated anew";
}

TEST(PixelBufferPool, APictureHeldPastThePoolIsFreedByItsHolder) {
    std::shared_ptr<PixelBuffer> held;
    {
        PixelBufferPool pool(2, 2, 1);
        held = pool.acquire();
        ASSERT_NE(held, nullptr);
    }
    held->data()[0] = 7;  // still valid memory (AddressSanitizer would say otherwise)
    EXPECT_EQ(held->data()[0], 7);
    held.reset();  // freed here, not leaked (the leak checker would say otherwise)
}

}  // namespace
}  // namespace rrc
