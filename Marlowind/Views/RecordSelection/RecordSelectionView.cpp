/*
 * Builds the floating record toolbar from a RecordSelectionViewModel and turns its clicks, menu
 * picks and key presses into calls on that model. The constructor adds the tool buttons in order
 * and attaches menus that are rebuilt from the model's current values each time they open. It also
 * subscribes to the model's publishers for the microphone, meter, update hint and menu requests,
 * keeping each subscription in cancellables_. The mode buttons never decide their own checked
 * state; bindModeButton ties each one to a model flag. Show and hide events report the toolbar's
 * visibility, and the first show starts the model's service observation.
 */
#include "Marlowind/Views/RecordSelection/RecordSelectionView.h"

#include "Marlowind/Views/Localizable.h"

#include <QActionGroup>
#include <QCursor>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QToolButton>
#include <QUrl>

namespace mw {
namespace {

QIcon themeIcon(const QString& name) {
    return QIcon::fromTheme(name);
}

}  // namespace

// Zero gives "No countdown" and one gives the singular. Any other number goes into the plural
// form, so 5 gives "5 seconds".
QString RecordSelectionView::countdownText(int seconds) {
    if (seconds == 0) {
        return QStringLiteral("No countdown");
    }
    return seconds == 1 ? QStringLiteral("1 second") : QStringLiteral("%1 seconds").arg(seconds);
}

RecordSelectionView::RecordSelectionView(std::shared_ptr<RecordSelectionViewModel> viewModel)
    : viewModel_(std::move(viewModel)) {
    setWindowTitle("Record");
    setAccessibleName("Record selection");
    // The layout is created first because addButton appends every button to layout(). The order of
    // the addButton calls is the left-to-right order of the bar.
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->setSpacing(4);

    QToolButton* display = addButton("Record display", "Display", "video-display",
                                     "Record a whole display: point at it, or pick it here");
    displayMenu_ = new QMenu("Displays", display);
    displayMenu_->setAccessibleName("Displays");
    display->setMenu(displayMenu_);
    // MenuButtonPopup splits the button: the main part emits clicked, which goes to the model, and
    // the arrow opens the display menu.
    display->setPopupMode(QToolButton::MenuButtonPopup);
    // Rebuilding on aboutToShow lists the screens as they are when the menu opens, not as they
    // were when the toolbar was made.
    connect(displayMenu_, &QMenu::aboutToShow, this, [this] { fillDisplayMenu(); });
    connect(display, &QToolButton::clicked, this, [this] { viewModel_->displayButtonTapped(); });
    // This call comes after the clicked connection above, and Qt calls slots in the order they
    // were connected. So on a click the model hears the tap before bindModeButton's handler reads
    // its pressed flag.
    bindModeButton(display, viewModel_->isDisplayButtonPressed);

    QToolButton* window = addButton("Record window", "Window", "window-new",
                                    "Record one window: point at it, or pick it here");
    windowMenu_ = new QMenu("Windows", window);
    windowMenu_->setAccessibleName("Windows");
    window->setMenu(windowMenu_);
    window->setPopupMode(QToolButton::MenuButtonPopup);
    connect(windowMenu_, &QMenu::aboutToShow, this, [this] { fillWindowMenu(); });
    connect(window, &QToolButton::clicked, this, [this] { viewModel_->windowButtonTapped(); });
    bindModeButton(window, viewModel_->isWindowButtonPressed);

    QToolButton* area =
        addButton("Record area", "Area", "select-rectangular", "Record a free area of the screen");
    connect(area, &QToolButton::clicked, this, [this] { viewModel_->areaButtonTapped(); });
    bindModeButton(area, viewModel_->isAreaButtonPressed);

    QToolButton* device =
        addButton("Record device", "Device", "phone", "Mirror and record an attached device");
    // The device menu is not attached to the button. It opens only through a menu request from the
    // model, handled at the end of the constructor.
    deviceMenu_ = new QMenu("Devices", device);
    deviceMenu_->setAccessibleName("Devices");
    connect(device, &QToolButton::clicked, this, [this] { viewModel_->deviceButtonTapped(); });
    bindModeButton(device, viewModel_->isDeviceButtonPressed);

    microphone_ = addButton("Microphone", "No microphone", "audio-input-microphone",
                            "Choose the microphone to record");
    microphoneMenu_ = new QMenu("Microphones", microphone_);
    microphoneMenu_->setAccessibleName("Microphones");
    microphone_->setMenu(microphoneMenu_);
    // InstantPopup makes the whole microphone button open its menu, so it needs no clicked
    // handler.
    microphone_->setPopupMode(QToolButton::InstantPopup);
    connect(microphoneMenu_, &QMenu::aboutToShow, this, [this] { fillMicrophoneMenu(); });
    level_ = new QProgressBar(this);
    level_->setAccessibleName("Microphone level");
    level_->setToolTip("The chosen microphone's level");
    level_->setRange(0, static_cast<int>(AudioButtonViewModel::kMeterTotal));
    level_->setTextVisible(false);
    level_->setFixedWidth(48);
    level_->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(level_);

    QToolButton* settings =
        addButton("Settings", "Settings", "preferences-system", "Countdown, cursor and desktop");
    settingsMenu_ = new QMenu("Settings", settings);
    settingsMenu_->setAccessibleName("Settings menu");
    settings->setMenu(settingsMenu_);
    settings->setPopupMode(QToolButton::InstantPopup);
    connect(settingsMenu_, &QMenu::aboutToShow, this, [this] { fillSettingsMenu(); });

    updateHint_ = new QLabel(localized("record.selection.update.available"), this);
    updateHint_->setAccessibleName(updateHint_->text());
    updateHint_->setVisible(false);
    layout->addWidget(updateHint_);

    QToolButton* close = addButton("Close", "Close", "window-close", "Close the toolbar");
    connect(close, &QToolButton::clicked, this, [this] {
        viewModel_->handle(RecordSelectionAction::of(RecordSelectionAction::Kind::close));
    });

    viewModel_->audioButtonViewModel->powerLevel
        .sink([this](const float& level) { level_->setValue(static_cast<int>(level + 0.5f)); })
        .store(cancellables_);
    // Both the selection flag and the chosen source feed refreshMicrophone, which rereads both
    // values. Either change therefore updates the button text and the meter's visibility.
    viewModel_->audioButtonViewModel->isSelected.sink([this](const bool&) { refreshMicrophone(); })
        .store(cancellables_);
    viewModel_->selectedAudioInputSource
        .sink([this](const std::optional<AudioSourceDevice>&) { refreshMicrophone(); })
        .store(cancellables_);
    viewModel_->isSoftwareUpdateExist
        .sink([this](const bool& exists) { updateHint_->setVisible(exists); })
        .store(cancellables_);
    viewModel_->menuRequests
        .sink([this](const RecordSelectionViewModel::MenuRequest& request) {
            // A settings request opens the settings menu, and any other request opens the device
            // menu. The menu is filled before popup because the device menu has no aboutToShow
            // handler. The settings menu is filled again when it shows, and its clear keeps that
            // to one copy of the entries.
            QMenu* menu = request == RecordSelectionViewModel::MenuRequest::settings ? settingsMenu_
                                                                                     : deviceMenu_;
            if (menu == deviceMenu_) {
                fillDeviceMenu();
            } else {
                fillSettingsMenu();
            }
            menu->popup(QCursor::pos());
        })
        .store(cancellables_);
}

// Makes a flat tool button with its theme icon above its text and adds it to the bar's layout.
// StrongFocus lets Tab reach it; the caller connects its actions.
QToolButton* RecordSelectionView::addButton(const QString& accessibleName, const QString& text,
                                            const QString& iconName, const QString& toolTip) {
    auto* button = new QToolButton(this);
    button->setText(text);
    button->setIcon(themeIcon(iconName));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setAccessibleName(accessibleName);
    button->setToolTip(toolTip);
    button->setFocusPolicy(Qt::StrongFocus);
    button->setAutoRaise(true);
    layout()->addWidget(button);
    return button;
}

// A checkable button flips its own checked state when clicked. This handler, connected with the
// button as receiver, resets it to the model's value, and the sink follows later changes of the
// flag. The subject is held by reference in the lambda, so it must outlive the button.
void RecordSelectionView::bindModeButton(QToolButton* button,
                                         const fnd::CurrentValueSubject<bool>& pressed) {
    button->setCheckable(true);
    // The model decides: a click asks it, and its flag sets the button.
    connect(button, &QToolButton::clicked, button,
            [button, &pressed] { button->setChecked(pressed.value()); });
    pressed.sink([button](const bool& on) { button->setChecked(on); }).store(cancellables_);
}

void RecordSelectionView::refreshMicrophone() {
    const auto selected = viewModel_->selectedAudioInputSource.value();
    // With no source selected the button reads "No microphone". The meter is shown only while the
    // audio button model reports a selection.
    microphone_->setText(selected ? QString::fromStdString(selected->name) : "No microphone");
    level_->setVisible(viewModel_->audioButtonViewModel->isSelected.value());
}

void RecordSelectionView::fillDisplayMenu() {
    // clear drops the actions from the last opening, so entries never pile up between openings.
    displayMenu_->clear();
    auto& options = viewModel_->screenOptionsViewModel();
    for (const auto& screen : options.screens.value()) {
        // Each entry shows the name and integer size, so a 1920 by 1080 frame becomes "(1920 ×
        // 1080)". Fractional sizes are truncated.
        const QString label = QStringLiteral("%1 (%2 × %3)")
                                  .arg(QString::fromStdString(screen->name))
                                  .arg(static_cast<int>(screen->frame.width()))
                                  .arg(static_cast<int>(screen->frame.height()));
        QAction* action = displayMenu_->addAction(label);
        connect(action, &QAction::triggered, this,
                [this, screen] { viewModel_->screenOptionsViewModel().select(screen); });
    }
}

void RecordSelectionView::fillWindowMenu() {
    windowMenu_->clear();
    auto& options = viewModel_->windowOptionsViewModel();
    for (const AppSelectionInfo& entry : options.apps.value()) {
        const auto& running = entry.app.runningApplication();
        const QIcon icon = themeIcon(QString::fromStdString(running.iconName));
        const QString appName = QString::fromStdString(running.localizedName);
        const auto windows =
            entry.app.standardWindows().value_or(std::vector<AccessibilityWindow>{});
        const auto labelOf = [&appName](const AccessibilityWindow& window) {
            // A window without a frame shows as 0 × 0, and one without a title shows the app's
            // name.
            const auto frame = window.frame().value_or(fnd::Rect::zero());
            return QStringLiteral("%1 (%2 × %3)")
                .arg(QString::fromStdString(window.title().value_or(appName.toStdString())))
                .arg(static_cast<int>(frame.width()))
                .arg(static_cast<int>(frame.height()));
        };
        // An app with exactly one window gets a single entry combining the app name and window
        // label. Any other count, zero included, gets a submenu with one entry per window.
        if (windows.size() == 1) {
            QAction* action = windowMenu_->addAction(icon, appName + " — " + labelOf(windows[0]));
            // Only the numeric window ID is captured, and the model selects the window by it when
            // the entry is picked.
            const std::uint32_t number = windows[0].windowID;
            connect(action, &QAction::triggered, this,
                    [this, number] { viewModel_->windowOptionsViewModel().selectWindow(number); });
            continue;
        }
        QMenu* submenu = windowMenu_->addMenu(icon, appName);
        for (const AccessibilityWindow& window : windows) {
            QAction* action = submenu->addAction(labelOf(window));
            const std::uint32_t number = window.windowID;
            connect(action, &QAction::triggered, this,
                    [this, number] { viewModel_->windowOptionsViewModel().selectWindow(number); });
        }
    }
}

void RecordSelectionView::fillMicrophoneMenu() {
    microphoneMenu_->clear();
    // An action group is exclusive by default, so checking one source unchecks the others and the
    // none entry.
    auto* group = new QActionGroup(microphoneMenu_);
    const auto selected = viewModel_->selectedAudioInputSource.value();
    for (const AudioSourceDevice& source : viewModel_->audioInputSources.value()) {
        QAction* action = microphoneMenu_->addAction(QString::fromStdString(source.name));
        action->setCheckable(true);
        // A source is checked when it compares equal to the current selection. With no selection,
        // only the none entry is checked.
        action->setChecked(selected && *selected == source);
        group->addAction(action);
        connect(action, &QAction::triggered, this,
                [this, source] { viewModel_->selectAudioSource(source); });
    }
    QAction* none = microphoneMenu_->addAction("Don't record microphone");
    none->setCheckable(true);
    none->setChecked(!selected);
    group->addAction(none);
    connect(none, &QAction::triggered, this, [this] { viewModel_->selectNoAudio(); });
    microphoneMenu_->addSeparator();
    QAction* info = microphoneMenu_->addAction(
        "The chosen microphone is recorded with the video; its level shows beside the button.");
    // Disabled so it shows as explanatory text and cannot be picked.
    info->setEnabled(false);
    QAction* help = microphoneMenu_->addAction(themeIcon("help-browser"), "Microphone help");
    connect(help, &QAction::triggered, this, [] {
        QDesktopServices::openUrl(QUrl(RecordSelectionViewModel::kMicrophoneHelpAddress));
    });
}

void RecordSelectionView::fillSettingsMenu() {
    settingsMenu_->clear();
    using Toggle = RecordSelectionViewModel::SettingsToggle;
    // Each toggle's checked state is read from the model every time the menu opens, and picking
    // one asks the model to flip it.
    const std::pair<Toggle, const char*> toggles[] = {
        {Toggle::showsCursor, "Show the pointer in the video"},
        {Toggle::hideDock, "Hide the panel while recording"},
        {Toggle::hideAppDockIcon, "Hide Marlowind's task-bar entry"},
        {Toggle::hideDesktopIcons, "Hide desktop icons"},
        {Toggle::disableSystemNotifications, "Silence notifications"},
    };
    for (const auto& [toggle, text] : toggles) {
        QAction* action = settingsMenu_->addAction(text);
        action->setCheckable(true);
        action->setChecked(viewModel_->isOn(toggle));
        connect(action, &QAction::triggered, this,
                [this, toggle = toggle] { viewModel_->toggle(toggle); });
    }
    QMenu* countdown = settingsMenu_->addMenu("Countdown");
    auto* group = new QActionGroup(countdown);
    for (const int seconds : RecordSelectionViewModel::kCountdownEntries) {
        QAction* action = countdown->addAction(countdownText(seconds));
        action->setCheckable(true);
        // The entry matching the model's current countdown is checked, and the exclusive group
        // keeps only one entry checked.
        action->setChecked(viewModel_->countdownSeconds() == seconds);
        group->addAction(action);
        connect(action, &QAction::triggered, this,
                [this, seconds] { viewModel_->setCountdown(seconds); });
    }
}

void RecordSelectionView::fillDeviceMenu() {
    deviceMenu_->clear();
    // This copies the device list as it is now. An empty list gives a single disabled placeholder
    // instead of an empty menu.
    const auto devices = viewModel_->captureDevices.value();
    if (devices.empty()) {
        deviceMenu_->addAction("No device attached")->setEnabled(false);
        return;
    }
    for (const auto& [name, device] : devices) {
        QAction* action = deviceMenu_->addAction(QString::fromStdString(name));
        connect(action, &QAction::triggered, this,
                [this, device = device] { viewModel_->chooseDevice(device); });
    }
}

void RecordSelectionView::keyPressEvent(QKeyEvent* event) {
    // Escape is accepted and goes only to the model. Every other key goes to QWidget's own
    // handling.
    if (event->key() == Qt::Key_Escape) {
        viewModel_->escapePressed();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void RecordSelectionView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // observeServices runs once for the view's lifetime, on the first show, while toolbarDidAppear
    // runs on every show.
    if (!observing_) {
        observing_ = true;
        viewModel_->observeServices();
    }
    viewModel_->toolbarDidAppear();
}

void RecordSelectionView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    viewModel_->toolbarDidDisappear();
}

}  // namespace mw
