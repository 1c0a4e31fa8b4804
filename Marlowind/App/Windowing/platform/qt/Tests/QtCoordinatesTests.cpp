/*
 * Checks QtCoordinates, which converts between Qt's top-down pixel coordinates and global points
 * measured upward from the bottom-left corner of the primary display. Rectangles are checked
 * through a table of layouts, and points and negative sizes through direct cases.
 */
#include "Marlowind/App/Windowing/platform/qt/QtCoordinates.h"

#include <gtest/gtest.h>

namespace mw {
namespace {

// One conversion case. The primary's Qt rectangle fixes the origin, and global must map to qt.
struct RectCase {
    const char* name;
    QRect primary;  // the primary display in Qt coordinates
    fnd::Rect global;
    QRect qt;
};

// Two 640 x 720 displays side by side with the primary on the right, and a primary below a
// taller display on the left, as Qt lays them out.
const RectCase kRectCases[] = {
    {"primary alone, bottom-left corner", QRect(0, 0, 1280, 720), fnd::Rect(0, 0, 100, 50),
     QRect(0, 670, 100, 50)},
    {"primary alone, top-left corner", QRect(0, 0, 1280, 720), fnd::Rect(0, 670, 100, 50),
     QRect(0, 0, 100, 50)},
    {"display left of the primary", QRect(640, 0, 640, 720), fnd::Rect(-600, 100, 300, 200),
     QRect(40, 420, 300, 200)},
    {"on the primary right of another", QRect(640, 0, 640, 720), fnd::Rect(10, 20, 30, 40),
     QRect(650, 660, 30, 40)},
    {"taller display left of a lower primary", QRect(1920, 360, 1280, 720),
     fnd::Rect(-1920, 0, 1920, 1080), QRect(0, 0, 1920, 1080)},
    {"primary of a display above it", QRect(0, 1080, 1920, 1080), fnd::Rect(0, 1080, 1920, 1080),
     QRect(0, 0, 1920, 1080)},
    {"fractional points round to pixels", QRect(0, 0, 1280, 720), fnd::Rect(10.4, 20.6, 99.6, 50.2),
     QRect(10, 649, 100, 50)},
};

TEST(QtCoordinatesTests, RectanglesConvertBothWays) {
    for (const RectCase& c : kRectCases) {
        const QtCoordinates convert(c.primary);
        // Example for the display-left case: x = -600 + 640 = 40, and y = 720 - 100 - 200 = 420.
        EXPECT_EQ(convert.toQt(c.global), c.qt) << c.name;
        // Only integral rectangles are converted back. The fractional case rounds, for example y =
        // 720 - 20.6 - 50.2 = 649.2 becomes 649, and cannot give back its fractions.
        if (c.global == c.global.integral()) {
            EXPECT_EQ(convert.toGlobal(c.qt), c.global) << c.name;
        }
    }
}

TEST(QtCoordinatesTests, PointsFlipAtThePrimaryBottomEdge) {
    const QtCoordinates convert(QRect(640, 0, 640, 720));
    // x subtracts the primary's left edge of 640, and y is 720 minus Qt's y, so (100, 50) becomes
    // (-540, 670).
    EXPECT_EQ(convert.toGlobal(QPointF(640, 720)), (fnd::Point{0, 0}));
    EXPECT_EQ(convert.toGlobal(QPointF(100, 50)), (fnd::Point{-540, 670}));
    EXPECT_EQ(convert.toGlobal(QPointF(700.5, 0.5)), (fnd::Point{60.5, 719.5}));
    EXPECT_EQ(convert.toQt(fnd::Point{-540, 670}), QPoint(100, 50));
}

TEST(QtCoordinatesTests, ANegativeSizeIsStandardizedFirst) {
    const QtCoordinates convert(QRect(0, 0, 1280, 720));
    // The rectangle first becomes (10, 20, 100, 50), so its Qt y is 720 - 20 - 50 = 650.
    EXPECT_EQ(convert.toQt(fnd::Rect(110, 70, -100, -50)), QRect(10, 650, 100, 50));
}

}  // namespace
}  // namespace mw
