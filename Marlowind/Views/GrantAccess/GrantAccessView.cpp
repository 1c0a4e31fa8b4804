/*
 * Builds the permission window from a shared view model and keeps it in step with that model. The
 * constructor lays out a heading, one row per permission made by addRow, and a default continue
 * button, and each button forwards its click to the model. A subscription to the model's
 * objectWillChange reruns render. Render reads the grant flags and sets each row's mark, the
 * screen-recording description and the enabled state of every button.
 */
#include "Marlowind/Views/GrantAccess/GrantAccessView.h"

#include "Marlowind/Views/Localizable.h"
#include "Marlowind/Views/ViewStyle.h"

#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace mw {

namespace {

// Side in points of the square status mark. addRow fixes the label to this size and render draws
// the icon at the same size, so the pixmap fills the label exactly.
constexpr int kMarkPoints = 16;

}  // namespace

GrantAccessView::GrantAccessView(std::shared_ptr<GrantAccessViewModel> model)
    : model_(std::move(model)) {
    setWindowTitle(localized("grant.access.view.title"));
    // The vertical layout must exist before addRow runs, since addRow appends each row to layout()
    // cast to QVBoxLayout.
    auto* layout = new QVBoxLayout(this);
    ViewStyle::applyWindowMargins(*layout);
    layout->addWidget(ViewStyle::heading(localized("grant.access.view.title"), this));

    recording_ =
        addRow("grant.access.view.recording.title", "grant.access.view.recording.description",
               "grant.access.view.recording.action");
    connect(recording_.button, &QPushButton::clicked, this,
            [this] { model_->requestScreenRecording(); });
    accessibility_ = addRow("grant.access.view.accessibility.title",
                            "grant.access.view.accessibility.description",
                            "grant.access.view.accessibility.action");
    connect(accessibility_.button, &QPushButton::clicked, this,
            [this] { model_->requestAccessibility(); });

    continueButton_ = ViewStyle::button(localized("grant.access.view.accessibility.start"), this);
    continueButton_->setDefault(true);
    connect(continueButton_, &QPushButton::clicked, this,
            [this] { model_->continueToRecording(); });
    layout->addWidget(continueButton_, 0, Qt::AlignRight);

    setFixedWidth(ViewStyle::kDialogWidthPoints);
    // The sink's bool is ignored because render rereads every flag from the model. The first
    // render below sets the initial state without waiting for a change.
    subscription_ = model_->objectWillChange.sink([this](bool) { render(); });
    render();
}

// Builds one permission row as a child widget: the mark in column 0, the bold title above the
// description in column 1, and the action button spanning both rows in column 2. Only the mark,
// description and button are returned, since render changes just those. Column 1's stretch gives
// the text all the spare width.
GrantAccessView::Row GrantAccessView::addRow(const char* titleKey, const char* descriptionKey,
                                             const char* actionKey) {
    auto* row = new QWidget(this);
    auto* grid = new QGridLayout(row);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(ViewStyle::kSpacingPoints);
    Row made;
    made.mark = new QLabel(row);
    made.mark->setFixedSize(kMarkPoints, kMarkPoints);
    grid->addWidget(made.mark, 0, 0, Qt::AlignTop);
    auto* title = ViewStyle::paragraph(localized(titleKey), row);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    grid->addWidget(title, 0, 1);
    made.description = ViewStyle::paragraph(localized(descriptionKey), row);
    grid->addWidget(made.description, 1, 1);
    made.button = ViewStyle::button(localized(actionKey), row);
    grid->addWidget(made.button, 0, 2, 2, 1, Qt::AlignVCenter);
    grid->setColumnStretch(1, 1);
    static_cast<QVBoxLayout*>(layout())->addWidget(row);
    return made;
}

void GrantAccessView::render() {
    // Seen and heard alike: a check mark or an exclamation mark, named for screen readers and
    // explained in a tooltip.
    const auto mark = [](QLabel& label, bool granted) {
        const QIcon icon(granted ? QStringLiteral(":/icons/icon.ready.svg")
                                 : QStringLiteral(":/icons/icon.missing.svg"));
        // Passing the label's device pixel ratio renders the icon at physical resolution, for
        // example 32×32 pixels on a 2x screen, so it stays sharp.
        label.setPixmap(icon.pixmap(QSize(kMarkPoints, kMarkPoints), label.devicePixelRatioF()));
        const QString name =
            localized(granted ? "grant.access.view.granted" : "grant.access.view.missing");
        label.setAccessibleName(name);
        label.setToolTip(name);
    };
    const bool recording = model_->isScreenRecordingGranted();
    const bool accessibility = model_->isAccessibilityGranted();
    mark(*recording_.mark, recording);
    mark(*accessibility_.mark, accessibility);
    // Without screen recording, the description is swapped for the unavailable text. It switches
    // back when the flag turns true.
    recording_.description->setText(localized(recording
                                                  ? "grant.access.view.recording.description"
                                                  : "grant.access.view.recording.unavailable"));
    // A granted permission's button is disabled, so that permission can't be asked for again.
    recording_.button->setEnabled(!recording);
    accessibility_.button->setEnabled(!accessibility);
    continueButton_->setEnabled(model_->canContinue());
}

}  // namespace mw
