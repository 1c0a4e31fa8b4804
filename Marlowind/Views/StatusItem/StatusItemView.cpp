#include "Marlowind/Views/StatusItem/StatusItemView.h"

#include "Marlowind/Views/Localizable.h"

#include <QAction>
#include <QCursor>
#include <QIcon>
#include <QKeySequence>

#include <string>

namespace mw {

namespace {

QIcon statusIcon(const std::string& name) {
    return QIcon(QString::fromStdString(":/icons/" + name + ".svg"));
}

}  // namespace

StatusItemView::StatusItemView(std::shared_ptr<StatusBarIconUpdater> iconUpdater,
                               std::shared_ptr<StatusBarViewModel> statusBar,
                               std::shared_ptr<MainMenuViewModel> mainMenu)
    : iconUpdater_(std::move(iconUpdater)),
      statusBar_(std::move(statusBar)),
      mainMenu_(std::move(mainMenu)) {
    menu_.setTitle(QStringLiteral("Marlowind"));
    menu_.setAccessibleName(QStringLiteral("Marlowind"));
    trayIcon_.setToolTip(QStringLiteral("Marlowind"));
    trayIcon_.setContextMenu(&menu_);
    buildMenu();
    // Every subject below sends on the GUI thread; the tokens end with this view.
    iconSubscription_ = iconUpdater_->iconName.sink(
        [this](const std::string& name) { trayIcon_.setIcon(statusIcon(name)); });
    syncSubscription_ =
        statusBar_->syncText.sink([this](const std::string&) { renderUploadEntry(); });
    redrawSubscription_ = statusBar_->objectWillChange.sink([this](bool) {
        renderUploadEntry();
        renderUserSection();
    });
    sessionSubscription_ = mainMenu_->hasSession.sink([this](bool) { renderUserSection(); });
    userSubscription_ = mainMenu_->currentUser.sink(
        [this](const std::optional<AppUserDto>&) { renderUserSection(); });
    QObject::connect(&trayIcon_, &QSystemTrayIcon::activated,
                     [this](QSystemTrayIcon::ActivationReason reason) {
                         if (reason == QSystemTrayIcon::Trigger) {
                             menu_.popup(QCursor::pos());
                         }
                     });
}

StatusItemView::~StatusItemView() {
    trayIcon_.hide();
}

void StatusItemView::buildMenu() {
    const auto entry = [](QMenu& menu, const char* key, std::function<void()> action) {
        QAction* made = menu.addAction(localized(key));
        QObject::connect(made, &QAction::triggered, [action = std::move(action)] { action(); });
        return made;
    };
    uploadEntry_ = menu_.addAction(QString());
    QObject::connect(uploadEntry_, &QAction::triggered,
                     [this] { statusBar_->showUploadIfSyncing(); });
    menu_.addSeparator();
    entry(menu_, "statusbar.menu.recordDisplay", [this] { statusBar_->recordDisplay(); });
    entry(menu_, "statusbar.menu.recordWindow", [this] { statusBar_->recordWindow(); });
    entry(menu_, "statusbar.menu.recordAre", [this] { statusBar_->recordArea(); });
    menu_.addSeparator();
    entry(menu_, "statusbar.menu.checkUdate", [this] { statusBar_->checkForUpdates(); });

    // The main menu's section.
    userSection_ = menu_.addSeparator();
    userMenu_.setTitle(localized("main.menu.logout"));
    userEntry_ = userMenu_.addAction(QString());
    QObject::connect(userEntry_, &QAction::triggered, [this] { mainMenu_->logout(); });
    menu_.addMenu(&userMenu_);
    menu_.addSeparator();
    entry(menu_, "main.menu.whatsNew", [this] { mainMenu_->openWhatsNew(); });
    entry(menu_, "main.menu.checkUpdate", [this] { mainMenu_->checkForUpdates(); });
    menu_.addSeparator();
    entry(menu_, "main.menu.openEditor", [this] { mainMenu_->openEditor(); });
    menu_.addSeparator();
    QAction* quit = entry(menu_, "statusbar.menu.quit", [this] { statusBar_->quit(); });
    quit->setShortcut(QKeySequence::Quit);
    renderUploadEntry();
    renderUserSection();
}

void StatusItemView::renderUploadEntry() {
    uploadEntry_->setText(localized(statusBar_->syncText.value()));
    uploadEntry_->setEnabled(statusBar_->isUploadEntryEnabled());
}

void StatusItemView::renderUserSection() {
    const bool shown = mainMenu_->showsUserSection();
    userMenu_.menuAction()->setVisible(shown);
    userSection_->setVisible(shown);
    if (const auto text = mainMenu_->userEntryText()) {
        userEntry_->setText(localized(*text));
    }
}

bool StatusItemView::show(const std::function<void()>& didAppear) {
    trayIcon_.show();
    const bool inTray = QSystemTrayIcon::isSystemTrayAvailable();
    if (didAppear) {
        didAppear();
    }
    return inTray;
}

}  // namespace mw
