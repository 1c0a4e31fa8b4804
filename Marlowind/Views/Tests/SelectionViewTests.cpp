/*
 * Drives the selection views end to end on a shared X desktop. A child test client maps coloured
 * windows, xdotool moves and clicks the real pointer, and the root window's pixels are read back
 * over xcb to check what actually reaches the screen. Each test builds a MainCoordinator with fake
 * services but with X11 window discovery and an X11 pointer source, then opens record selection.
 * Tests assert on view widgets found by accessible name, on the coordinator's models and on screen
 * colours. Every check that depends on the window manager or the X server is polled through
 * waitFor rather than read once.
 */
#include "Marlowind/App/Coordinator/MainCoordinator.h"
#include "Marlowind/App/Tests/Fakes/FakeAppSettings.h"
#include "Marlowind/App/Tests/Fakes/FakeServices.h"
#include "Marlowind/App/Windowing/platform/qt/QtPlatformWindow.h"
#include "Marlowind/App/Windowing/platform/qt/Tests/QtTestDesktop.h"
#include "Marlowind/Selection/RecordFrameWindowInfo.h"
#include "Marlowind/Selection/platform/x11/X11DesktopWindows.h"
#include "Marlowind/Selection/platform/x11/X11PointerEventSource.h"
#include "Marlowind/Views/FrameInfoOverlay/RecordFrameInfoOverlayView.h"
#include "Marlowind/Views/RecordSelection/RecordSelectionView.h"
#include "Marlowind/Views/SelectionViews.h"
#include "RadidudaRozCaptureLib/Platform/x11/XcbConnection.h"
#include "Tests/Support/ChildProcess.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>

#include <chrono>
#include <sstream>

namespace mw {
namespace {

using Window = UIConstants::Window;

// The shared desktop's primary display starts 640 root pixels from the left (the "left"
// monitor lies before it); global points count from the primary display's bottom-left corner
// and the root is 720 pixels high.
constexpr int kPrimaryRootX = 640;
constexpr int kRootHeight = 720;
// rootX and rootY turn global points into root pixels: global (100, 500) becomes root (740, 220),
// with the y flip using the 720-pixel root height.
int rootX(double globalX) {
    return static_cast<int>(globalX) + kPrimaryRootX;
}
int rootY(double globalY) {
    return kRootHeight - static_cast<int>(globalY);
}

// A root pixel's colour; −1 in every channel marks a failed read.
struct Pixel {
    int red = 0;
    int green = 0;
    int blue = 0;
};

// The test client's windows on the shared desktop, with their client ids.
struct TestClient {
    // Starts the client with one --window argument per spec, then reads one hexadecimal window id
    // per output line until "ready". Each line may take up to 20 seconds, and an empty read before
    // "ready" throws.
    TestClient(const std::string& display, const std::vector<std::string>& specs) {
        testsupport::ChildProcess::Options options;
        options.arguments = {RRC_X11_TEST_CLIENT};
        for (const std::string& spec : specs) {
            options.arguments.push_back("--window");
            options.arguments.push_back(spec);
        }
        options.environment = {{"DISPLAY", display}};
        options.pipeStdin = true;
        process = std::make_unique<testsupport::ChildProcess>(options);
        while (const auto line = process->readStdoutLine(std::chrono::seconds(20))) {
            if (*line == "ready") {
                return;
            }
            // std::stoul with base 16 parses the id, so "1a00003" gives 0x1a00003.
            ids.push_back(static_cast<std::uint32_t>(std::stoul(*line, nullptr, 16)));
        }
        throw std::runtime_error("the test client did not show its windows");
    }
    std::unique_ptr<testsupport::ChildProcess> process;
    std::vector<std::uint32_t> ids;
};

class SelectionViewTest : public ::testing::Test {
protected:
    // The desktop is shared across tests, while the views and a fresh coordinator are set up for
    // each test.
    SelectionViewTest() : desktop(testing::QtTestDesktop::shared()) {
        registerSelectionViews(desktop.views());
        settings->setCountdown(0);
        // The capture device and audio managers are handed over through callbacks that return this
        // fixture's fakes, so the tests can drive audioManager directly.
        coordinator = MainCoordinator::make(
            MainCoordinatorEnvironment{desktop.mainLoop(), desktop.windowSystem(), application,
                                       [this] { return captureDeviceManager; },
                                       [this] { return audioManager; }},
            permissions, settings, authorization, updater, log);
        desktopWindows =
            std::make_shared<X11DesktopWindows>(desktop.displayName(), desktop.mainLoop());
        // Real X11 discovery and pointer events are used, so hovering with xdotool reaches the
        // coordinator.
        coordinator->useDesktopDiscovery(
            desktopWindows,
            std::make_shared<X11PointerEventSource>(desktop.displayName(), desktop.mainLoop(),
                                                    fnd::MonotonicHostClock::shared()));
        coordinator->setUp(std::make_shared<StatusBarIconUpdater>(desktop.mainLoop()), [](int) {});
        coordinator->showRecordSelection(true, false);
    }
    ~SelectionViewTest() override {
        // Ends selection and any recording before the coordinator is destroyed.
        coordinator->closeRecordSelection();
        coordinator->cancelRecording();
        desktop.waitFor([] { return true; });
    }

