/*
 * Exercises the geometry value types and their JSON forms. The Rect tests pin down the edge rules,
 * where contains counts the min edges and mouseInRect counts the min x edge and the top edge. They
 * also show that negative sizes are read as standardized, that null differs from zero-sized, and
 * how intersection, union, inset and integral treat null and empty input. The JSON tests fix the
 * array shapes and require failed reads to leave the target untouched. The DesktopSpace tests
 * trace flips between bottom-up global coordinates and top-left forms, using a two-display layout.
 */
#include "Foundation/Geometry/DesktopSpace.h"
#include "Foundation/Geometry/GeometryJson.h"
#include "Foundation/Geometry/Point.h"
#include "Foundation/Geometry/Rect.h"
#include "Foundation/Geometry/Size.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

using fnd::Point;
using fnd::Rect;
using fnd::Size;

// One probe point with its expected answer under contains and under mouseInRect; the two answers
// differ on the top and bottom edges.
struct PointCase {
    Point point;
    bool containsExpected;
    bool mouseInRectExpected;
};

TEST(Rect, ContainmentTestsDifferOnTheEdges) {
    const Rect rect(10, 20, 100, 50);  // x in 10...110, y in 20...70
    const PointCase cases[] = {
        {{10, 20}, true, false},    // bottom-left corner: min edges count for contains only
        {{10, 70}, false, true},    // top-left corner: the top edge counts for the pointer
        {{110, 40}, false, false},  // right edge is out for both
        {{109.999, 69.999}, true, true}, {{50, 20}, true, false},  // bottom edge
        {{50, 70}, false, true},                                   // top edge
        {{9.999, 40}, false, false},     {{50, 40}, true, true},  {{50, 70.001}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x << "," << c.point.y);
        EXPECT_EQ(rect.contains(c.point), c.containsExpected);
        // The cases show that mouseInRect treats y as flipped: the top edge at y = 70 counts and
        // the bottom edge at y = 20 does not, while contains does the opposite.
        EXPECT_EQ(fnd::mouseInRect(c.point, rect), c.mouseInRectExpected);
    }
}

TEST(Rect, NegativeSizesReadStandardized) {
    // Origin (110, 70) with size (-100, -50) spans x 10 to 110 and y 20 to 70, so every accessor
    // reads the same values as Rect(10, 20, 100, 50).
    const Rect r(110, 70, -100, -50);
    EXPECT_EQ(r.minX(), 10);
    EXPECT_EQ(r.maxX(), 110);
    EXPECT_EQ(r.minY(), 20);
    EXPECT_EQ(r.maxY(), 70);
    EXPECT_EQ(r.midX(), 60);
    EXPECT_EQ(r.midY(), 45);
    EXPECT_EQ(r.width(), 100);
    EXPECT_EQ(r.height(), 50);
    EXPECT_EQ(r.standardized(), Rect(10, 20, 100, 50));
    EXPECT_TRUE(r.contains(Point{10, 20}));
    EXPECT_FALSE(r.contains(Point{110, 70}));
    // (10, 70) is the top-left corner, so it is inside for the pointer test even though contains
    // rejects the max-y edge.
    EXPECT_TRUE(fnd::mouseInRect(Point{10, 70}, r));
    EXPECT_EQ(r.center(), (Point{60, 45}));
}

TEST(Rect, NullAndEmpty) {
    // Null is distinct from zero: both are empty, but only null stays null through offset, inset
    // and integral.
    const Rect null = Rect::null();
    EXPECT_TRUE(null.isNull());
    EXPECT_TRUE(null.isEmpty());
    EXPECT_FALSE(null.isInfinite());
    EXPECT_FALSE(Rect::zero().isNull());
    EXPECT_TRUE(Rect::zero().isEmpty());
    EXPECT_TRUE(Rect(0, 0, 0, 5).isEmpty());
    EXPECT_FALSE(Rect(0, 0, 1, 5).isEmpty());
    EXPECT_TRUE(Rect(0, 0, std::numeric_limits<double>::infinity(), 5).isInfinite());
    EXPECT_FALSE(null.contains(Point{0, 0}));
    EXPECT_FALSE(Rect(0, 0, 0, 5).contains(Point{0, 1}));
    EXPECT_FALSE(fnd::mouseInRect(Point{0, 1}, Rect(0, 0, 0, 5)));
    EXPECT_TRUE(null.offsetBy(3, 4).isNull());
    EXPECT_TRUE(null.insetBy(1, 1).isNull());
    EXPECT_TRUE(null.integral().isNull());
}

