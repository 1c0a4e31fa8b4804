/*
 * Bridges Qt's screens, application state and windows to the WindowSystem interface, and reaches
 * X11 through X11Desktop for stacking, the compositor and other applications. Qt signals are kept
 * in connections_ and turned into main-loop tasks. Each task holds a weak copy of alive_, so none
 * of them acts after destruction. Every window made here is listed in windows_ until forget
 * removes it, and stacking, activation and hiding walk that list in creation order. screenFrom
 * hands out screen ids lazily and keeps them in screenIds_, so a QScreen name keeps its id.
 */
#include "Marlowind/App/Windowing/platform/qt/QtWindowSystem.h"

#include "Marlowind/App/Windowing/platform/qt/QtPlatformWindow.h"

#include <QApplication>
#include <QCursor>
#include <QScreen>
#include <QWidget>

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>

namespace mw {

namespace {

// The short name of a process, as /proc knows it; empty when it is gone.
std::string processName(pid_t pid) {
    // The comm file holds one line, and getline drops its trailing newline.
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

}  // namespace

QtWindowSystem::QtWindowSystem(fnd::MainLoop& mainLoop, const QtViewRegistry& views)
    : mainLoop_(mainLoop),
      views_(views),
      x11_(X11Desktop::fromQt()),
      alive_(std::make_shared<bool>(true)) {
    // The signals are connected before the existing screens are watched. A screen added later is
    // watched from its screenAdded handler.
    auto* app = qGuiApp;
    connections_.push_back(QObject::connect(app, &QGuiApplication::screenAdded, [this](QScreen* s) {
        watchScreen(s);
        postScreenChange();
    }));
    connections_.push_back(QObject::connect(app, &QGuiApplication::screenRemoved,
                                            [this](QScreen*) { postScreenChange(); }));
    connections_.push_back(QObject::connect(app, &QGuiApplication::primaryScreenChanged,
                                            [this](QScreen*) { postScreenChange(); }));
    // Any state other than active is reported as didResignActive, so a change between two inactive
    // states posts it again.
    connections_.push_back(QObject::connect(
        app, &QGuiApplication::applicationStateChanged, [this](Qt::ApplicationState state) {
            post(state == Qt::ApplicationActive ? ApplicationNotification::didBecomeActive
                                                : ApplicationNotification::didResignActive);
        }));
    for (QScreen* screen : QGuiApplication::screens()) {
        watchScreen(screen);
    }
}

QtWindowSystem::~QtWindowSystem() {
    *alive_ = false;
    // Disconnecting stops Qt from calling the lambdas, which capture this, once the object is
    // gone. Tasks already queued see their weak pointer expire when alive_ is destroyed with the
    // object.
    for (const auto& connection : connections_) {
        QObject::disconnect(connection);
    }
}

void QtWindowSystem::watchScreen(QScreen* screen) {
    // A change to either a screen's full geometry or its available geometry goes through the
    // coalescing postScreenChange.
    connections_.push_back(
        QObject::connect(screen, &QScreen::geometryChanged, [this] { postScreenChange(); }));
    connections_.push_back(QObject::connect(screen, &QScreen::availableGeometryChanged,
                                            [this] { postScreenChange(); }));
}

// A burst of Qt's signals (a monitor added changes several screens) is one change.
void QtWindowSystem::postScreenChange() {
    if (screenChangePending_) {
        return;
    }
    screenChangePending_ = true;
    std::weak_ptr<bool> alive = alive_;
    // The weak copy lets the task tell whether the system still exists, and this is used only when
    // it does.
    mainLoop_.async([this, alive] {
        if (alive.expired()) {
            return;
        }
        // The flag is cleared before sending, so a signal raised while subscribers handle the
        // change posts a new task instead of being dropped.
        screenChangePending_ = false;
        screenParameters_.send(ScreenParametersChange{});
    });
}

void QtWindowSystem::post(ApplicationNotification notification) {
    std::weak_ptr<bool> alive = alive_;
    mainLoop_.async([this, alive, notification] {
        if (!alive.expired()) {
            applicationNotifications_.send(notification);
        }
    });
}

// MARK: - Displays

QtCoordinates QtWindowSystem::coordinates() const {
    const QScreen* primary = QGuiApplication::primaryScreen();
    // Without a primary screen, the conversion uses an empty rectangle.
    return QtCoordinates(primary != nullptr ? primary->geometry() : QRect());
}

Screen QtWindowSystem::screenFrom(const QScreen& qtScreen) const {
    const QtCoordinates convert = coordinates();
    Screen screen;
    // try_emplace inserts only a name not seen before. The new id is the map size after insertion,
    // so the first name gets 1 and the second gets 2, and a name seen again keeps its id.
    auto [entry, added] = screenIds_.try_emplace(qtScreen.name(), 0);
    if (added) {
        entry->second = static_cast<ScreenId>(screenIds_.size());
    }
    screen.id = entry->second;
    screen.frame = convert.toGlobal(qtScreen.geometry());
    screen.visibleFrame = convert.toGlobal(qtScreen.availableGeometry());
    screen.backingScaleFactor = qtScreen.devicePixelRatio();
    screen.localizedName = qtScreen.name().toStdString();
    return screen;
}

std::vector<Screen> QtWindowSystem::screens() const {
    std::vector<Screen> result;
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (primary == nullptr) {
        return result;
    }
    // The primary goes first and the others follow in Qt's order. The result is empty only when Qt
    // reports no primary.
    result.push_back(screenFrom(*primary));
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (screen != primary) {
            result.push_back(screenFrom(*screen));
        }
    }
    return result;
}

std::optional<Screen> QtWindowSystem::mainScreen() const {
    // A key window's own screen wins. A key window without a screen falls through to the next
    // window, and the primary is the last resort.
    for (const QtPlatformWindow* window : windows_) {
        if (window->isKeyWindow()) {
            if (auto screen = window->screen()) {
                return screen;
            }
        }
    }
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (primary == nullptr) {
        return std::nullopt;
    }
    return screenFrom(*primary);
}

std::optional<Screen> QtWindowSystem::screenFor(const fnd::Rect& frame) const {
    return Screen::holding(screens(), frame);
}

fnd::Point QtWindowSystem::mouseLocation() const {
    return coordinates().toGlobal(QPointF(QCursor::pos()));
}

bool QtWindowSystem::hasCompositor() {
    if (!compositor_) {
        // The answer is asked for once and cached. Without an X11 connection it is false.
        compositor_ = x11_ && x11_->hasCompositor();
    }
    return *compositor_;
}

// MARK: - Windows

std::unique_ptr<PlatformWindow> QtWindowSystem::makeWindow(const PlatformWindowStyle& style) {
    auto window = std::make_unique<QtPlatformWindow>(*this, style);
    // Only a raw pointer is kept. The caller owns the window, and the entry stays until forget
    // removes it.
    windows_.push_back(window.get());
    return window;
}

std::vector<PlatformWindow*> QtWindowSystem::windows() const {
    return std::vector<PlatformWindow*>(windows_.begin(), windows_.end());
}

void QtWindowSystem::forget(QtPlatformWindow& window) {
    // Removing the window from hiddenByHide_ as well keeps unhideWithoutActivation from showing it
    // after it is gone.
    windows_.erase(std::remove(windows_.begin(), windows_.end(), &window), windows_.end());
    hiddenByHide_.erase(std::remove(hiddenByHide_.begin(), hiddenByHide_.end(), &window),
                        hiddenByHide_.end());
}

void QtWindowSystem::windowRaised(QtPlatformWindow& window) {
    // Raise every visible window of a higher level again, lowest level first, so that the
    // levels keep their order whatever was ordered front last.
    std::vector<QtPlatformWindow*> higher;
    for (QtPlatformWindow* other : windows_) {
        if (other != &window && other->isVisible() && other->level() > window.level()) {
            higher.push_back(other);
        }
    }
    // stable_sort keeps creation order among windows of the same level. Example: with visible
    // windows at levels 2 and 1 above a raised level-0 window, level 1 is raised first and level 2
    // after it, so level 2 ends on top.
    std::stable_sort(higher.begin(), higher.end(),
                     [](const auto* a, const auto* b) { return a->level() < b->level(); });
    for (QtPlatformWindow* other : higher) {
        other->widget().raise();
    }
    restackUnmanaged();
    // The window manager frames and restacks newly shown windows when it gets to them, which
    // may put a frame back under an unmanaged window: look again a little later.
    std::weak_ptr<bool> alive = alive_;
    // Two later passes, at 0.1 s and 0.5 s, redo only the unmanaged stacking. Each pass is skipped
    // if the system is gone.
    for (const double delaySeconds : {0.1, 0.5}) {
        mainLoop_.asyncAfter(delaySeconds, [this, alive] {
            if (!alive.expired()) {
                restackUnmanaged();
            }
        });
    }
}

void QtWindowSystem::restackUnmanaged() {
    // Without an X11 connection, unmanaged windows stay where Qt put them.
    if (!x11_) {
        return;
    }
    // Each unmanaged window goes directly below the frame of the lowest visible window of a
    // higher level, or on top when there is none.
    for (QtPlatformWindow* window : windows_) {
        if (!window->isUnmanaged() || !window->isVisible()) {
            continue;
        }
        const QtPlatformWindow* lowestHigher = nullptr;
        // Example: for an unmanaged window at level 1, with visible windows at levels 3 and 2, the
        // level-2 window is chosen as the sibling.
        for (const QtPlatformWindow* other : windows_) {
            if (other->isVisible() && other->level() > window->level() &&
                (lowestHigher == nullptr || other->level() < lowestHigher->level())) {
                lowestHigher = other;
            }
        }
        std::optional<xcb_window_t> sibling;
        if (lowestHigher != nullptr) {
            sibling = x11_->topLevelOf(static_cast<xcb_window_t>(lowestHigher->widget().winId()));
        }
        x11_->stackUnmanagedBelow(static_cast<xcb_window_t>(window->widget().winId()), sibling);
    }
}

// MARK: - The application

bool QtWindowSystem::isActive() const {
    return QGuiApplication::applicationState() == Qt::ApplicationActive;
}

void QtWindowSystem::activate(bool ignoringOtherApps) {
    (void)ignoringOtherApps;  // a request from the application itself; X11 has one kind
    // The walk starts from the most recently made window, so the newest visible titled window gets
    // the focus. Panels are skipped, and nothing happens when no such window is visible.
    for (auto it = windows_.rbegin(); it != windows_.rend(); ++it) {
        if ((*it)->isVisible() && !(*it)->style().isPanel) {
            (*it)->widget().activateWindow();
            return;
        }
    }
}

bool QtWindowSystem::setActivationPolicy(ActivationPolicy policy) {
    policy_ = policy;
    // Every window re-applies its taskbar entry, and the call always reports success.
    for (QtPlatformWindow* window : windows_) {
        window->applyTaskbarEntry();
    }
    return true;
}

void QtWindowSystem::hide() {
    // A second hide is ignored, so hiddenByHide_ keeps the windows from the first one.
    if (hidden_) {
        return;
    }
    hidden_ = true;
    hiddenByHide_.clear();
    for (QtPlatformWindow* window : windows_) {
        // Windows whose canHide is false stay up. Only the windows actually hidden are remembered
        // for unhiding.
        if (window->isVisible() && window->canHide()) {
            hiddenByHide_.push_back(window);
            window->widget().hide();
        }
    }
    // The window manager gives the focus to the window below once ours are gone.
    post(ApplicationNotification::didHide);
}

void QtWindowSystem::unhideWithoutActivation() {
    if (!hidden_) {
        return;
    }
    hidden_ = false;
    // std::exchange empties the list before the loop runs, so each window is shown once and the
    // list is empty afterwards.
    for (QtPlatformWindow* window : std::exchange(hiddenByHide_, {})) {
        window->showWithoutActivating();
    }
    post(ApplicationNotification::didUnhide);
}

// MARK: - Other applications

ProcessId QtWindowSystem::processIdentifier() const {
    return static_cast<ProcessId>(::getpid());
}

std::optional<RunningApplication> QtWindowSystem::frontmostApplication() const {
    if (!x11_) {
        return std::nullopt;
    }
    // The const_cast lets this const method use X11Desktop's queries.
    auto& x11 = const_cast<X11Desktop&>(*x11_);
    // Each step can fail. No active window, or a window without an owning process, gives nullopt.
    const auto active = x11.activeWindow();
    if (!active) {
        return std::nullopt;
    }
    const auto pid = x11.processOf(*active);
    if (!pid) {
        return std::nullopt;
    }
    // The name comes from /proc and is empty if the process has ended in the meantime.
    return RunningApplication{static_cast<ProcessId>(*pid), processName(*pid)};
}

bool QtWindowSystem::activateApplication(ProcessId processIdentifier,
                                         ApplicationActivationOptions options) {
    if (!x11_) {
        return false;
    }
    // The application's topmost managed window gets the focus; with "all windows" the
    // others are raised beneath it first.
    std::vector<xcb_window_t> owned;
    // The EWMH stacking list runs bottom to top, so owned keeps that order and its last entry is
    // the topmost window.
    for (xcb_window_t window : x11_->clientListStacking()) {
        if (x11_->processOf(window) == static_cast<pid_t>(processIdentifier)) {
            owned.push_back(window);
        }
    }
    // An application with no managed windows is not activated, and false is returned.
    if (owned.empty()) {
        return false;
    }
    if ((options.rawValue & ApplicationActivationOptions::activateAllWindows) != 0) {
        // The loop stops before the last entry. With three owned windows, the lower two are asked
        // to activate in stacking order, and then the topmost, which ends up focused above them.
        for (std::size_t i = 0; i + 1 < owned.size(); ++i) {
            x11_->requestActivation(owned[i]);
        }
    }
    x11_->requestActivation(owned.back());
    return true;
}

}  // namespace mw
