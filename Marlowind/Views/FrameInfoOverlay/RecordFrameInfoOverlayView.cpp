/*
 * Lays a frame over the hovered target with a centred box showing its icon, name and size, a
 * resize menu, a custom size editor, a status line and the record button. show rebuilds the box
 * from the view model's info and isCustomSizing, re-centres it and reshapes the window. It runs
 * when info or resizeState changes (the latter through refreshStatus), when objectWillChange
 * sends, and on every resize. The resize menu is rebuilt from sizesMax, sizesDefined and userSizes
 * each time it opens. The window's mask covers only the border band and the box.
 */
#include "Marlowind/Views/FrameInfoOverlay/RecordFrameInfoOverlayView.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRegion>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace mw {

QString RecordFrameInfoOverlayView::sizeText(const RecordTarget& target) {
    // Without a target the text is empty, so the size label shows nothing.
    if (!target) {
        return {};
    }
    // A frame of 1279.6 by 720.4 gives "1280 × 720".
    return QStringLiteral("%1 × %2")
        .arg(std::lround(target->frame.width()))
        .arg(std::lround(target->frame.height()));
}

namespace {

using ResizeState = RecordFrameInfoViewOverlayModel::ResizeState;

QString sizeLabel(fnd::Size size) {
    return QStringLiteral("%1 × %2").arg(std::lround(size.width)).arg(std::lround(size.height));
}

// The custom editor's field: whole points, from 1 to a size no display reaches.
QSpinBox* sizeField(const QString& name, QWidget* parent) {
    auto* field = new QSpinBox(parent);
    field->setAccessibleName(name);
    // Starting at 1 means a zero or negative size cannot be entered.
    field->setRange(1, 16384);
    field->setButtonSymbols(QAbstractSpinBox::NoButtons);
    field->setFixedWidth(64);
    return field;
}

}  // namespace

RecordFrameInfoOverlayView::RecordFrameInfoOverlayView(
    std::shared_ptr<RecordFrameInfoViewOverlayModel> viewModel)
    : viewModel_(std::move(viewModel)) {
    setAccessibleName("Target highlight");
    box_ = new QWidget(this);
    box_->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(box_);
    layout->setContentsMargins(16, 12, 16, 12);
    icon_ = new QLabel(box_);
    icon_->setAccessibleName("Target icon");
    icon_->setAlignment(Qt::AlignCenter);
    name_ = new QLabel(box_);
    name_->setAccessibleName("Target name");
    name_->setAlignment(Qt::AlignCenter);
    QFont large = name_->font();
    large.setBold(true);
    large.setPointSizeF(large.pointSizeF() * 1.6);
    name_->setFont(large);

    auto* sizeRow = new QHBoxLayout();
    size_ = new QLabel(box_);
    size_->setAccessibleName("Target size");
    size_->setAlignment(Qt::AlignCenter);
    resize_ = new QToolButton(box_);
    resize_->setText("Resize ▾");
    resize_->setAccessibleName("Resize");
    resize_->setToolTip("Resize the window to a preset, saved or custom size");
    // InstantPopup opens the menu on the first click, with no separate button action.
    resize_->setPopupMode(QToolButton::InstantPopup);
    resizeMenu_ = new QMenu(resize_);
    resizeMenu_->setAccessibleName("Sizes");
    resize_->setMenu(resizeMenu_);
    // The menu is refilled on every opening, so its rows match the model's lists at that moment.
    connect(resizeMenu_, &QMenu::aboutToShow, this, [this] { fillResizeMenu(); });
    sizeRow->addStretch(1);
    sizeRow->addWidget(size_);
    sizeRow->addWidget(resize_);
    sizeRow->addStretch(1);

    customEditor_ = new QWidget(box_);
    auto* customRow = new QHBoxLayout(customEditor_);
    customRow->setContentsMargins(0, 0, 0, 0);
    customWidth_ = sizeField("Custom width", customEditor_);
    customHeight_ = sizeField("Custom height", customEditor_);
    auto* apply = new QPushButton("Apply", customEditor_);
    apply->setAccessibleName("Apply size");
    customRow->addWidget(customWidth_);
    customRow->addWidget(new QLabel("×", customEditor_));
    customRow->addWidget(customHeight_);
    customRow->addWidget(apply);
    connect(apply, &QPushButton::clicked, this, [this] {
        // Both fields are written to the model before confirmCustomSize is called.
        viewModel_->customSizeWidth = customWidth_->value();
        viewModel_->customSizeHeight = customHeight_->value();
        viewModel_->confirmCustomSize();
    });

    status_ = new QLabel(box_);
    status_->setAccessibleName("Resize status");
    status_->setAlignment(Qt::AlignCenter);
    status_->setWordWrap(true);

    record_ = new QPushButton(QIcon::fromTheme("media-record"), "Record", box_);
    record_->setAccessibleName("Start recording");
    record_->setToolTip("Start recording this target");
    record_->setDefault(true);
    layout->addWidget(icon_);
    layout->addWidget(name_);
    layout->addLayout(sizeRow);
    layout->addWidget(customEditor_);
    layout->addWidget(status_);
    layout->addWidget(record_);
    connect(record_, &QPushButton::clicked, this, [this] { viewModel_->record(); });
    // Each subscription's token goes into observers_, which ends all of them with the view.
    viewModel_->info.sink([this](const RecordTarget& target) { show(target); }).store(observers_);
    // The value sent is ignored, and the box is rebuilt from the current info.
    viewModel_->objectWillChange.sink([this](bool) { show(viewModel_->info.value()); })
        .store(observers_);
    // A change of resize state updates the status text. refreshStatus then calls show, so the box
    // resizes to fit the new text.
    viewModel_->resizeState.sink([this](ResizeState) { refreshStatus(); }).store(observers_);
}

