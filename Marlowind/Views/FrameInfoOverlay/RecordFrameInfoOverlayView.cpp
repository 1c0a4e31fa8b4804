#include "Marlowind/Views/FrameInfoOverlay/RecordFrameInfoOverlayView.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRegion>
#include <QVBoxLayout>

#include <cmath>

namespace mw {

QString RecordFrameInfoOverlayView::sizeText(const RecordTarget& target) {
    if (!target) {
        return {};
    }
    return QStringLiteral("%1 × %2")
        .arg(std::lround(target->frame.width()))
        .arg(std::lround(target->frame.height()));
}

RecordFrameInfoOverlayView::RecordFrameInfoOverlayView(
    std::shared_ptr<RecordFrameInfoViewOverlayModel> viewModel)
    : viewModel_(std::move(viewModel)) {
    setAccessibleName("Target highlight");
    box_ = new QWidget(this);
    box_->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(box_);
    name_ = new QLabel(box_);
    name_->setAccessibleName("Target name");
    name_->setAlignment(Qt::AlignCenter);
    QFont bold = name_->font();
    bold.setBold(true);
    name_->setFont(bold);
    size_ = new QLabel(box_);
    size_->setAccessibleName("Target size");
    size_->setAlignment(Qt::AlignCenter);
    record_ = new QPushButton(QIcon::fromTheme("media-record"), "Record", box_);
    record_->setAccessibleName("Start recording");
    record_->setToolTip("Start recording this target");
    record_->setDefault(true);
    layout->addWidget(name_);
    layout->addWidget(size_);
    layout->addWidget(record_);
    connect(record_, &QPushButton::clicked, this, [this] { viewModel_->startRecording(); });
    infoObserver_ = viewModel_->info.sink([this](const RecordTarget& target) { show(target); });
}

void RecordFrameInfoOverlayView::show(const RecordTarget& target) {
    name_->setText(target ? QString::fromStdString(target->name) : QString());
    size_->setText(sizeText(target));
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
    shape -= QRegion(rect().adjusted(kBorderWidth, kBorderWidth, -kBorderWidth, -kBorderWidth));
    shape += QRegion(box_->geometry());
    window()->setMask(shape);
}

void RecordFrameInfoOverlayView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QPen pen(palette().color(QPalette::Highlight), kBorderWidth);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    const double half = kBorderWidth / 2.0;
    painter.drawRect(QRectF(rect()).adjusted(half, half, -half, -half));
}

void RecordFrameInfoOverlayView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        viewModel_->startRecording();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace mw
