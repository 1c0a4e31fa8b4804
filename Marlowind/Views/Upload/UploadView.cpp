/*
 * Builds the upload window as five screens in one QStackedLayout, all created once in the
 * constructor. The model's shownState picks which screen is shown. User input flows from the
 * widgets to the model through send() and model methods, and the subscriptions push model values
 * back into the widgets. workspaces_ keeps the last workspace list so that a picker index can be
 * mapped back to its DTO. subscribe() runs last because its handlers dereference widgets that the
 * make*Screen methods create.
 */
#include "Marlowind/Views/Upload/UploadView.h"

#include "Marlowind/Views/Localizable.h"
#include "Marlowind/Views/Upload/ProgressRing.h"
#include "Marlowind/Views/ViewStyle.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace mw {

namespace {

using State = UploadViewModel::StateMode;

// Together with the side margins, this fixes the window width at 400 + 2 × 48 = 496.
constexpr int kContentWidthPoints = 400;
constexpr int kTopMarginPoints = 32;
constexpr int kSideMarginPoints = 48;
constexpr int kRingDiameterPoints = 200;

// Renders the resource icon as a square pixmap and gives the label a name for screen readers.
QLabel* image(const char* resource, int sizePoints, const QString& name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setPixmap(QIcon(QString::fromUtf8(resource)).pixmap(sizePoints, sizePoints));
    label->setAlignment(Qt::AlignHCenter);
    label->setAccessibleName(name);
    return label;
}

QLabel* logo(QWidget* parent) {
    return image(":/icons/marlowind.svg", 48, QStringLiteral("Marlowind"), parent);
}

// The margins are zero because the outer layout in the constructor already supplies the window
// margins.
QVBoxLayout* screenLayout(QWidget* screen) {
    auto* layout = new QVBoxLayout(screen);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(ViewStyle::kSpacingPoints);
    return layout;
}

// A field's label whose text is also the field's accessible name.
QLabel* fieldLabel(const char* key, QWidget* field, QWidget* parent) {
    auto* label = new QLabel(localized(key), parent);
    label->setBuddy(field);
    field->setAccessibleName(localized(key));
    return label;
}

// The stretch pushes the left button to the left edge and the right button to the right edge. The
// caller takes the unparented layout when it adds it.
QHBoxLayout* buttonRow(QPushButton* left, QPushButton* right) {
    auto* row = new QHBoxLayout;
    row->addWidget(left);
    row->addStretch(1);
    row->addWidget(right);
    return row;
}

}  // namespace

UploadView::UploadView(std::shared_ptr<UploadViewModel> model) : model_(std::move(model)) {
    setWindowTitle(localized("upload.view.title"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(kSideMarginPoints, kTopMarginPoints, kSideMarginPoints,
                              kSideMarginPoints);
    // The screens are nested inside the outer layout, so every screen gets the same margins.
    screens_ = new QStackedLayout;
    outer->addLayout(screens_);
    formScreen_ = makeFormScreen();
    progressScreen_ = makeProgressScreen();
    errorScreen_ = makeErrorScreen();
    completeScreen_ = makeCompleteScreen();
    // Shown for preparing and editing, which have no content of their own.
    emptyScreen_ = new QWidget(this);
    // Insertion order matters: the first widget added, the form, is current until showScreen
    // switches.
    for (QWidget* screen :
         {formScreen_, progressScreen_, errorScreen_, completeScreen_, emptyScreen_}) {
        screens_->addWidget(screen);
    }
    setFixedWidth(kContentWidthPoints + 2 * kSideMarginPoints);
    subscribe();
}

QWidget* UploadView::makeFormScreen() {
    auto* screen = new QWidget(this);
    auto* layout = screenLayout(screen);
    layout->addWidget(logo(screen));
    layout->addWidget(ViewStyle::heading(localized("upload.view.input.name.title"), screen));
    layout->addWidget(
        ViewStyle::paragraph(localized("upload.view.input.name.description"), screen));

    nameField_ = new QLineEdit(screen);
    nameField_->setPlaceholderText(localized("upload.view.input.name.placeholder"));
    nameField_->setAccessibleName(localized("upload.view.input.name.title"));
    // textEdited fires only for user edits and not for setText, so the name sink writing the field
    // back does not echo into the model.
    connect(nameField_, &QLineEdit::textEdited, this,
            [this](const QString& text) { model_->name.send(text.toStdString()); });
    connect(nameField_, &QLineEdit::returnPressed, this, [this] { model_->upload(); });
    layout->addWidget(nameField_);

    capturePicker_ = new QComboBox(screen);
    // Items follow kAllCaptureTypes order, so combo index i means kAllCaptureTypes[i]. Both the
    // handler below and the captureType sink rely on this.
    for (const CaptureType type : kAllCaptureTypes) {
        capturePicker_->addItem(localized(localizationKey(type)));
    }
    layout->addWidget(fieldLabel("upload.view.input.capture.title", capturePicker_, screen));
    layout->addWidget(capturePicker_);
    // activated fires only for a user choice and not for setCurrentIndex. The bounds check drops
    // an index such as -1.
    connect(capturePicker_, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && index < static_cast<int>(kAllCaptureTypes.size())) {
            model_->captureType.send(kAllCaptureTypes[static_cast<std::size_t>(index)]);
        }
    });

    workspacePicker_ = new QComboBox(screen);
    layout->addWidget(
        fieldLabel("upload.view.input.capture.workspace.title", workspacePicker_, screen));
    layout->addWidget(workspacePicker_);
    // The index maps into workspaces_, which renderWorkspaces fills in the same order as the
    // items.
    connect(workspacePicker_, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && index < static_cast<int>(workspaces_.size())) {
            model_->chooseWorkspace(workspaces_[static_cast<std::size_t>(index)]);
        }
    });

    auto* cancel = ViewStyle::button(localized("cancel.restart.view.input.button.action"), screen);
    connect(cancel, &QPushButton::clicked, this, [this] { model_->cancel(); });
    uploadButton_ = ViewStyle::button(localized("upload.view.input.button.action"), screen);
    uploadButton_->setIcon(QIcon(QStringLiteral(":/icons/icon.share.svg")));
    uploadButton_->setDefault(true);
    connect(uploadButton_, &QPushButton::clicked, this, [this] { model_->upload(); });
    layout->addStretch(1);  // the screens share the tallest one's height
    layout->addSpacing(ViewStyle::kSpacingPoints);
    layout->addLayout(buttonRow(cancel, uploadButton_));
    return screen;
}