    // The static_cast assumes that every window of this desktop is a QtPlatformWindow.
    QtPlatformWindow& platform(Window identifier) {
        return static_cast<QtPlatformWindow&>(coordinator->window(identifier)->platformWindow());
    }
    RecordSelectionView& toolbar() {
        return *dynamic_cast<RecordSelectionView*>(
            platform(Window::recordSelection).contentWidget());
    }
    template <class T>
    T* named(QWidget& root, const QString& accessibleName) {
        // Returns the first descendant of type T with the given accessible name, or nullptr when
        // none has it.
        for (T* child : root.findChildren<T*>()) {
            if (child->accessibleName() == accessibleName) {
                return child;
            }
        }
        return nullptr;
    }
    std::string xdotool(std::vector<std::string> arguments) {
        // Puts the command name in front of the arguments; the desktop runs the command and its
        // result is returned.
        arguments.insert(arguments.begin(), "xdotool");
        return desktop.run(arguments);
    }
    // Points at the widget until it sees the pointer (a window just shown may still be on
    // its way to its place), then clicks.
    void clickOn(QWidget& widget) {
        // The centre is recomputed on every poll, so a window that is still moving is followed
        // until underMouse turns true.
        const bool arrived = waitFor([&] {
            const QPoint centre = widget.mapToGlobal(widget.rect().center());
            xdotool({"mousemove", std::to_string(centre.x()), std::to_string(centre.y())});
            return widget.underMouse();
        });
        ASSERT_TRUE(arrived) << "the pointer never reached "
                             << widget.accessibleName().toStdString();
        xdotool({"click", "1"});
    }
    // Root pixels, y down; a small relative move after the warp makes real motion.
    void pointAt(int x, int y) {
        // Warping to two pixels up and left, then moving by (2, 2), ends on (x, y) with a motion
        // event: pointAt(100, 50) first warps to (98, 48).
        xdotool({"mousemove", std::to_string(x - 2), std::to_string(y - 2)});
        xdotool({"mousemove_relative", "--", "2", "2"});
    }
    Pixel pixelAt(int x, int y) {
        rrc::XcbConnection connection(desktop.displayName());
        xcb_connection_t* c = connection.get();
        // Reads a 1 × 1 Z-pixmap image of the root with every plane selected (~0u).
        const rrc::XcbReply<xcb_get_image_reply_t> image(xcb_get_image_reply(
            c,
            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, connection.root(),
                          static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), 1, 1, ~0u),
            nullptr));
        if (!image) {
            return {-1, -1, -1};
        }
        const std::uint8_t* bgra = xcb_get_image_data(image.get());
        // The bytes are read in the order blue, green, red.
        return {bgra[2], bgra[1], bgra[0]};
    }
    bool waitFor(const std::function<bool()>& condition) { return desktop.waitFor(condition); }
    // The window's size with the window manager's frame, as the X server answers:
    // the client's geometry and the frame extents the window manager set.
    std::pair<int, int> frameSizeOnServer(std::uint32_t client) {
        rrc::XcbConnection connection(desktop.displayName());
        xcb_connection_t* c = connection.get();
        const rrc::XcbReply<xcb_get_geometry_reply_t> geometry(
            xcb_get_geometry_reply(c, xcb_get_geometry(c, client), nullptr));
        // Reads four cardinals from _NET_FRAME_EXTENTS: left, right, top and bottom, as the EWMH
        // standard orders them.
        const rrc::XcbReply<xcb_get_property_reply_t> extents(xcb_get_property_reply(
            c,
            xcb_get_property(c, 0, client, connection.atom("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL,
                             0, 4),
            nullptr));
        if (!geometry) {
            return {-1, -1};
        }
        int width = geometry->width;
        int height = geometry->height;
        // Extents are added only from a full 16-byte answer; without one, the client's own size is
        // returned. A 636 × 452 client with extents 2, 2, 26, 2 gives 640 × 480.
        if (extents && xcb_get_property_value_length(extents.get()) == 16) {
            const auto* v =
                static_cast<const std::uint32_t*>(xcb_get_property_value(extents.get()));
            width += static_cast<int>(v[0] + v[1]);
            height += static_cast<int>(v[2] + v[3]);
        }
        return {width, height};
    }

    testing::QtTestDesktop& desktop;
    // Members are initialised in declaration order after desktop, so application can use the
    // desktop's window system.
    Application application{desktop.windowSystem()};
    std::shared_ptr<test::FakePermissionsManager> permissions =
        std::make_shared<test::FakePermissionsManager>();
    std::shared_ptr<test::FakeAppSettings> settings = std::make_shared<test::FakeAppSettings>();
    std::shared_ptr<test::FakeAuthorizationService> authorization =
        std::make_shared<test::FakeAuthorizationService>();
    std::shared_ptr<test::FakeSoftwareUpdater> updater =
        std::make_shared<test::FakeSoftwareUpdater>();
    std::shared_ptr<test::FakeAudioManager> audioManager =
        std::make_shared<test::FakeAudioManager>();
    std::shared_ptr<test::FakeCaptureDeviceManager> captureDeviceManager =
        std::make_shared<test::FakeCaptureDeviceManager>();
    std::shared_ptr<test::RecordingLog> log = std::make_shared<test::RecordingLog>();
    std::shared_ptr<X11DesktopWindows> desktopWindows;
    std::shared_ptr<MainCoordinator> coordinator;
};

// Colours are compared as text so that a failure message prints both sides.
std::string describe(const Pixel& p) {
    std::ostringstream text;
    text << "(" << p.red << ", " << p.green << ", " << p.blue << ")";
    return text.str();
}

TEST_F(SelectionViewTest, HoveringAWindowHighlightsItAndConfirmingDimsTheRest) {
    // A single red client window; that red is checked later inside the frame and through the hole.
    TestClient client(desktop.displayName(), {"700,200,320,240,ff0000,class=Painter,title=canvas"});
    ASSERT_TRUE(waitFor([&] { return platform(Window::recordSelection).isVisible(); }));
    QAbstractButton* windowButton = named<QAbstractButton>(toolbar(), "Record window");
    ASSERT_NE(windowButton, nullptr);
    EXPECT_FALSE(windowButton->toolTip().isEmpty());

    // A real click selects window mode, and both the model's pressed state and the button's
    // checked state must follow.
    clickOn(*windowButton);
    ASSERT_TRUE(waitFor(
        [&] { return coordinator->recordSelectionViewModel()->isWindowButtonPressed.value(); }));
    EXPECT_TRUE(windowButton->isChecked());
    // The client's frame as the window manager placed it.
    std::optional<fnd::Rect> frame;
    // The frame may not be known until the window manager has placed the client, so it is polled.
    ASSERT_TRUE(waitFor([&] {
        frame = desktopWindows->windowFrame(client.ids[0]);
        return frame.has_value();
    }));
    // The frame is in global points; left and top give its top-left corner in root pixels, and the
    // pointer goes 40 right and 60 down inside it.
    const int left = rootX(frame->minX());
    const int top = rootY(frame->maxY());
    pointAt(left + 40, top + 60);

    // The overlay lies exactly on the frame with the application's name and size.
    ASSERT_TRUE(waitFor([&] {
        // Waits until the overlay is visible and the hovered target is this client's window.
        auto target = coordinator->recordFrameInfoViewOverlayModel()->info.value();
        return platform(Window::overlay).isVisible() && target && target->window &&
               target->window->windowID == client.ids[0];
    }));
    EXPECT_EQ(platform(Window::overlay).frame(), *frame);
    auto& overlay = *platform(Window::overlay).contentWidget();
    QLabel* size = named<QLabel>(overlay, "Target size");
    ASSERT_NE(size, nullptr);
    // The size label reads width × height in whole numbers, for example 320 × 240.
    EXPECT_EQ(size->text().toStdString(), std::to_string(static_cast<int>(frame->width())) + " × " +
                                              std::to_string(static_cast<int>(frame->height())));
    EXPECT_EQ(named<QLabel>(overlay, "Target name")->text().toStdString(), "Painter");
    // On screen: the highlight runs along the frame's left edge in the desktop's highlight
    // colour; the window shows through beside it.
    const QColor highlight = overlay.palette().color(QPalette::Highlight);
    const Pixel expectedBorder{highlight.red(), highlight.green(), highlight.blue()};
    Pixel border;
    EXPECT_TRUE(waitFor([&] {
        // Samples one pixel in from the frame's left edge, at the pointer's height.
        border = pixelAt(left + 1, top + 60);
        return describe(border) == describe(expectedBorder);
    })) << "border "
        << describe(border) << ", expected " << describe(expectedBorder);
    // Samples 20 pixels right of the left edge and 20 above the bottom edge, inside the window and
    // clear of the highlight.
    const Pixel inside = pixelAt(left + 20, rootY(frame->minY()) - 20);
    EXPECT_EQ(describe(inside), describe(Pixel{255, 0, 0}));

    // Confirm with the record button: the target reaches the coordinator and the rest of the
    // desktop is dimmed around a clear hole.
    QAbstractButton* record = named<QAbstractButton>(overlay, "Start recording");
    ASSERT_NE(record, nullptr);
    // A real click on the shaped overlay's button.
    const Pixel desktopBefore = pixelAt(20, 20);
    clickOn(*record);
    // Polled, since the click reaches the coordinator through the X server and Qt's event loop.
    ASSERT_TRUE(waitFor([&] { return coordinator->recordingFrameInfo() != nullptr; }));
    const RecordTarget chosen = coordinator->recordingFrameInfo();
    // The chosen target must be a window target with the hovered client's id and frame.
    ASSERT_TRUE(dynamic_cast<RecordFrameWindowInfo*>(chosen.get()));
    EXPECT_EQ(chosen->window->windowID, client.ids[0]);
    EXPECT_EQ(chosen->frame, *frame);
    // The frame's centre in root pixels, which lies inside the hole once dimming starts.
    const int midX = rootX(frame->midX());
    const int midY = rootY(frame->midY());
    // Without a compositor the dimming is opaque: the desktop elsewhere changes colour.
    Pixel outside;
    EXPECT_TRUE(waitFor([&] {
        outside = pixelAt(20, 20);
        return describe(outside) != describe(desktopBefore);
    })) << "outside "
        << describe(outside);
    // The highlight closes as the dimming comes: the window's middle shows through the hole.
    EXPECT_TRUE(waitFor([&] {
        return describe(pixelAt(midX, midY)) == describe(Pixel{255, 0, 0});
    })) << describe(pixelAt(midX, midY));

    // Cancelling clears the dimming.
    coordinator->cancelRecording();
    EXPECT_TRUE(waitFor([&] { return describe(pixelAt(20, 20)) == describe(desktopBefore); }));
}

TEST_F(SelectionViewTest, EscapeEndsTheModeAndClosesTheHighlight) {
    // A green client gives the overlay a window to show over once window mode is on.
    TestClient client(desktop.displayName(), {"700,200,320,240,00ff00,class=Other"});
    ASSERT_TRUE(waitFor([&] { return platform(Window::recordSelection).isVisible(); }));
    QAbstractButton* windowButton = named<QAbstractButton>(toolbar(), "Record window");
    clickOn(*windowButton);
    ASSERT_TRUE(waitFor([&] { return platform(Window::overlay).isVisible(); }));
    // Escape typed into the toolbar.
    const auto toolbarId = platform(Window::recordSelection).widget().winId();
    // Sends Escape to the toolbar's own X window by its id, rather than to whichever window has
    // focus.
    xdotool({"key", "--window", std::to_string(toolbarId), "Escape"});
    EXPECT_TRUE(waitFor([&] {
        return !coordinator->recordSelectionViewModel()->isWindowButtonPressed.value() &&
               !platform(Window::overlay).isVisible();
    }));
    // Escape ends window mode only; the toolbar itself stays shown.
    EXPECT_TRUE(platform(Window::recordSelection).isVisible());
}

// Formats a rectangle as "x,y wxh" for failure messages, for example "0,0 640x480".
std::string describe(const fnd::Rect& r) {
    std::ostringstream text;
    text << r.minX() << "," << r.minY() << " " << r.width() << "x" << r.height();
    return text.str();
}

TEST_F(SelectionViewTest, APresetResizesARealWindowAndAFixedOneSaysItKeepsItsSize) {
    // Two clients: one that can be resized, and one whose spec includes fixed, which the resize
    // must leave alone.
    TestClient client(desktop.displayName(), {"40,40,300,200,00ffff,class=Sizer",
                                              "700,300,200,150,ff00ff,class=Fixed,fixed"});
    ASSERT_TRUE(waitFor([&] { return platform(Window::recordSelection).isVisible(); }));
    clickOn(*named<QAbstractButton>(toolbar(), "Record window"));
    ASSERT_TRUE(waitFor(
        [&] { return coordinator->recordSelectionViewModel()->isWindowButtonPressed.value(); }));
    // Points 30 right of and 40 below the frame's top-left corner, then waits for the overlay to
    // target that id.
    auto hover = [&](std::uint32_t id) {
        std::optional<fnd::Rect> frame;
        EXPECT_TRUE(waitFor([&] {
            frame = desktopWindows->windowFrame(id);
            return frame.has_value();
        }));
        pointAt(rootX(frame->minX()) + 30, rootY(frame->maxY()) + 40);
        EXPECT_TRUE(waitFor([&] {
            auto target = coordinator->recordFrameInfoViewOverlayModel()->info.value();
            return platform(Window::overlay).isVisible() && target && target->window &&
                   target->window->windowID == id;
        }));
    };
    auto& overlay =
        *dynamic_cast<RecordFrameInfoOverlayView*>(platform(Window::overlay).contentWidget());
    // Finds the group's submenu and then the row by their texts. An ASSERT or FAIL inside only
    // leaves this lambda, not the test.
    auto choose = [&](const QString& group, const QString& size) {
        // The menu as the resize button fills it; its rows are triggered through Qt.
        emit overlay.resizeMenu()->aboutToShow();
        for (QAction* action : overlay.resizeMenu()->actions()) {
            if (action->menu() && action->text() == group) {
                for (QAction* row : action->menu()->actions()) {
                    if (row->text() == size) {
                        ASSERT_TRUE(row->isEnabled()) << size.toStdString();
                        row->trigger();
                        return;
                    }
                }
            }
        }
        FAIL() << "no row " << size.toStdString();
    };

    hover(client.ids[0]);
    EXPECT_TRUE(named<QAbstractButton>(overlay, "Resize")->isVisible());
    // A preset that does not fit the 640 × 720 display is offered but disabled.
    emit overlay.resizeMenu()->aboutToShow();
    EXPECT_FALSE(overlay.resizeMenu()->actions()[0]->isEnabled());  // 1280 × 720
    choose("4:3", "640 × 480");
    // The X server's frame of the window (the window manager's decoration
    // included).
    EXPECT_TRUE(waitFor([&] {
        // The server's size including decorations must be 640 × 480, so the preset sizes the whole
        // frame, not the client area.
        return frameSizeOnServer(client.ids[0]) == std::pair<int, int>{640, 480};
    }));
    // The overlay and its size label must follow the new frame.
    EXPECT_TRUE(waitFor([&] {
        return platform(Window::overlay).frame().size == fnd::Size{640, 480} &&
               named<QLabel>(overlay, "Target size")->text() == "640 × 480";
    })) << describe(platform(Window::overlay).frame());

    hover(client.ids[1]);
    // Kept to prove that the fixed window's size does not change.
    const auto fixedBefore = desktopWindows->windowFrame(client.ids[1]);
    choose("4:3", "640 × 480");
    QLabel* status = named<QLabel>(overlay, "Resize status");
    // A fixed window gets a visible status that names the requested size instead of being resized.
    EXPECT_TRUE(
        waitFor([&] { return status->isVisible() && status->text().contains("640 × 480"); }));
    EXPECT_EQ(desktopWindows->windowFrame(client.ids[1])->size, fixedBefore->size);
    EXPECT_EQ(platform(Window::overlay).frame().size, fixedBefore->size);
}

TEST_F(SelectionViewTest, MenusListDisplaysWindowsAndMicrophonesWithTheLevel) {
    TestClient client(desktop.displayName(), {"700,200,320,240,0000ff,class=Lister,title=list me"});
    ASSERT_TRUE(waitFor([&] { return platform(Window::recordSelection).isVisible(); }));
    RecordSelectionView& view = toolbar();

    // The menus are filled on aboutToShow, so it is emitted before the actions are read.
    emit view.displayMenu()->aboutToShow();
    std::vector<std::string> displays;
    for (QAction* action : view.displayMenu()->actions()) {
        displays.push_back(action->text().toStdString());
    }
    // Lists both displays of the shared desktop, each named with its 640 × 720 size.
    EXPECT_EQ(displays, (std::vector<std::string>{"left (640 × 720)", "right (640 × 720)"}));

    // Polled, since the window list may not yet hold the client; the entry reads class — title
    // (width × height).
    EXPECT_TRUE(waitFor([&] {
        emit view.windowMenu()->aboutToShow();
        for (QAction* action : view.windowMenu()->actions()) {
            if (action->text().toStdString() ==
                "Lister — list me (" +
                    std::to_string(
                        static_cast<int>(desktopWindows->windowFrame(client.ids[0])->width())) +
                    " × " +
                    std::to_string(
                        static_cast<int>(desktopWindows->windowFrame(client.ids[0])->height())) +
                    ")") {
                return true;
            }
        }
        return false;
    }));

    // Sends one fake microphone through the audio manager's publisher; the model must list it
    // before the menu is read.
    audioManager->inputDevicesPublisher().send({AudioSourceDevice("mic-1", "USB Microphone")});
    ASSERT_TRUE(waitFor([&] {
        return coordinator->recordSelectionViewModel()->audioInputSources.value().size() == 1;
    }));
    emit view.microphoneMenu()->aboutToShow();
    std::vector<std::string> entries;
    for (QAction* action : view.microphoneMenu()->actions()) {
        if (!action->isSeparator()) {
            entries.push_back(action->text().toStdString());
        }
    }
    // Separators are skipped, so the device comes first and the option not to record follows it.
    ASSERT_GE(entries.size(), 2u);
    EXPECT_EQ(entries[0], "USB Microphone");
    EXPECT_EQ(entries[1], "Don't record microphone");
    // Picking the device shows the level bar. The checks right after each send rely on the level
    // updating synchronously.
    view.microphoneMenu()->actions()[0]->trigger();
    QProgressBar* level = named<QProgressBar>(view, "Microphone level");
    ASSERT_NE(level, nullptr);
    EXPECT_TRUE(level->isVisible());
    audioManager->powerLevelsPublisher().send(-20);
    // A power level of −20 maps to 30 on the bar, and −50 maps to 0.
    EXPECT_EQ(level->value(), 30);
    audioManager->powerLevelsPublisher().send(-50);
    EXPECT_EQ(level->value(), 0);
}

}  // namespace
}  // namespace mw