void RecordFrameInfoOverlayView::refreshStatus() {
    switch (viewModel_->resizeState.value()) {
        case ResizeState::resizing:
            status_->setText("Resizing…");
            break;
        case ResizeState::refused:
            // A requested size of 1920 by 1080 reads "…cannot be resized to 1920 × 1080."
            status_->setText("This window keeps its size: it cannot be resized to " +
                             sizeLabel(viewModel_->requestedSize) + ".");
            break;
        case ResizeState::idle:
        case ResizeState::done:
            status_->clear();
            break;
    }
    // An empty status is hidden, so the idle and done states take no room in the box.
    status_->setVisible(!status_->text().isEmpty());
    show(viewModel_->info.value());
}

void RecordFrameInfoOverlayView::addSizeRow(QMenu& menu, const SizeInfo& info, std::size_t index,
                                            const QString& label) {
    const fnd::Size size = info.sizes[index];
    QAction* action = menu.addAction(label);
    // Sizes that are not available stay listed but disabled.
    action->setEnabled(info.available[index]);
    // The size is captured by value, so each action keeps its own size.
    connect(action, &QAction::triggered, this, [this, size] { viewModel_->chooseSize(size); });
}

void RecordFrameInfoOverlayView::fillResizeMenu() {
    // Clearing first keeps rows from piling up across repeated openings.
    resizeMenu_->clear();
    // Each entry of sizesMax gives a single row from its first size.
    for (const SizeInfo& info : viewModel_->sizesMax()) {
        addSizeRow(*resizeMenu_, info, 0, sizeLabel(info.sizes[0]));
    }
    resizeMenu_->addSeparator();
    // Each defined group becomes a submenu named after the group, with one row per size.
    for (const SizeInfo& group : viewModel_->sizesDefined()) {
        QMenu* submenu = resizeMenu_->addMenu(QString::fromStdString(group.name));
        for (std::size_t i = 0; i < group.sizes.size(); ++i) {
            addSizeRow(*submenu, group, i, sizeLabel(group.sizes[i]));
        }
    }
    resizeMenu_->addSeparator();
    // The list is fetched once, so the rows and the Delete submenu come from the same sizes.
    const auto userSizes = viewModel_->userSizes();
    for (const SizeInfo& info : userSizes) {
        addSizeRow(*resizeMenu_, info, 0, sizeLabel(info.sizes[0]));
    }
    QAction* save = resizeMenu_->addAction("Save current size");
    connect(save, &QAction::triggered, this, [this] { viewModel_->saveCurrentSize(); });
    // The Delete submenu appears only when the user has saved sizes.
    if (!userSizes.empty()) {
        QMenu* remove = resizeMenu_->addMenu("Delete size");
        for (const SizeInfo& info : userSizes) {
            const fnd::Size size = info.sizes[0];
            QAction* action = remove->addAction(sizeLabel(size));
            // Deleting is offered for every saved size, whether or not it is available.
            connect(action, &QAction::triggered, this,
                    [this, size] { viewModel_->removeUserSize(size); });
        }
    }
    resizeMenu_->addSeparator();
    QAction* custom = resizeMenu_->addAction("Custom size…");
    // The editor itself is shown by show whenever isCustomSizing is true.
    connect(custom, &QAction::triggered, this, [this] { viewModel_->beginCustomSizing(); });
}

