/*
 * Shows the countdown panel: a Ring widget draws the remaining trim as an arc with the rounded
 * seconds in its centre, next to a description and the Close and Start buttons. The view model's
 * countdownTime and circleTrim drive the ring's text and arc separately. The kept tokens end both
 * subscriptions with the view. Close and Escape send close to the view model's handle, while Start
 * sends continueNow. The arc animates only when the trim decreases and jumps at once when it
 * grows.
 */
#include "Marlowind/Views/Countdown/CountdownView.h"

#include "Marlowind/Views/Localizable.h"
#include "Marlowind/Views/ViewColors.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVariantAnimation>

#include <cmath>

namespace mw {

// The ring with the seconds in its middle; the trim moves to each new value over a second.
class CountdownView::Ring final : public QWidget {
public:
    explicit Ring(QWidget* parent) : QWidget(parent) {
        // The widget is 16 points larger than the ring, leaving 8 on each side for the 2-point pen
        // and its round caps. With kRingPoints 24 the widget is 40 square.
        setFixedSize(kRingPoints + 16, kRingPoints + 16);
        animation_ = new QVariantAnimation(this);
        animation_->setDuration(1000);
        animation_->setEasingCurve(QEasingCurve::Linear);
        // Each animation step stores the interpolated trim and repaints. The animation is a child
        // of the ring, so it ends together with the ring.
        connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            drawnTrim_ = value.toDouble();
            update();
        });
    }

    void setSeconds(double seconds) {
        // lround rounds to the nearest whole number, half away from zero: 2.4 shows "2" and 2.5
        // shows "3".
        text_ = QString::number(std::lround(seconds));
        setAccessibleName("Seconds left: " + text_);
        update();
    }

    // A full ring comes back at once; a shrinking one runs down over the second.
    void setTrim(double trim) {
        // The running animation is stopped first, so none of its stale steps can overwrite the new
        // value.
        animation_->stop();
        if (trim >= drawnTrim_) {
            drawnTrim_ = trim;
            update();
            return;
        }
        // The animation starts from the trim currently drawn, not the last target, so an
        // interrupted run continues without a jump. From 0.6 to 0.4 it runs linearly over 1000 ms.
        animation_->setStartValue(drawnTrim_);
        animation_->setEndValue(trim);
        animation_->start();
    }

    QString text() const { return text_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A kRingPoints square is centred in the widget.
        const QRectF ring((width() - kRingPoints) / 2.0, (height() - kRingPoints) / 2.0,
                          kRingPoints, kRingPoints);
        QPen pen(palette().color(QPalette::WindowText), 2);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        // Qt's angles run counter-clockwise from three o'clock in 1/16 degrees: start at the
        // top and run clockwise.
        painter.drawArc(ring, 90 * 16, -static_cast<int>(std::lround(drawnTrim_ * 360 * 16)));
        painter.drawText(rect(), Qt::AlignCenter, text_);
    }

private:
    QVariantAnimation* animation_ = nullptr;
    // The ring starts full, so the first lower trim animates down from 1.0.
    double drawnTrim_ = 1.0;
    QString text_;
};

CountdownView::CountdownView(std::shared_ptr<CountdownViewModel> viewModel)
    : viewModel_(std::move(viewModel)) {
    setAccessibleName("Countdown");
    setWindowTitle("Countdown");
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(12);
    ring_ = new Ring(this);
    auto* description = new QLabel(localized("record.countdown.view.description"), this);
    description->setAccessibleName("Countdown description");
    close_ = new QPushButton(QIcon::fromTheme("window-close"), QString(), this);
    close_->setAccessibleName("Close");
    close_->setToolTip("Do not record");
    start_ = new QPushButton(QIcon::fromTheme("media-record"),
                             localized("record.countdown.view.button.start"), this);
    start_->setAccessibleName("Start");
    start_->setToolTip("Start recording now");
    layout->addWidget(ring_);
    layout->addWidget(description);
    layout->addWidget(close_);
    layout->addWidget(start_);
    // The panel never takes the keyboard from the target unless clicked.
    for (QPushButton* button : {close_, start_}) {
        button->setFocusPolicy(Qt::ClickFocus);
    }
    connect(close_, &QPushButton::clicked, this,
            [this] { viewModel_->handle(CountdownViewModel::Action::close); });
    connect(start_, &QPushButton::clicked, this,
            [this] { viewModel_->handle(CountdownViewModel::Action::continueNow); });
    timeObserver_ =
        viewModel_->countdownTime.sink([this](double seconds) { ring_->setSeconds(seconds); });
    trimObserver_ = viewModel_->circleTrim.sink([this](double trim) { ring_->setTrim(trim); });
}

void CountdownView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    // The whole panel is filled with the palette's window colour before the base painting, so it
    // is drawn opaque.
    painter.fillRect(rect(), palette().color(QPalette::Window));
    QWidget::paintEvent(event);
}

void CountdownView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        // Escape abandons the recording just like Close, and the key is consumed.
        viewModel_->handle(CountdownViewModel::Action::close);
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace mw
