/*
 * Builds the tray icon and one menu that holds both the status entries and the main-menu entries,
 * then keeps both current from the models' subjects. The menu is built before any subscription, so
 * every render method finds its entries in place. Each subject calls the render method for the
 * part it affects, and objectWillChange re-renders the upload, update and user parts together. The
 * user's picture is decoded from the served bytes and cut to a disc, with drawn initials shown in
 * its place while it is missing.
 */
#include "Marlowind/Views/StatusItem/StatusItemView.h"

#include "Marlowind/Views/Localizable.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCursor>
#include <QIcon>
#include <QImageReader>
#include <QKeySequence>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>

#include <string>

namespace mw {

namespace {

QIcon statusIcon(const std::string& name) {
    // Icons come from the Qt resource tree: a name x gives :/icons/x.svg.
    return QIcon(QString::fromStdString(":/icons/" + name + ".svg"));
}

// The user entry's picture is 20 points wide.
constexpr int kPicturePoints = 20;

QPixmap blankPicture() {
    // The pixmap is sized in device pixels but marked with the ratio, so a ratio of 2 gives a 40 ×
    // 40 pixmap that paints as 20 × 20 points.
    const qreal scale = qApp->devicePixelRatio();
    QPixmap pixmap(QSize(kPicturePoints, kPicturePoints) * scale);
    pixmap.setDevicePixelRatio(scale);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// The initials on a disc in the palette's highlight colours (light and dark alike).
QIcon initialsIcon(const std::string& initials) {
    QPixmap pixmap = blankPicture();
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette palette = QApplication::palette();
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette.color(QPalette::Highlight));
    painter.drawEllipse(QRectF(0, 0, kPicturePoints, kPicturePoints));
    QFont font = QApplication::font();
    // The text is 9/20 of the disc's height: 20 × 9 / 20 = 9 pixels.
    font.setPixelSize(kPicturePoints * 9 / 20);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(palette.color(QPalette::HighlightedText));
    painter.drawText(QRectF(0, 0, kPicturePoints, kPicturePoints), Qt::AlignCenter,
                     QString::fromStdString(initials).toUpper());
    return QIcon(pixmap);
}

// The served picture cut to a disc; null when the bytes are no image Qt reads.
QIcon pictureIcon(const std::string& bytes) {
    // fromRawData borrows the string's bytes without copying them; the string outlives data and
    // buffer, which are both local to this function.
    QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    QImageReader reader(&buffer);
    reader.setAllocationLimit(16);  // megabytes: a small picture, whatever its header claims
    const QPixmap blank = blankPicture();
    // Decodes straight to the blank's device-pixel size (40 × 40 at ratio 2) rather than at the
    // picture's own size.
    reader.setScaledSize(blank.size());
    const QImage image = reader.read();
    if (image.isNull()) {
        return {};
    }
    QPixmap pixmap = blank;
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath disc;
    disc.addEllipse(QRectF(0, 0, kPicturePoints, kPicturePoints));
    // Clipping to the circle before drawing rounds off the picture's corners.
    painter.setClipPath(disc);
    painter.drawImage(QRectF(0, 0, kPicturePoints, kPicturePoints), image);
    return QIcon(pixmap);
}

}  // namespace

StatusItemView::StatusItemView(std::shared_ptr<StatusBarIconUpdater> iconUpdater,
                               std::shared_ptr<StatusBarViewModel> statusBar,
                               std::shared_ptr<MainMenuViewModel> mainMenu,
                               std::shared_ptr<UserPictureModel> userPicture)
    : iconUpdater_(std::move(iconUpdater)),
      statusBar_(std::move(statusBar)),
      mainMenu_(std::move(mainMenu)),
      userPicture_(std::move(userPicture)) {
    menu_.setTitle(QStringLiteral("Marlowind"));
    menu_.setAccessibleName(QStringLiteral("Marlowind"));
    trayIcon_.setToolTip(QStringLiteral("Marlowind"));
    trayIcon_.setContextMenu(&menu_);
    // Built before the subscriptions below, whose callbacks render into the actions that buildMenu
    // creates.
    buildMenu();
    // Every subject below sends on the GUI thread; the tokens end with this view.
    iconSubscription_ = iconUpdater_->iconName.sink(
        [this](const std::string& name) { trayIcon_.setIcon(statusIcon(name)); });
    syncSubscription_ =
        statusBar_->syncText.sink([this](const std::string&) { renderUploadEntry(); });
    redrawSubscription_ = statusBar_->objectWillChange.sink([this](bool) {
        renderUploadEntry();
        renderUpdateEntry();
        renderUserSection();
    });
    sessionSubscription_ = mainMenu_->hasSession.sink([this](bool) { renderUserSection(); });
    userSubscription_ = mainMenu_->currentUser.sink([this](const std::optional<AppUserDto>& user) {
        // Without a picture model, the user entry is only re-rendered and never given a picture.
        if (userPicture_) {
            userPicture_->showUser(user);
        }
        renderUserSection();
    });
    if (userPicture_) {
        pictureSubscription_ = userPicture_->picture.sink(
            [this](const UserPictureModel::Picture&) { renderUserPicture(); });
    }
    QObject::connect(&trayIcon_, &QSystemTrayIcon::activated,
                     [this](QSystemTrayIcon::ActivationReason reason) {
                         // Trigger is the plain left click; the context menu already covers the
                         // right click.
                         if (reason == QSystemTrayIcon::Trigger) {
                             menu_.popup(QCursor::pos());
                         }
                     });
}

StatusItemView::~StatusItemView() {
    // Takes the icon out of the tray before the members are destroyed.
    trayIcon_.hide();
}

void StatusItemView::buildMenu() {
    // Adds a localised action whose triggered signal runs the given call, and returns it so the
    // caller can keep or adjust it.
    const auto entry = [](QMenu& menu, const char* key, std::function<void()> action) {
        QAction* made = menu.addAction(localized(key));
        QObject::connect(made, &QAction::triggered, [action = std::move(action)] { action(); });
        return made;
    };
    // Its text and enabled state come from renderUploadEntry.
    uploadEntry_ = menu_.addAction(QString());
    QObject::connect(uploadEntry_, &QAction::triggered,
                     [this] { statusBar_->showUploadIfSyncing(); });
    menu_.addSeparator();
    entry(menu_, "statusbar.menu.recordDisplay", [this] { statusBar_->recordDisplay(); });
    entry(menu_, "statusbar.menu.recordWindow", [this] { statusBar_->recordWindow(); });
    entry(menu_, "statusbar.menu.recordAre", [this] { statusBar_->recordArea(); });
    menu_.addSeparator();
    entry(menu_, "statusbar.menu.checkUdate", [this] { statusBar_->checkForUpdates(); });
    // Does nothing until setShowUpdate has supplied a call.
    updateEntry_ = entry(menu_, StatusBarViewModel::kUpdateAvailableKey, [this] {
        if (showUpdate_) {
            showUpdate_();
        }
    });

    // The main menu's section.
    userSection_ = menu_.addSeparator();
    // The separator above is kept so that renderUserSection can hide it together with the user
    // menu.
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
    // Uses the platform's standard quit key sequence.
    quit->setShortcut(QKeySequence::Quit);
    // Renders once here so the menu is correct before any subject sends.
    renderUploadEntry();
    renderUpdateEntry();
    renderUserSection();
}

void StatusItemView::renderUpdateEntry() {
    updateEntry_->setVisible(statusBar_->hasAvailableUpdate());
}

void StatusItemView::renderUploadEntry() {
    uploadEntry_->setText(localized(statusBar_->syncText.value()));
    uploadEntry_->setEnabled(statusBar_->isUploadEntryEnabled());
}

void StatusItemView::renderUserSection() {
    const bool shown = mainMenu_->showsUserSection();
    userMenu_.menuAction()->setVisible(shown);
    userSection_->setVisible(shown);
    // Without a text from the model, the entry keeps its previous text.
    if (const auto text = mainMenu_->userEntryText()) {
        userEntry_->setText(localized(*text));
    }
}

void StatusItemView::renderUserPicture() {
    using State = UserPictureModel::Picture::State;
    const UserPictureModel::Picture picture = userPicture_->picture.value();
    QIcon icon;
    // Only a loaded picture is decoded; a null result falls through to the initials below.
    if (picture.state == State::loaded) {
        icon = pictureIcon(picture.bytes);
    }
    // State none leaves the icon null, so the entry shows no picture.
    if (icon.isNull() && picture.state != State::none) {
        icon = initialsIcon(picture.initials);  // loading, failed, or bytes that are no image
    }
    userEntry_->setIcon(icon);
    userEntry_->setIconVisibleInMenu(true);
}

bool StatusItemView::show(const std::function<void()>& didAppear) {
    trayIcon_.show();
    // Reports whether the desktop has a tray at all; didAppear runs straight after show in every
    // case.
    const bool inTray = QSystemTrayIcon::isSystemTrayAvailable();
    if (didAppear) {
        didAppear();
    }
    return inTray;
}

}  // namespace mw
