/*
 * Builds the update window's labels, progress bar and four buttons once, wires each button to its
 * model call, then redraws from each content value the model publishes. render only toggles
 * visibility and text: a missing optional hides its label, and a false flag hides its button. The
 * window then resizes to whatever remains visible.
 */
#include "Marlowind/Views/SoftwareUpdate/SoftwareUpdateView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "Marlowind/Update/SoftwareUpdateDomain.h"
#include "Marlowind/Views/Localizable.h"

namespace mw {
namespace {

// This is the bar's range: a fraction from 0.0 to 1.0 becomes 0 to 1000 steps, so 0.4237 shows as
// 423 after truncation.
constexpr int kProgressSteps = 1000;
constexpr int kWidthPoints = 440;
constexpr int kMarginPoints = 20;

QLabel* textLabel(QWidget* parent, bool heading) {
    auto* label = new QLabel(parent);
    label->setWordWrap(true);
    // Headings are bold and 1.25 times the label's font size, so 10 points becomes 12.5.
    if (heading) {
        QFont font = label->font();
        font.setBold(true);
        font.setPointSizeF(font.pointSizeF() * 1.25);
        label->setFont(font);
    }
    return label;
}

// A button found by its text, by people and by the tests alike.
QPushButton* button(const QString& text, QWidget* parent) {
    auto* made = new QPushButton(text, parent);
    made->setAccessibleName(text);
    return made;
}

}  // namespace

SoftwareUpdateView::SoftwareUpdateView(std::shared_ptr<SoftwareUpdateViewModel> model)
    : model_(std::move(model)) {
    namespace Keys = SoftwareUpdateDomain::Keys;
    setWindowTitle(localized("softwareupdater.window.title"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kMarginPoints, kMarginPoints, kMarginPoints, kMarginPoints);
    title_ = textLabel(this, true);
    version_ = textLabel(this, false);
    description_ = textLabel(this, false);
    progressLabel_ = textLabel(this, false);
    progress_ = new QProgressBar(this);
    progress_->setRange(0, kProgressSteps);
    progress_->setTextVisible(false);
    for (QWidget* each : std::initializer_list<QWidget*>{title_, version_, description_,
                                                         progressLabel_, progress_}) {
        layout->addWidget(each);
    }

    auto* buttons = new QHBoxLayout();
    // The stretch placed before the buttons pushes them to the right edge.
    buttons->addStretch(1);
    dismiss_ = button(localized(Keys::dismissButton), this);
    cancel_ = button(localized(Keys::cancelButton), this);
    close_ = button(localized(Keys::closeButton), this);
    update_ = button(localized(Keys::updateButton), this);
    // As the default button, it is triggered by Enter in the window.
    update_->setDefault(true);
    for (QPushButton* each : {dismiss_, cancel_, close_, update_}) {
        buttons->addWidget(each);
    }
    layout->addLayout(buttons);
    // Each button only forwards to the model; what appears next comes back through content.
    connect(update_, &QPushButton::clicked, this, [this] { model_->updateTapped(); });
    connect(dismiss_, &QPushButton::clicked, this, [this] { model_->dismissTapped(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { model_->cancelTapped(); });
    connect(close_, &QPushButton::clicked, this, [this] { model_->closeTapped(); });

    // Only the width is fixed, and render's adjustSize sets the height to the visible rows. The
    // subscription is made last so that any content it delivers finds every widget already built.
    setFixedWidth(kWidthPoints);
    // The model sends on the GUI thread; the token ends with the view.
    contentSubscription_ =
        model_->content.sink([this](const SoftwareUpdateViewContent& content) { render(content); });
}

void SoftwareUpdateView::render(const SoftwareUpdateViewContent& content) {
    // A label without text is hidden and emptied, and its accessible name follows its text.
    auto show = [](QLabel* label, const std::optional<QString>& text) {
        label->setVisible(text.has_value());
        label->setText(text.value_or(QString()));
        label->setAccessibleName(text.value_or(QString()));
    };
    auto fromText = [](const std::optional<std::string>& text) -> std::optional<QString> {
        return text ? std::optional<QString>(QString::fromStdString(*text)) : std::nullopt;
    };
    auto fromKey = [](const std::optional<std::string>& key) -> std::optional<QString> {
        return key ? std::optional<QString>(localized(*key)) : std::nullopt;
    };
    // Title and version arrive as plain text, while the description and progress label arrive as
    // keys to localise.
    show(title_, fromText(content.title));
    show(version_, fromText(content.version));
    show(description_, fromKey(content.descriptionKey));
    show(progressLabel_, fromKey(content.progressLabelKey));
    progress_->setVisible(content.progress.has_value());
    // Without progress the bar is hidden and set to 0; a progress of 0.5 sets it to 500.
    progress_->setValue(static_cast<int>(content.progress.value_or(0.0) * kProgressSteps));
    progress_->setAccessibleName(fromKey(content.progressLabelKey).value_or(QString()));
    update_->setVisible(content.showsUpdateButton);
    dismiss_->setVisible(content.showsDismissButton);
    cancel_->setVisible(content.showsCancelButton);
    close_->setVisible(content.showsCloseButton);
    // Shrinks or grows the window to fit the rows now visible.
    adjustSize();
}

}  // namespace mw
