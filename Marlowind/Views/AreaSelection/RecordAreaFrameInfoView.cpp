/*
 * Builds the panel beside the recording area: fields for the size and position, a menu of aspect
 * ratios, a menu of saved dimensions and the record button. Each user action is forwarded to
 * RecordAreaFrameInfoViewModel, and the panel redraws from that view model's subjects.
 * objectWillChange refreshes the four fields, and aspectRatio sets the ratio button's text. Both
 * menus are rebuilt each time they open, so they always show the view model's current values.
 * fields_ maps each Field to its line edit and is filled while the grid is built.
 */
#include "Marlowind/Views/AreaSelection/RecordAreaFrameInfoView.h"

#include "Marlowind/Views/ViewColors.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <cmath>

namespace mw {
namespace {

using Field = RecordAreaFrameInfoViewModel::Field;

QString labelOf(AspectRatioOptions option) {
    switch (option) {
        case AspectRatioOptions::any:
            return QStringLiteral("Free");
        case AspectRatioOptions::wide:
            return QStringLiteral("Wide 16:9");
        case AspectRatioOptions::classic:
            return QStringLiteral("Classic 4:3");
        case AspectRatioOptions::square:
            return QStringLiteral("Square 1:1");
        case AspectRatioOptions::tall:
            return QStringLiteral("Tall 3:4");
        case AspectRatioOptions::vertical:
            return QStringLiteral("Vertical 9:16");
    }
    // Reached only for a value outside the listed options; it gives an empty label.
    return {};
}

QString dimensionsText(const fnd::Rect& rect) {
    // Fractions are truncated, not rounded, so a 1280.7 by 720.2 rect reads "1280 ✕ 720".
    return QStringLiteral("%1 ✕ %2")
        .arg(static_cast<long long>(std::trunc(rect.width())))
        .arg(static_cast<long long>(std::trunc(rect.height())));
}

}  // namespace

QString RecordAreaFrameInfoView::aspectButtonText(AspectRatioOptions option) {
    const auto locked = ratio(option);
    if (!locked) {
        return QStringLiteral("Aspect ratio");
    }
    // A locked ratio of width 16.0 and height 9.0 rounds to "16:9".
    return QStringLiteral("%1:%2").arg(std::lround(locked->width)).arg(std::lround(locked->height));
}

RecordAreaFrameInfoView::RecordAreaFrameInfoView(
    std::shared_ptr<RecordAreaFrameInfoViewModel> viewModel)
    : viewModel_(std::move(viewModel)) {
    setAccessibleName("Area settings");
    setAutoFillBackground(true);
    const fnd::Size size = RecordAreaFrameInfoViewModel::kInfoSize;
    // The panel's size is fixed to the view model's kInfoSize and does not follow its contents.
    setFixedSize(static_cast<int>(size.width), static_cast<int>(size.height));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(8);
    auto* grid = new QGridLayout();
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(6);
    // Each row has a 54-pixel label in column 0, a field in column 1, a separator in column 2 and
    // a field in column 3. The Position row passes an empty separator.
    auto addRow = [&](int row, const QString& label, Field first, const QString& firstName,
                      const QString& separator, Field second, const QString& secondName) {
        auto* title = new QLabel(label, this);
        title->setFixedWidth(54);
        grid->addWidget(title, row, 0);
        grid->addWidget(makeField(first, firstName), row, 1);
        grid->addWidget(new QLabel(separator, this), row, 2, Qt::AlignCenter);
        grid->addWidget(makeField(second, secondName), row, 3);
    };
    addRow(0, QStringLiteral("Size"), Field::width, QStringLiteral("Width"), QStringLiteral("×"),
           Field::height, QStringLiteral("Height"));
    addRow(1, QStringLiteral("Position"), Field::x, QStringLiteral("X"), QString(), Field::y,
           QStringLiteral("Y"));
    layout->addLayout(grid);

    aspectButton_ = new QToolButton(this);
    aspectButton_->setAccessibleName("Aspect ratio");
    aspectButton_->setToolTip("Lock the area's proportions");
    aspectButton_->setPopupMode(QToolButton::InstantPopup);
    aspectButton_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    aspectButton_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    aspectMenu_ = new QMenu(aspectButton_);
    aspectMenu_->setAccessibleName("Aspect ratios");
    aspectButton_->setMenu(aspectMenu_);
    // The menu is filled just before it opens, so its check mark follows the current aspect ratio.
    connect(aspectMenu_, &QMenu::aboutToShow, this, [this] { fillAspectMenu(); });
    layout->addWidget(aspectButton_);

    savedButton_ = new QToolButton(this);
    savedButton_->setText("Saved dimensions");
    savedButton_->setAccessibleName("Saved dimensions");
    savedButton_->setToolTip("Choose, save or remove area sizes");
    savedButton_->setPopupMode(QToolButton::InstantPopup);
    savedButton_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    savedMenu_ = new QMenu(savedButton_);
    savedMenu_->setAccessibleName("Saved dimensions list");
    savedButton_->setMenu(savedMenu_);
    // Rebuilt on each opening, so the entries and the indexes captured for removal match the
    // current saved list.
    connect(savedMenu_, &QMenu::aboutToShow, this, [this] { fillSavedMenu(); });
    layout->addWidget(savedButton_);
    layout->addStretch(1);

    record_ = new QPushButton(QIcon::fromTheme("media-record"), "Record", this);
    record_->setAccessibleName("Record area");
    record_->setToolTip("Start recording this area");
    record_->setDefault(true);
    QPalette red = record_->palette();
    red.setColor(QPalette::Button, ViewColors::named("recordingRed"));
    red.setColor(QPalette::ButtonText, Qt::white);
    record_->setPalette(red);
    connect(record_, &QPushButton::clicked, this, [this] { viewModel_->start(); });
    layout->addWidget(record_);

    // Both subscriptions are stored in observers_, so they end together with the view.
    viewModel_->objectWillChange.sink([this](bool) { refreshFields(); }).store(observers_);
    viewModel_->aspectRatio
        .sink([this](AspectRatioOptions option) {
            // The button shows the ratio as text, such as "16:9 ▾", or "Aspect ratio ▾" when none
            // is locked.
            aspectButton_->setText(aspectButtonText(option) + QStringLiteral(" ▾"));
        })
        .store(observers_);
    // Fills the fields once, without waiting for the first change notice.
    refreshFields();
}

QLineEdit* RecordAreaFrameInfoView::makeField(Field field, const QString& name) {
    auto* edit = new QLineEdit(this);
    edit->setAccessibleName(name);
    edit->setPlaceholderText(name);
    edit->setFixedWidth(64);
    edit->setAlignment(Qt::AlignRight);
    // Every keystroke moves or resizes the area; what is not a digit is left out there.
    connect(edit, &QLineEdit::textEdited, this, [this, field](const QString& text) {
        viewModel_->setValue(text.toStdString(), field);
    });
    connect(edit, &QLineEdit::returnPressed, this, [this, edit] {
        // The modified flag is cleared before refreshing, so the submitted field takes the model's
        // confirmed value even while it keeps the focus.
        viewModel_->confirmSize();
        edit->setModified(false);
        refreshFields();
    });
    connect(edit, &QLineEdit::editingFinished, this, [this, edit] {
        edit->setModified(false);
        refreshFields();
    });
    fields_[field] = edit;
    return edit;
}

void RecordAreaFrameInfoView::refreshFields() {
    // Runs on every change notice from the view model, including those caused by typing in a
    // field.
    for (const auto& [field, edit] : fields_) {
        // The field being typed into keeps the user's text until it is left or submitted.
        if (edit->hasFocus() && edit->isModified()) {
            continue;
        }
        const QString text = QString::fromStdString(viewModel_->text(field));
        // Text is set only when it differs, so an unchanged field keeps its cursor.
        if (edit->text() != text) {
            edit->setText(text);
        }
        edit->setModified(false);
    }
}

void RecordAreaFrameInfoView::fillAspectMenu() {
    // Old actions and their connections are dropped before the options are added again.
    aspectMenu_->clear();
    const AspectRatioOptions current = viewModel_->aspectRatio.value();
    for (const AspectRatioOptions option : kAllAspectRatioOptions) {
        QAction* action = aspectMenu_->addAction(labelOf(option));
        action->setCheckable(true);
        action->setChecked(option == current);
        connect(action, &QAction::triggered, this,
                [this, option] { viewModel_->setAspectRatio(option); });
    }
}

void RecordAreaFrameInfoView::fillSavedMenu() {
    savedMenu_->clear();
    const auto saved = viewModel_->savedDimensions.value();
    for (std::size_t index = 0; index < saved.size(); ++index) {
        // The entry is copied by value, so the button still applies these dimensions even if the
        // saved list changes.
        const fnd::Rect entry = saved[index];
        auto* row = new QWidget(savedMenu_);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(8, 2, 4, 2);
        auto* choose = new QPushButton(dimensionsText(entry), row);
        choose->setFlat(true);
        choose->setAccessibleName(dimensionsText(entry));
        QFont semibold = choose->font();
        semibold.setWeight(QFont::DemiBold);
        choose->setFont(semibold);
        auto* remove = new QToolButton(row);
        remove->setIcon(QIcon::fromTheme("user-trash", QIcon::fromTheme("edit-delete")));
        remove->setIconSize(QSize(18, 18));
        remove->setText("Remove");
        remove->setAccessibleName("Remove " + dimensionsText(entry));
        remove->setToolTip("Remove these dimensions");
        rowLayout->addWidget(choose, 1);
        rowLayout->addWidget(remove);
        auto* action = new QWidgetAction(savedMenu_);
        action->setDefaultWidget(row);
        action->setText(dimensionsText(entry));
        savedMenu_->addAction(action);
        connect(choose, &QPushButton::clicked, this, [this, entry] {
            // The menu closes before the model changes, so a list that shrinks never leaves a
            // stale row on screen.
            savedMenu_->close();
            viewModel_->applyDimensions(entry);
        });
        // The index refers to the list as it stood when the menu opened. The menu is rebuilt on
        // each opening, so it stays valid.
        connect(remove, &QToolButton::clicked, this, [this, index] {
            savedMenu_->close();
            viewModel_->removeDimensions(index);
        });
    }
    // The separator appears only between saved rows and the save action.
    if (!saved.empty()) {
        savedMenu_->addSeparator();
    }
    QAction* save = savedMenu_->addAction("Save current dimensions");
    connect(save, &QAction::triggered, this, [this] { viewModel_->saveCurrentDimensions(); });
}

void RecordAreaFrameInfoView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        // Escape cancels the whole area selection, not just the panel.
        viewModel_->recordAreaViewModel()->cancel();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace mw