void RecordFrameInfoOverlayView::show(const RecordTarget& target) {
    name_->setText(target ? QString::fromStdString(target->name) : QString());
    const QIcon icon =
        target && target->icon ? QIcon::fromTheme(QString::fromStdString(*target->icon)) : QIcon();
    // A target without an icon name, or a name the theme lacks, gives a null icon, which hides the
    // label.
    icon_->setPixmap(icon.isNull() ? QPixmap() : icon.pixmap(64, 64));
    icon_->setVisible(!icon.isNull());
    const bool editing = viewModel_->isCustomSizing.value();
    size_->setText(sizeText(target));
    size_->setVisible(!editing);
    // While editing, the size label and the Resize button give way to the editor. Resize also
    // needs a target that can be resized.
    resize_->setVisible(!editing && target && target->isResizable);
    customEditor_->setVisible(editing);
    if (editing) {
        // The fields take the model's values rounded: 800.4 becomes 800.
        customWidth_->setValue(static_cast<int>(std::lround(viewModel_->customSizeWidth)));
        customHeight_->setValue(static_cast<int>(std::lround(viewModel_->customSizeHeight)));
    }
    // The box is sized before it is centred. A box of 300 by 200 in a view of 1000 by 600 lands at
    // (350, 200).
    box_->adjustSize();
    box_->move((width() - box_->width()) / 2, (height() - box_->height()) / 2);
    updateShape();
    update();
}

void RecordFrameInfoOverlayView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    show(viewModel_->info.value());
}

void RecordFrameInfoOverlayView::updateShape() {
    // Until the view is placed in its window it is a window of its own. A shape given then
    // would stay on the view: Qt hit-tests a widget's mask before its children's, so a stale
    // one keeps the pointer from the record button while the window's real shape lets it in.
    if (isWindow()) {
        return;
    }
    QRegion shape(rect());
    // For a view of 400 by 300, the inner rectangle is (3, 3, 394, 294), which leaves a band 3
    // points wide.
    shape -= QRegion(rect().adjusted(kBorderWidth, kBorderWidth, -kBorderWidth, -kBorderWidth));
    shape += QRegion(box_->geometry());
    // The mask is set on the hosting window, in the view's coordinates.
    window()->setMask(shape);
}

void RecordFrameInfoOverlayView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QPen pen(palette().color(QPalette::Highlight), kBorderWidth);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    // A pen is centred on its path, so insetting by 1.5 keeps the whole 3-point stroke inside the
    // view.
    const double half = kBorderWidth / 2.0;
    painter.drawRect(QRectF(rect()).adjusted(half, half, -half, -half));
}

void RecordFrameInfoOverlayView::keyPressEvent(QKeyEvent* event) {
    // Return or Enter records at once, and any other key goes to the base class.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        viewModel_->record();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace mw
