/*
 * Builds the recording control bar: a running time label plus buttons that each send one
 * RecordingViewModel action when clicked. The model's time publisher updates the label, and its
 * paused publisher swaps the pause button between pause and resume; both subscriptions are kept in
 * member observers. While the bar is shown, a looping opacity animation pulses the pause and
 * finish buttons. Each show also refreshes the shortcut hints in their tooltips.
 */
#include "Marlowind/Views/Recording/RecordingView.h"

#include "Marlowind/Views/ViewColors.h"

#include <QFontDatabase>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>

namespace mw {

namespace {

using Action = RecordingViewModel::Action;

// Lowest opacity of the pulse. Each half of a pulse takes kPulseMilliseconds, so one full cycle
// lasts two seconds.
constexpr double kPulseLowOpacity = 0.7;
constexpr int kPulseMilliseconds = 1000;

// "Pause (Ctrl+Super+P)", or the message alone when the hot key is not ours.
QString hintText(const std::optional<RecordingViewModel::HintPopoverModel>& hint) {
    // No hint gives an empty string, which clears the tooltip.
    if (!hint) {
        return {};
    }
    QString text = QString::fromStdString(hint->message);
    if (!hint->shortcuts.empty()) {
        QStringList keys;
        for (const std::string& key : hint->shortcuts) {
            keys << QString::fromStdString(key);
        }
        text += QStringLiteral(" (%1)").arg(keys.join('+'));
    }
    return text;
}

}  // namespace

RecordingView::RecordingView(std::shared_ptr<RecordingViewModel> viewModel)
    : viewModel_(std::move(viewModel)) {
    setAccessibleName("Recording bar");
    setWindowTitle("Recording");
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 6, 10, 6);
    layout->setSpacing(6);
    // Starts with the text for zero seconds, so the label has its final form before the first time
    // update arrives.
    time_ = new QLabel(QString::fromStdString(RecordingViewModel::timeText(0)), this);
    time_->setAccessibleName("Recording time");
    // A fixed-width font keeps the label's width steady as the digits change.
    QFont digits = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    digits.setBold(true);
    time_->setFont(digits);
    layout->addWidget(time_);
    pause_ = addButton("media-playback-pause", "Pause", Action::togglePause);
    finish_ = addButton("media-playback-stop", "Finish", Action::stop);
    finish_->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: white; }")
                               .arg(ViewColors::named("recordingRed").name()));
    addButton("view-refresh", "Restart", Action::reload);
    addButton("edit-delete", "Cancel", Action::cancel);
    addButton("go-down", "Hide", Action::hide);
    // Only the finish button shows text next to its icon. The other buttons show text only when
    // their icon is missing.
    finish_->setText("Finish");

    // One opacity for both pulsing buttons: they blink together.
    auto* pauseEffect = new QGraphicsOpacityEffect(pause_);
    auto* finishEffect = new QGraphicsOpacityEffect(finish_);
    pause_->setGraphicsEffect(pauseEffect);
    finish_->setGraphicsEffect(finishEffect);
    // The animation drives only the finish button's effect, and its valueChanged signal copies
    // each value to the pause effect. Opacity goes from 1.0 to 0.7 at the halfway point and back
    // to 1.0. A loop count of -1 repeats this until the animation is stopped.
    pulse_ = new QPropertyAnimation(finishEffect, "opacity", this);
    pulse_->setDuration(2 * kPulseMilliseconds);
    pulse_->setKeyValueAt(0.0, 1.0);
    pulse_->setKeyValueAt(0.5, kPulseLowOpacity);
    pulse_->setKeyValueAt(1.0, 1.0);
    pulse_->setLoopCount(-1);
    connect(pulse_, &QPropertyAnimation::valueChanged, pauseEffect,
            [pauseEffect](const QVariant& value) { pauseEffect->setOpacity(value.toDouble()); });

    timeObserver_ = viewModel_->recordingTimePublisher.sink([this](double seconds) {
        const QString text = QString::fromStdString(RecordingViewModel::timeText(seconds));
        time_->setText(text);
        // The accessible name says what the label is; a screen reader reads the time here.
        time_->setAccessibleDescription(text);
    });
    pausedObserver_ = viewModel_->paused.sink([this](bool paused) { showPaused(paused); });
}

QPushButton* RecordingView::addButton(const char* iconName, const QString& accessibleName,
                                      Action action) {
    auto* button = new QPushButton(QIcon::fromTheme(iconName), QString(), this);
    button->setAccessibleName(accessibleName);
    button->setToolTip(accessibleName);
    // The bar never takes the keyboard from what is being recorded unless clicked.
    button->setFocusPolicy(Qt::ClickFocus);
    // A missing theme icon would leave an empty button, so the accessible name is shown instead.
    if (button->icon().isNull()) {
        button->setText(accessibleName);
    }
    connect(button, &QPushButton::clicked, this, [this, action] { viewModel_->handle(action); });
    layout()->addWidget(button);
    return button;
}

void RecordingView::showPaused(bool paused) {
    pause_->setIcon(QIcon::fromTheme(paused ? "media-playback-start" : "media-playback-pause"));
    pause_->setAccessibleName(paused ? "Resume" : "Pause");
    if (pause_->icon().isNull()) {
        pause_->setText(pause_->accessibleName());
    }
    // Each pause change also rebuilds both tooltips from the model's current hints.
    updateHints();
}

void RecordingView::updateHints() {
    pause_->setToolTip(hintText(viewModel_->hint(Action::togglePause)));
    finish_->setToolTip(hintText(viewModel_->hint(Action::stop)));
}

void RecordingView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    updateHints();
    // The pulse runs only while the bar is visible; hideEvent stops it.
    pulse_->start();
}

void RecordingView::hideEvent(QHideEvent* event) {
    pulse_->stop();
    QWidget::hideEvent(event);
}

void RecordingView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    // The whole widget area is painted with the palette's window colour before the base class
    // paints.
    painter.fillRect(rect(), palette().color(QPalette::Window));
    QWidget::paintEvent(event);
}

}  // namespace mw