struct IntersectionCase {
    const char* name;
    Rect a;
    Rect b;
    // The touching-edge case yields a non-null zero-width rect while intersects still reports
    // false, so the two checks are kept separate.
    Rect expected;  // null when they do not meet
    bool intersects;
};

TEST(Rect, Intersection) {
    const IntersectionCase cases[] = {
        {"overlap", Rect(0, 0, 10, 10), Rect(5, 5, 10, 10), Rect(5, 5, 5, 5), true},
        {"inside", Rect(0, 0, 10, 10), Rect(2, 3, 4, 5), Rect(2, 3, 4, 5), true},
        {"touching edge", Rect(0, 0, 10, 10), Rect(10, 0, 5, 10), Rect(10, 0, 0, 10), false},
        {"apart", Rect(0, 0, 10, 10), Rect(11, 0, 5, 5), Rect::null(), false},
        {"negative size", Rect(10, 10, -10, -10), Rect(5, 5, 10, 10), Rect(5, 5, 5, 5), true},
        {"with null", Rect(0, 0, 10, 10), Rect::null(), Rect::null(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Rect ab = c.a.intersection(c.b);
        EXPECT_EQ(ab.isNull(), c.expected.isNull());
        if (!c.expected.isNull()) {
            EXPECT_EQ(ab, c.expected);
        }
        // The reversed order is checked only for nullness, which keeps the cases from having to
        // state a second expected rect.
        EXPECT_EQ(c.b.intersection(c.a).isNull(), c.expected.isNull());
        EXPECT_EQ(c.a.intersects(c.b), c.intersects);
        EXPECT_EQ(c.b.intersects(c.a), c.intersects);
    }
}

TEST(Rect, UnionIgnoresNull) {
    EXPECT_EQ(Rect(0, 0, 10, 10).unionWith(Rect(20, -5, 5, 5)), Rect(0, -5, 25, 15));
    EXPECT_EQ(Rect(0, 0, 10, 10).unionWith(Rect::null()), Rect(0, 0, 10, 10));
    // The null side is skipped and the other rect is standardized: (1, 2) with width -1 becomes
    // origin 0 and width 1.
    EXPECT_EQ(Rect::null().unionWith(Rect(1, 2, -1, 3)), Rect(0, 2, 1, 3));
    EXPECT_TRUE(Rect::null().unionWith(Rect::null()).isNull());
    // An empty rectangle still widens the union (only null is ignored).
    EXPECT_EQ(Rect(0, 0, 1, 1).unionWith(Rect(5, 5, 0, 0)), Rect(0, 0, 5, 5));
}

TEST(Rect, ContainsRect) {
    const Rect outer(0, 0, 100, 100);
    EXPECT_TRUE(outer.contains(outer));
    EXPECT_TRUE(outer.contains(Rect(0, 0, 100, 50)));
    // Negative size standardizes to (90, 90, 10, 10), which lies inside; (1, 1, 100, 10) reaches x
    // = 101 and falls outside.
    EXPECT_TRUE(outer.contains(Rect(100, 100, -10, -10)));
    EXPECT_FALSE(outer.contains(Rect(1, 1, 100, 10)));
    EXPECT_FALSE(outer.contains(Rect(-0.5, 10, 10, 10)));
    EXPECT_FALSE(outer.contains(Rect::null()));
    EXPECT_FALSE(Rect::null().contains(outer));
}

TEST(Rect, InsetOffsetIntegral) {
    EXPECT_EQ(Rect(0, 0, 10, 20).insetBy(2, 3), Rect(2, 3, 6, 14));
    EXPECT_EQ(Rect(0, 0, 10, 20).insetBy(-1, -1), Rect(-1, -1, 12, 22));
    EXPECT_EQ(Rect(10, 20, -10, -20).insetBy(2, 3), Rect(2, 3, 6, 14));
    // Insetting by exactly half the size leaves a zero-size rect; at x = 6 the width would be -2,
    // and the result is null.
    EXPECT_EQ(Rect(0, 0, 10, 20).insetBy(5, 10), Rect(5, 10, 0, 0));
    EXPECT_TRUE(Rect(0, 0, 10, 20).insetBy(6, 0).isNull());
    EXPECT_EQ(Rect(1, 2, 3, 4).offsetBy(10, -2), Rect(11, 0, 3, 4));
    // integral floors the min corner and ceils the max corner: x 0.5 to 1.7 becomes 0 to 2, and y
    // -0.5 to 0.5 becomes -1 to 1.
    EXPECT_EQ(Rect(0.5, -0.5, 1.2, 1.0).integral(), Rect(0, -1, 2, 2));
    EXPECT_EQ((Point{1, 2}.offsetBy(1, 1)), (Point{2, 3}));
    EXPECT_EQ((Point{1, 2} + Point{3, 4}), (Point{4, 6}));
    EXPECT_EQ((Point{1, 2} - Point{3, 4}), (Point{-2, -2}));
}

TEST(Rect, EqualityIsMemberwise) {
    EXPECT_EQ(Rect(1, 2, 3, 4), Rect(Point{1, 2}, Size{3, 4}));
    // Rect(4, 6, -3, -4) covers the same area 1 to 4 by 2 to 6, but equality compares the stored
    // fields, not the standardized form.
    EXPECT_NE(Rect(1, 2, 3, 4), Rect(4, 6, -3, -4));  // same area, different stored values
    EXPECT_NE(Rect(1, 2, 3, 4), Rect(1, 2, 3, 5));
}

TEST(GeometryJson, Shapes) {
    // Points and sizes are written as two-element arrays with numbers dumped as doubles, and a
    // rect nests its origin and size arrays.
    EXPECT_EQ(nlohmann::json(Point{1.5, -2}).dump(), "[1.5,-2.0]");
    EXPECT_EQ(nlohmann::json(Size{640, 480}).dump(), "[640.0,480.0]");
    EXPECT_EQ(nlohmann::json(Rect(1, 2, 3, 4)).dump(), "[[1.0,2.0],[3.0,4.0]]");
    EXPECT_EQ(nlohmann::json::parse("[[1,2],[3,4.5]]").get<Rect>(), Rect(1, 2, 3, 4.5));
    EXPECT_EQ(nlohmann::json::parse("[800, 600]").get<Size>(), (Size{800, 600}));
    EXPECT_EQ(nlohmann::json::parse("[-1, 2]").get<Point>(), (Point{-1, 2}));
    const Rect r(0.25, -7, 1e6, 3);
    // A round trip through text must give back the exact doubles, including fractions and large
    // values.
    EXPECT_EQ(nlohmann::json::parse(nlohmann::json(r).dump()).get<Rect>(), r);
}

TEST(GeometryJson, RejectsBadShapes) {
    const char* badSizes[] = {"[1]",       "[1,2,3]",  "{\"width\":1,\"height\":2}",
                              "[\"1\",2]", "[1,null]", "3",
                              "null",      "[[1,2]]"};
    for (const char* text : badSizes) {
        SCOPED_TRACE(text);
        Size size{9, 9};
        // Each bad shape must raise type_error, and the size stays at its sentinel (9, 9), so no
        // field is assigned before the whole shape is known to be valid.
        EXPECT_THROW(nlohmann::json::parse(text).get_to(size), nlohmann::json::type_error);
        EXPECT_EQ(size, (Size{9, 9}));  // nothing half-read
        EXPECT_THROW(nlohmann::json::parse(text).get<Point>(), nlohmann::json::type_error);
    }
    const char* badRects[] = {
        "[1,2,3,4]", "[[1,2],[3]]", "[[1,2],[3,4],[5,6]]", "[[1,2],\"3,4\"]", "[[1,true],[3,4]]",
        "{}",        "[]"};
    for (const char* text : badRects) {
        SCOPED_TRACE(text);
        Rect rect(9, 9, 9, 9);
        EXPECT_THROW(nlohmann::json::parse(text).get_to(rect), nlohmann::json::type_error);
        EXPECT_EQ(rect, Rect(9, 9, 9, 9));
    }
}

// A primary display of 1920 x 1080 at the global origin and a second one of 1280 x 1024 to
// its right, 200 points higher; the desktop's tallest screen is 1224 high.
TEST(DesktopSpace, FlipsAboutTheTopEdgeBothWays) {
    const fnd::DesktopSpace desktop(1224);
    // Point flip is flipHeight minus y: 1224 - 1000 = 224, and applying it again gives 1000 back.
    EXPECT_EQ(desktop.flipped(Point{100, 1000}), (Point{100, 224}));
    EXPECT_EQ(desktop.flipped(Point{100, 224}), (Point{100, 1000}));
    // Rect flip also subtracts the height: 1224 - 1000 - 200 = 24, so the rect's top becomes its
    // new origin.
    EXPECT_EQ(desktop.flipped(Rect(10, 1000, 300, 200)), Rect(10, 24, 300, 200));
    EXPECT_EQ(desktop.flipped(Rect(10, 24, 300, 200)), Rect(10, 1000, 300, 200));
}

// The desktop's top-left form counts from the tallest screen's top, whichever screen that is.
TEST(DesktopSpace, TheWholeDesktopFlipsAboutItsTallestScreen) {
    struct Case {
        const char* name;
        std::vector<Rect> screens;
        double flipHeight;
    };
    // In every case the expected flip height equals the largest screen height listed, with zero
    // when there are no screens.
    const Case cases[] = {
        {"no screens", {}, 0},
        {"the primary alone", {Rect(0, 0, 1920, 1080)}, 1080},
        {"a taller screen beside it", {Rect(0, 0, 1920, 1080), Rect(1920, -200, 1280, 1440)}, 1440},
        {"a shorter screen left of it", {Rect(0, 0, 1920, 1080), Rect(-1280, 0, 1280, 1024)}, 1080},
        {"a screen above it", {Rect(0, 0, 1920, 1080), Rect(0, 1080, 1280, 720)}, 1080},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fnd::DesktopSpace::ofScreens(c.screens).flipHeight(), c.flipHeight);
    }
    // x is measured from the container's left edge (2020 - 1920 = 100) and y down from its top at
    // 200 + 1024 = 1224 (1224 - 1074 = 150).
    EXPECT_EQ(fnd::DesktopSpace::relativeToTopLeft(Point{2020, 1074}, Rect(1920, 200, 1280, 1024)),
              (Point{100, 150}));
}

TEST(DesktopSpace, MeasuresFromAContainersTopLeftCorner) {
    struct Case {
        const char* name;
        Rect global;
        Rect container;
        Rect relative;
    };
    const Case cases[] = {
        {"window on the primary display", Rect(2020 - 1920, 1080 - 50 - 100, 300, 100),
         Rect(0, 0, 1920, 1080), Rect(100, 50, 300, 100)},
        {"window on the second display", Rect(2020, 1224 - 50 - 100, 300, 100),
         Rect(1920, 200, 1280, 1024), Rect(100, 50, 300, 100)},
        {"the container itself", Rect(1920, 200, 1280, 1024), Rect(1920, 200, 1280, 1024),
         Rect(0, 0, 1280, 1024)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fnd::DesktopSpace::relativeToTopLeft(c.global, c.container), c.relative);
        // globalFromTopLeft must be the exact inverse of relativeToTopLeft for each case,
        // including a container measured against itself.
        EXPECT_EQ(fnd::DesktopSpace::globalFromTopLeft(c.relative, c.container), c.global);
    }
}

}  // namespace
