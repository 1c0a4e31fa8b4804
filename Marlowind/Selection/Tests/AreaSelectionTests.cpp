/*
 * Tests area selection in two layers. The geometry helpers for dragging, clamping and handle
 * hit-testing are tested directly. The coordinator is then tested through the harness with three
 * displays. After drags, drawing, nudges, ratio locks, typed fields, saved dimensions, hover and
 * start, the tests check that the frame panel, the area model and the info panel agree. Fixture
 * tests run the main loop until idle after each action, because updates travel through it.
 * Rectangles are written as x, y, width, height in global points with y pointing up, so a
 * rectangle's top is y plus height.
 */
#include "Marlowind/Selection/RecordAreaGeometry.h"
#include "Marlowind/Selection/RecordFrameInfo.h"
#include "Marlowind/Selection/Tests/SelectionTestDesktop.h"

#include <gtest/gtest.h>

namespace mw::test {
namespace {

using Field = RecordAreaFrameInfoViewModel::Field;
using Position = RecordAreaFrameInfoViewModel::Position;

// A 1280 × 1024 display left of the primary, its bottom 124 points below the primary's.
const Screen kLeft{3, {-1280, -124, 1280, 1024}, {-1280, -124, 1280, 1024}, 1.0, "Left"};

// Formats a rectangle for failure messages, so a mismatch prints the actual frame.
std::string describe(const fnd::Rect& r) {
    return std::to_string(r.minX()) + "," + std::to_string(r.minY()) + " " +
           std::to_string(r.width()) + "x" + std::to_string(r.height());
}

TEST(RecordAreaGeometry, DraggingAHandleMovesOnlyItsEdgesAndKeepsARatioAndTheSmallestSide) {
    const fnd::Rect start{100, 100, 400, 300};  // centre (300, 250), top 400
    struct Case {
        const char* name;
        AreaHandle handle;
        fnd::Point delta;
        std::optional<fnd::Size> ratio;
        fnd::Rect expected;
    };
    // Each delta is measured from `start` and moves only the dragged handle's edges. For example,
    // bottom-right {100, -50} puts the right edge at 600 and the bottom at 50, giving {100, 50,
    // 500, 350}. Left {500, 0} would cross the right edge, so the width stops at 8 and x is 500 −
    // 8 = 492. With 16:9 at bottom-right, width 500 gives height 281.25, and the top stays at 400,
    // so y is 118.75. Right with 1:1 gives 500 × 500 around the vertical centre 250, so y is 0.
    // With 16:9 at width 1, the height would be 0.5625, so both sides scale until the height is 8:
    // 8 × 16 / 9 ≈ 14.22.
    const std::vector<Case> cases = {
        {"inside moves", AreaHandle::move, {10, -10}, std::nullopt, {110, 90, 400, 300}},
        {"bottom-right out",
         AreaHandle::bottomRight,
         {100, -50},
         std::nullopt,
         {100, 50, 500, 350}},
        {"top-left out", AreaHandle::topLeft, {-20, 30}, std::nullopt, {80, 100, 420, 330}},
        {"top only", AreaHandle::top, {15, 20}, std::nullopt, {100, 100, 400, 320}},
        {"left past the right edge stops at 8",
         AreaHandle::left,
         {500, 0},
         std::nullopt,
         {492, 100, 8, 300}},
        {"bottom past the top stops at 8",
         AreaHandle::bottom,
         {0, 400},
         std::nullopt,
         {100, 392, 400, 8}},
        {"corner with 16:9 follows the width",
         AreaHandle::bottomRight,
         {100, 0},
         fnd::Size{16, 9},
         {100, 118.75, 500, 281.25}},
        {"right edge with 1:1 keeps the vertical centre",
         AreaHandle::right,
         {100, 0},
         fnd::Size{1, 1},
         {100, 0, 500, 500}},
        {"top edge with 4:3 keeps the horizontal centre",
         AreaHandle::top,
         {0, 60},
         fnd::Size{4, 3},
         {60, 100, 480, 360}},
        {"ratio below the smallest side scales up together",
         AreaHandle::topRight,
         {-399, 0},
         fnd::Size{16, 9},
         {100, 100, 14.222222222222221, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fnd::Rect got = RecordAreaGeometry::dragged(c.handle, start, c.delta, c.ratio);
        // The tolerance is needed because the ratio cases produce fractions such as 14.222….
        EXPECT_NEAR(got.minX(), c.expected.minX(), 1e-9) << describe(got);
        EXPECT_NEAR(got.minY(), c.expected.minY(), 1e-9) << describe(got);
        EXPECT_NEAR(got.width(), c.expected.width(), 1e-9) << describe(got);
        EXPECT_NEAR(got.height(), c.expected.height(), 1e-9) << describe(got);
    }
}

TEST(RecordAreaGeometry, AreasComeBackInsideTheirDisplayWhateverItsPlace) {
    struct Case {
        const char* name;
        fnd::Rect area;
        fnd::Rect display;
        fnd::Rect expected;
    };
    // The expectations imply the primary is {0, 0, 1440, 900}. Past its right edge, 1300 + 400 >
    // 1440, so x becomes 1440 − 400 = 1040. The left display spans x from −1280 to 0 and y from
    // −124 to 900. {−200, 800} overlaps both its right edge and its top, so it comes back to x
    // −400 and y 900 − 300 = 600. The right display case implies that display's right edge is at
    // 3360 and its top at 1080. A collapsed area grows to 8 × 8 and keeps its origin.
    const std::vector<Case> cases = {
        {"inside stays", {100, 100, 400, 300}, kPrimary.frame, {100, 100, 400, 300}},
        {"past the right edge", {1300, 100, 400, 300}, kPrimary.frame, {1040, 100, 400, 300}},
        {"below the bottom", {100, -50, 400, 300}, kPrimary.frame, {100, 0, 400, 300}},
        {"larger than the display", {-10, -10, 2000, 1000}, kPrimary.frame, {0, 0, 1440, 900}},
        {"left display, past its left edge",
         {-1400, 0, 400, 300},
         kLeft.frame,
         {-1280, 0, 400, 300}},
        {"left display, onto the primary",
         {-200, 800, 400, 300},
         kLeft.frame,
         {-400, 600, 400, 300}},
        {"right display of another size",
         {3300, 900, 200, 300},
         kRight.frame,
         {3160, 780, 200, 300}},
        {"collapsed grows to the smallest side", {10, 10, 2, 0}, kPrimary.frame, {10, 10, 8, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fnd::Rect got = RecordAreaGeometry::clamped(c.area, c.display);
        // These expectations are exact, because clamping only shifts or shrinks by whole points
        // here.
        EXPECT_EQ(got, c.expected) << describe(got);
    }
}

TEST(RecordAreaGeometry, HandlesTakeTheCornersAndEdgeMiddlesTheRestOfTheBandMoves) {
    const fnd::Size panel{408, 308};
    struct Case {
        fnd::Point local;
        AreaHandle expected;
    };
    // The band is 8 points wide inside a 408 × 308 panel. (8, 8) already lies outside the band, so
    // it moves. The corner zones reach past the band along each side: (2, 12) is still bottom-left
    // and (395, 1) still bottom-right. The edge handles cover only each side's middle, so (100, 2)
    // on the bottom band and (60, 306) on the top band fall back to move.
    const std::vector<Case> cases = {
        {{200, 150}, AreaHandle::move},      {{2, 150}, AreaHandle::left},
        {{405, 150}, AreaHandle::right},     {{200, 305}, AreaHandle::top},
        {{200, 3}, AreaHandle::bottom},      {{3, 303}, AreaHandle::topLeft},
        {{404, 304}, AreaHandle::topRight},  {{1, 1}, AreaHandle::bottomLeft},
        {{407, 0}, AreaHandle::bottomRight}, {{8, 8}, AreaHandle::move},
        {{100, 2}, AreaHandle::move},        {{2, 12}, AreaHandle::bottomLeft},
        {{60, 306}, AreaHandle::move},       {{395, 1}, AreaHandle::bottomRight},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.local.x) + "," + std::to_string(c.local.y));
        EXPECT_EQ(RecordAreaGeometry::handleAt(c.local, panel, 8), c.expected);
    }
}

// The coordinator with the area selection open on the primary display; a display of another
// size left of it (negative x) and one right of it.
class AreaSelectionTest : public ::testing::Test, public SelectionHarness {
protected:
    AreaSelectionTest() : SelectionHarness() {
        // Running the loop delivers the display change before setUpWindows, so the windows are
        // made for all three displays.
        server.setScreens({kPrimary, kRight, kLeft});
        loop.runUntilIdle();
        setUpWindows();
        // The loop runs again so the panels opened by the mode change exist before any test
        // starts.
        selection().selectRecordMode(2);
        loop.runUntilIdle();
    }
    RecordAreaViewModel& area() { return *coordinator->recordAreaViewModel(); }
    RecordAreaFrameInfoViewModel& info() { return *coordinator->recordAreaFrameInfoViewModel(); }
    // The frame panel has a 4-point margin around the area, so a 408 × 308 panel at (100, 100)
    // holds the area {104, 104, 400, 300}.
    fnd::Rect areaFrame() { return coordinator->window(Window::areaFrame)->frame().insetBy(4, 4); }
    // What the user sees: the frame panel, the model and the info panel's fields agree.
    void expectArea(const fnd::Rect& expected) {
        EXPECT_EQ(areaFrame(), expected) << describe(areaFrame());
        EXPECT_EQ(area().currentFrame.value(), expected);
        EXPECT_EQ(info().currentFrame, expected);
    }
    // Offsets passed to drag() are measured from where the drag began, not added up. The half-way
    // step runs the loop so an intermediate update happens, yet the final frame reflects exactly
    // `offset`.
    void dragBy(AreaHandle handle, fnd::Point offset) {
        area().beginDrag(handle);
        area().drag({offset.x / 2, offset.y / 2});
        loop.runUntilIdle();
        area().drag(offset);
        loop.runUntilIdle();
        area().endDrag();
        loop.runUntilIdle();
    }
    const RecordAreaOverlayViewModel& overlayOn(const Screen& screen) {
        for (const auto& model : coordinator->recordAreaOverlayModels()) {
            if (model->screen == screen) {
                return *model;
            }
        }
        // Throwing turns a missing overlay into a test failure instead of a dangling reference.
        throw std::runtime_error("no overlay on " + screen.localizedName);
    }
};

TEST_F(AreaSelectionTest, APanelFrameGivesTheAreaInsideItsMargin) {
    coordinator->window(Window::areaFrame)->setFrame({100, 100, 408, 308}, true);
    loop.runUntilIdle();
    expectArea({104, 104, 400, 300});
    EXPECT_EQ(area().originalFrame, (fnd::Rect{104, 104, 400, 300}));
}

TEST_F(AreaSelectionTest, DraggingACornerResizesTheAreaAndTheFieldsShowIt) {
    coordinator->window(Window::areaFrame)->setFrame({100, 100, 408, 308}, true);
    loop.runUntilIdle();
    // Top-right {96, 50} grows the width to 496 and the height to 350, while the bottom-left
    // corner stays at (104, 104).
    dragBy(AreaHandle::topRight, {96, 50});
    expectArea({104, 104, 496, 350});
    EXPECT_EQ(info().text(Field::width), "496");
    EXPECT_EQ(info().text(Field::height), "350");
    EXPECT_EQ(info().text(Field::x), "104");
    EXPECT_EQ(info().text(Field::y), "446");  // 900 − 350 − 104 from the display's top
    EXPECT_FALSE(area().isDragging);
}

TEST_F(AreaSelectionTest, AnAreaDroppedPastADisplayEdgeComesBackInside) {
    coordinator->window(Window::areaFrame)->setFrame({100, 100, 408, 308}, true);
    loop.runUntilIdle();
    // Dragged up past the primary's top: the area stays on the primary, under its top.
    dragBy(AreaHandle::move, {0, 700});
    // Moving up 700 would put the top at 104 + 700 + 300 = 1104. It is pushed down until the top
    // is 900, so y is 600.
    expectArea({104, 600, 400, 300});

    // Dragged mostly onto the left display (negative x): it lands inside that one.
    dragBy(AreaHandle::move, {-400, -550});
    loop.runUntilIdle();
    EXPECT_EQ(area().currentScreen, kLeft);
    expectArea({-400, 50, 400, 300});
}

TEST_F(AreaSelectionTest, DraggingOnTheDimmingDrawsANewAreaWhicheverWayThePointerGoes) {
    struct Case {
        const char* name;
        fnd::Point from;
        fnd::Point offset;
        fnd::Rect expected;
    };
    // The start point and the offset are normalised into a rectangle whichever way the pointer
    // went. From (300, 300), an offset of (−200, 100) spans x 100 to 300 and y 300 to 400. A zero
    // offset gives the 8 × 8 minimum at the start point. From (1400, 100), 260 of the 300 points
    // fall right of 1440, so the area is moved to start at the right display's left edge.
    const std::vector<Case> cases = {
        {"down and right", {300, 600}, {200, -150}, {300, 450, 200, 150}},
        {"up and left", {300, 300}, {-200, 100}, {100, 300, 200, 100}},
        {"a click draws the smallest area", {300, 300}, {0, 0}, {300, 300, 8, 8}},
        {"mostly on the next display: inside that one",
         {1400, 100},
         {300, 50},
         {1440, 100, 300, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        area().beginDrawing(c.from);
        area().drag(c.offset);
        loop.runUntilIdle();
        area().endDrag();
        loop.runUntilIdle();
        expectArea(c.expected);
    }
}

TEST_F(AreaSelectionTest, WhileDraggedAcrossAnotherDisplayItsOverlayShowsThePartOnIt) {
    coordinator->window(Window::areaFrame)->setFrame({1236, 96, 408, 308}, true);
    loop.runUntilIdle();
    // The panel's 4-point margin puts the area at 1240, so 200 of its 400 points extend past the
    // primary's right edge.
    ASSERT_EQ(area().currentFrame.value(), (fnd::Rect{1240, 100, 400, 300}));
    // Not dragging: only the area's own display cuts it out.
    EXPECT_EQ(overlayOn(kRight).currentFrame.value(), fnd::Rect::zero());
    EXPECT_EQ(overlayOn(kPrimary).currentFrame.value(), (fnd::Rect{1240, 100, 400, 300}));

    area().beginDrag(AreaHandle::move);
    area().drag({0, 1});
    loop.runUntilIdle();
    // Half of 400 lies right of x = 1440, local to the right display.
    EXPECT_DOUBLE_EQ(overlayOn(kRight).percentOnScreen, 0.5);
    // x 1440 becomes local 0 on the right display. The y of 101 stays the same, which implies that
    // display's bottom is at global 0.
    EXPECT_EQ(overlayOn(kRight).currentFrame.value(), (fnd::Rect{0, 101, 200, 300}));
    EXPECT_EQ(overlayOn(kLeft).currentFrame.value(), fnd::Rect::zero());
    EXPECT_EQ(overlayOn(kPrimary).currentFrame.value(), (fnd::Rect{1240, 101, 400, 300}));
    area().endDrag();
    loop.runUntilIdle();
    EXPECT_EQ(overlayOn(kRight).currentFrame.value(), fnd::Rect::zero());
    // When the drag ends, the area is clamped back onto the primary, ending at its right edge:
    // 1440 − 400 = 1040.
    expectArea({1040, 101, 400, 300});
}

TEST_F(AreaSelectionTest, ArrowKeysMoveByOnePointShiftByTenAndStopAtTheEdge) {
    coordinator->window(Window::areaFrame)->setFrame({100, 100, 408, 308}, true);
    loop.runUntilIdle();
    struct Step {
        double dx;
        double dy;
        fnd::Point origin;
    };
    // The expected origins imply a step of 1 point (104 becomes 105) and a large step of 10 (104
    // becomes 94). A move of 200 to the left stops at x 0.
    const std::vector<Step> steps = {
        {RecordAreaViewModel::kNudgeStep, 0, {105, 104}},
        {0, -RecordAreaViewModel::kLargeNudgeStep, {105, 94}},
        {-RecordAreaViewModel::kLargeNudgeStep * 20, 0, {0, 94}},  // stops at the left edge
    };
    for (const Step& step : steps) {
        area().nudge(step.dx, step.dy);
        loop.runUntilIdle();
        EXPECT_EQ(area().currentFrame.value().origin, step.origin)
            << describe(area().currentFrame.value());
    }
}

TEST_F(AreaSelectionTest, EscapeEndsTheAreaSelectionAndTheAreaMode) {
    ASSERT_TRUE(isVisible(Window::areaFrame));
    area().cancel();
    loop.runUntilIdle();
    EXPECT_FALSE(isVisible(Window::areaFrame));
    EXPECT_FALSE(isVisible(Window::areaInfo));
    EXPECT_TRUE(coordinator->recordAreaOverlayModels().empty());
    EXPECT_FALSE(selection().isAreaButtonPressed.value());
    // Cancelling leaves no recording target behind.
    EXPECT_EQ(coordinator->recordingFrameInfo(), nullptr);
}

TEST_F(AreaSelectionTest, LockingARatioReshapesAroundTheCentreAndHoldsWhileResizing) {
    struct Case {
        AspectRatioOptions option;
        fnd::Rect start;
        fnd::Rect expected;
    };
    // Locking keeps the centre. Wide keeps the width: 400 × 225 centred on y 250 gives y 137.5.
    // Tall keeps the height: 225 × 300 centred on x 300 gives x 187.5. Square grows the height to
    // 400. Vertical on 400 × 320 gives 180 × 320 at x 210. Classic on a 4-wide area gives 4 × 3,
    // which is scaled up to 8 × 6 around the centre (102, 250), so the origin is (98, 247).
    const std::vector<Case> cases = {
        {AspectRatioOptions::wide, {100, 100, 400, 300}, {100, 137.5, 400, 225}},
        {AspectRatioOptions::tall, {100, 100, 400, 300}, {187.5, 100, 225, 300}},
        {AspectRatioOptions::square, {100, 100, 400, 300}, {100, 50, 400, 400}},
        {AspectRatioOptions::vertical, {100, 100, 400, 320}, {210, 100, 180, 320}},
        {AspectRatioOptions::classic, {100, 100, 4, 300}, {98, 247, 8, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(labelKey(c.option)));
        // Resetting to any first means each case reshapes its own start frame, not the previous
        // case's result.
        info().setAspectRatio(AspectRatioOptions::any);
        info().monitorRecordAreaFrameUpdateClosure(c.start);
        loop.runUntilIdle();
        info().setAspectRatio(c.option);
        loop.runUntilIdle();
        expectArea(c.expected);
        EXPECT_EQ(area().aspectRatioLock, ratio(c.option));
    }
    // Freed: the area keeps its shape and the user's resizing is free again.
    info().setAspectRatio(AspectRatioOptions::wide);
    loop.runUntilIdle();
    const fnd::Rect locked = area().currentFrame.value();
    // Dragging the right edge while locked still keeps 16:9, so the height follows the width.
    dragBy(AreaHandle::right, {160, 0});
    EXPECT_NEAR(area().currentFrame.value().width() / area().currentFrame.value().height(),
                16.0 / 9.0, 1e-9);
    info().setAspectRatio(AspectRatioOptions::any);
    loop.runUntilIdle();
    EXPECT_EQ(area().aspectRatioLock, std::nullopt);
    // Freeing the lock leaves the resized frame in place; nothing returns to the frame from before
    // the drag.
    EXPECT_NE(area().currentFrame.value(), locked);
}

TEST_F(AreaSelectionTest, TypedFieldsMoveAndResizeWithinTheDisplay) {
    info().monitorRecordAreaFrameUpdateClosure({100, 100, 400, 300});
    loop.runUntilIdle();
    struct Case {
        const char* name;
        Field field;
        std::string text;
        fnd::Rect expected;
    };
    // Only the digits of a text are used ("1a2" gives 12), and a text with no digits changes
    // nothing. x is limited to 8 points before the right edge: 1440 − 8 = 1432. y 0 means the top
    // touches the display's top, so with height 300 the bottom is at 600. The width is capped at
    // the display's 1440. A new height keeps the bottom at 600.
    const std::vector<Case> cases = {
        {"digits around a letter", Field::width, "1a2", {100, 100, 12, 300}},
        {"no digit leaves it", Field::width, "abc", {100, 100, 12, 300}},
        {"x past the display stops 8 before its end", Field::x, "5000", {1432, 100, 12, 300}},
        {"y 0 puts the top at the display's top", Field::y, "0", {1432, 600, 12, 300}},
        {"width wider than the display", Field::width, "9999", {1432, 600, 1440, 300}},
        {"height", Field::height, "450", {1432, 600, 1440, 450}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        info().setValue(c.text, c.field);
        loop.runUntilIdle();
        EXPECT_EQ(info().currentFrame, c.expected) << describe(info().currentFrame);
        EXPECT_EQ(areaFrame(), c.expected);
    }
    // Y = 0 leaves the area's top on the display's top edge.
    EXPECT_EQ(areaFrame().maxY(), kPrimary.frame.maxY() + 150);
    info().setValue("5", Field::height);
    // The field shows the typed "5" until confirmSize() applies the 8-point minimum.
    EXPECT_EQ(info().text(Field::height), "5");
    info().confirmSize();
    loop.runUntilIdle();
    EXPECT_EQ(areaFrame().height(), 8);
}

TEST_F(AreaSelectionTest, ATypedSideKeepsALockedRatioAndTheTopEdge) {
    info().monitorRecordAreaFrameUpdateClosure({100, 100, 400, 300});
    loop.runUntilIdle();
    info().setAspectRatio(AspectRatioOptions::wide);
    loop.runUntilIdle();
    ASSERT_EQ(areaFrame(), (fnd::Rect{100, 137.5, 400, 225}));
    info().setValue("640", Field::width);
    loop.runUntilIdle();
    // With 16:9, width 640 gives height 360. The top edge stays at 137.5 + 225 = 362.5, so y is
    // 362.5 − 360 = 2.5.
    EXPECT_EQ(areaFrame(), (fnd::Rect{100, 2.5, 640, 360}));
    info().setValue("90", Field::height);
    loop.runUntilIdle();
    // With 16:9, height 90 gives width 160, and y is 362.5 − 90 = 272.5.
    EXPECT_EQ(areaFrame(), (fnd::Rect{100, 272.5, 160, 90}));
    EXPECT_EQ(info().text(Field::width), "160");
}

TEST_F(AreaSelectionTest, FieldsCountFromTheTopLeftOfTheAreasOwnDisplay) {
    // On the left display (negative x, another height) the fields read like on the primary.
    area().currentScreen = kLeft;
    info().monitorRecordAreaFrameUpdateClosure({-1180, 500, 400, 300});
    loop.runUntilIdle();
    // x is counted from the left display's left edge: −1180 − (−1280) = 100.
    EXPECT_EQ(info().text(Field::x), "100");
    EXPECT_EQ(info().text(Field::y), "100");  // top 800, display top 900
    info().setValue("0", Field::x);
    info().setValue("0", Field::y);
    loop.runUntilIdle();
    // x 0 and y 0 put the top-left corner at (−1280, 900), so the bottom is 900 − 300 = 600.
    EXPECT_EQ(areaFrame(), (fnd::Rect{-1280, 600, 400, 300}));
}

TEST_F(AreaSelectionTest, TheInfoPanelStandsWhereThereIsRoom) {
    struct Case {
        const char* name;
        fnd::Rect area;
        Position position;
        fnd::Rect panel;
    };
    // The panel is 246 × 236. It goes directly above the area and is centred on it: 300 − 123 =
    // 177. If there is no room above, it goes below (600 − 236 = 364). A full-height area sends it
    // to the left (600 − 246 = 354) or to the right, at the vertical centre 450 − 118 = 332. An
    // area filling the display puts it at the display's centre, x 720 − 123 = 597.
    const std::vector<Case> cases = {
        {"room above", {100, 100, 400, 300}, Position::top, {177, 400, 246, 236}},
        {"at the top, room below", {100, 600, 400, 300}, Position::bottom, {177, 364, 246, 236}},
        {"full height, room left", {600, 0, 400, 900}, Position::left, {354, 332, 246, 236}},
        {"full height at the left, room right",
         {0, 0, 400, 900},
         Position::right,
         {400, 332, 246, 236}},
        {"the whole display", {0, 0, 1440, 900}, Position::center, {597, 332, 246, 236}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        info().monitorRecordAreaFrameUpdateClosure(c.area);
        loop.runUntilIdle();
        EXPECT_EQ(info().position, c.position);
        EXPECT_EQ(coordinator->window(Window::areaInfo)->frame(), c.panel);
    }
    // Wholly off its display: the panel stays.
    const fnd::Rect before = coordinator->window(Window::areaInfo)->frame();
    info().updateFrame({5000, 5000, 100, 100});
    loop.runUntilIdle();
    EXPECT_EQ(coordinator->window(Window::areaInfo)->frame(), before);
}

TEST_F(AreaSelectionTest, SavedDimensionsArePersistedNewestFirstAndApplyTheirSizeOnly) {
    info().monitorRecordAreaFrameUpdateClosure({100, 100, 400, 300});
    loop.runUntilIdle();
    // Saving the same dimensions twice keeps both entries; duplicates are not merged.
    info().saveCurrentDimensions();
    info().saveCurrentDimensions();
    info().monitorRecordAreaFrameUpdateClosure({200, 200, 640, 480});
    loop.runUntilIdle();
    info().saveCurrentDimensions();
    const std::vector<fnd::Rect> stored = {
        {200, 200, 640, 480}, {100, 100, 400, 300}, {100, 100, 400, 300}};
    EXPECT_EQ(settings->savedDimensions(), stored);
    EXPECT_EQ(info().savedDimensions.value(), stored);

    // A new panel model (the next run) lists them from the settings.
    auto reopened = RecordAreaFrameInfoViewModel::make(
        {}, settings, coordinator->recordAreaViewModel(), loop, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(reopened->savedDimensions.value(), stored);

    // Choosing one keeps the centre (520, 440) and takes its size.
    info().applyDimensions(stored[1]);
    loop.runUntilIdle();
    expectArea({320, 290, 400, 300});
    info().removeDimensions(0);
    // Index 0 removes the newest entry. An index past the end leaves the list unchanged.
    info().removeDimensions(7);  // no such entry
    EXPECT_EQ(settings->savedDimensions(), (std::vector<fnd::Rect>{stored[1], stored[2]}));
}

TEST_F(AreaSelectionTest, StartHandsTheAreaOnItsDisplayToTheCoordinator) {
    info().monitorRecordAreaFrameUpdateClosure({100, 100, 400, 300});
    loop.runUntilIdle();
    info().start();
    loop.runUntilIdle();
    const RecordTarget chosen = coordinator->recordingFrameInfo();
    // The target must be a RecordFrameInfo that carries the area's frame and its display.
    ASSERT_TRUE(dynamic_cast<RecordFrameInfo*>(chosen.get()));
    EXPECT_EQ(chosen->frame, (fnd::Rect{100, 100, 400, 300}));
    EXPECT_EQ(chosen->screen, kPrimary);
    EXPECT_FALSE(isVisible(Window::areaFrame));
}

TEST_F(AreaSelectionTest, HoverFollowsThePointerAndAClickInsideConfirmsItLater) {
    info().monitorRecordAreaFrameUpdateClosure({100, 100, 400, 300});
    loop.runUntilIdle();
    std::vector<bool> sent;
    auto observer = area().isHoveredPublisher.sink([&](bool hovered) { sent.push_back(hovered); });
    move({200, 200});
    move({250, 250});
    move({900, 800});
    click({200, 200});
    // Only changes are sent. The second move inside sends nothing, and the click inside is not
    // reported at once.
    EXPECT_EQ(sent, (std::vector<bool>{true, false}));
    loop.advance(0.02);
    // Advancing the loop 0.02 seconds lets the click's confirmation arrive.
    EXPECT_EQ(sent, (std::vector<bool>{true, false, true}));
    click({900, 800});
    loop.advance(0.02);
    EXPECT_EQ(sent, (std::vector<bool>{true, false, true, false}));
}

}  // namespace
}  // namespace mw::test