QWidget* UploadView::makeProgressScreen() {
    auto* screen = new QWidget(this);
    auto* layout = screenLayout(screen);
    layout->addWidget(logo(screen));
    layout->addWidget(ViewStyle::heading(localized("upload.view.progress.info.title"), screen));
    layout->addWidget(
        ViewStyle::paragraph(localized("upload.view.progress.info.description"), screen));
    ring_ = new ProgressRing(kRingDiameterPoints, screen);
    ring_->setAccessibleName(localized("upload.view.progress.ring"));
    layout->addWidget(ring_, 0, Qt::AlignHCenter);
    // Kept as a member so that renderButtons can enable it only once an uploaded recording exists.
    progressEditorButton_ =
        ViewStyle::button(localized("upload.view.progress.button.launch-editor"), screen);
    connect(progressEditorButton_, &QPushButton::clicked, this, [this] { model_->launchEditor(); });
    layout->addWidget(progressEditorButton_, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    return screen;
}

QWidget* UploadView::makeErrorScreen() {
    auto* screen = new QWidget(this);
    auto* layout = screenLayout(screen);
    layout->addWidget(logo(screen));
    layout->addStretch(1);
    auto* title = ViewStyle::heading(QStringLiteral("Unable upload files"), screen);
    title->setAlignment(Qt::AlignHCenter);
    layout->addWidget(title);
    auto* description = ViewStyle::paragraph(localized("upload.view.error.description"), screen);
    description->setAlignment(Qt::AlignHCenter);
    layout->addWidget(description);
    auto* newRecording =
        ViewStyle::button(localized("upload.view.progress.button.new-recording"), screen);
    connect(newRecording, &QPushButton::clicked, this, [this] { model_->newRecording(); });
    auto* tryAgain = ViewStyle::button(QStringLiteral("Try again"), screen);
    tryAgain->setDefault(true);
    // Try again reuses upload(), the same action the form's Upload button triggers.
    connect(tryAgain, &QPushButton::clicked, this, [this] { model_->upload(); });
    layout->addStretch(1);  // the screens share the tallest one's height
    layout->addSpacing(ViewStyle::kSpacingPoints);
    layout->addLayout(buttonRow(newRecording, tryAgain));
    return screen;
}

QWidget* UploadView::makeCompleteScreen() {
    auto* screen = new QWidget(this);
    auto* layout = screenLayout(screen);
    layout->addWidget(logo(screen));
    layout->addStretch(1);
    layout->addWidget(
        image(":/icons/icon.ready.svg", 64, localized("done.view.progress.info.title"), screen));
    auto* title = ViewStyle::heading(localized("done.view.progress.info.title"), screen);
    title->setAlignment(Qt::AlignHCenter);
    layout->addWidget(title);
    auto* newRecording =
        ViewStyle::button(localized("upload.view.progress.button.new-recording"), screen);
    connect(newRecording, &QPushButton::clicked, this, [this] { model_->newRecording(); });
    auto* editor =
        ViewStyle::button(localized("upload.view.progress.button.launch-editor"), screen);
    editor->setDefault(true);
    connect(editor, &QPushButton::clicked, this, [this] { model_->launchEditor(); });
    layout->addStretch(1);  // the screens share the tallest one's height
    layout->addSpacing(ViewStyle::kSpacingPoints);
    layout->addLayout(buttonRow(newRecording, editor));
    return screen;
}

void UploadView::subscribe() {
    // The subjects send on the GUI thread; the view holds the model, so these tokens end with
    // the view before the model can go.
    model_->shownState.sink([this](State mode) { showScreen(mode); }).store(subscriptions_);
    // A state change only refreshes button enabling. The screen itself follows shownState.
    model_->state.sink([this](State) { renderButtons(); }).store(subscriptions_);
    model_->name
        .sink([this](const std::string& text) {
            const QString shown = QString::fromStdString(text);
            // Comparing first avoids setText on an echo of the user's own typing, which would move
            // the cursor to the end.
            if (nameField_->text() != shown) {
                nameField_->setText(shown);
            }
        })
        .store(subscriptions_);
    model_->captureType
        .sink([this](CaptureType type) {
            // If the type is not in kAllCaptureTypes, the picker keeps its current selection.
            for (std::size_t index = 0; index < kAllCaptureTypes.size(); ++index) {
                if (kAllCaptureTypes[index] == type) {
                    capturePicker_->setCurrentIndex(static_cast<int>(index));
                }
            }
        })
        .store(subscriptions_);
    model_->workspacesUpdater
        .sink([this](const std::vector<UploadWorkspaceInfoDto>& list) { renderWorkspaces(list); })
        .store(subscriptions_);
    // A new current workspace both reselects the picker and refreshes the Upload button's
    // enabling.
    model_->currentWorkspace
        .sink([this](const UploadWorkspaceInfoDto&) {
            renderCurrentWorkspace();
            renderButtons();
        })
        .store(subscriptions_);
    // QProgressBar ignores values outside its 0–100 range, so such a percent leaves the ring
    // unchanged.
    model_->progress.sink([this](int percent) { ring_->setValue(percent); }).store(subscriptions_);
    model_->uploadedRecording
        .sink([this](const std::optional<UploadFilesInfoDto>&) { renderButtons(); })
        .store(subscriptions_);
}

void UploadView::showScreen(State mode) {
    switch (mode) {
        case State::idle:
            screens_->setCurrentWidget(formScreen_);
            // Returning to the form puts the keyboard in the name field.
            nameField_->setFocus();
            break;
        case State::processing:
            screens_->setCurrentWidget(progressScreen_);
            break;
        case State::error:
            screens_->setCurrentWidget(errorScreen_);
            break;
        case State::complete:
            screens_->setCurrentWidget(completeScreen_);
            break;
        case State::preparing:
        case State::editing:
            screens_->setCurrentWidget(emptyScreen_);
            break;
    }
    // Resizes the view to its size hint after the switch. The width stays as fixed by the
    // constructor.
    adjustSize();
}

// The list is copied before the items are rebuilt so that picker indices and workspaces_ stay
// aligned. An empty list disables the picker. clear() drops the selection, so the current
// workspace is selected again at the end.
void UploadView::renderWorkspaces(const std::vector<UploadWorkspaceInfoDto>& workspaces) {
    workspaces_ = workspaces;
    workspacePicker_->clear();
    for (const auto& workspace : workspaces_) {
        workspacePicker_->addItem(QString::fromStdString(workspace.name));
    }
    workspacePicker_->setEnabled(!workspaces_.empty());
    renderCurrentWorkspace();
}

// The current workspace is matched with the DTO's operator==. With no match, index -1 leaves the
// picker blank.
void UploadView::renderCurrentWorkspace() {
    const auto current = model_->currentWorkspace.value();
    for (std::size_t index = 0; index < workspaces_.size(); ++index) {
        if (workspaces_[index] == current) {
            workspacePicker_->setCurrentIndex(static_cast<int>(index));
            return;
        }
    }
    workspacePicker_->setCurrentIndex(-1);
}

void UploadView::renderButtons() {
    // Upload follows canUpload(). The progress screen's editor button stays disabled until
    // uploadedRecording holds a value.
    uploadButton_->setEnabled(model_->canUpload());
    progressEditorButton_->setEnabled(model_->uploadedRecording.value().has_value());
}

}  // namespace mw
