/*
 * Builds the shared window layout and the labels and buttons of every view. Each factory allocates
 * a widget handed to `parent`, which as its Qt parent deletes it, and sets its accessible name to
 * its visible text.
 */
#include "Marlowind/Views/ViewStyle.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace mw {

void ViewStyle::applyWindowMargins(QVBoxLayout& layout) {
    layout.setContentsMargins(kMarginPoints, kMarginPoints, kMarginPoints, kMarginPoints);
    layout.setSpacing(kSpacingPoints);
}

QLabel* ViewStyle::heading(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    // Headings scale whatever size the desktop font has, so a 10-point font gives a 13-point
    // heading.
    font.setPointSizeF(font.pointSizeF() * 1.3);
    font.setBold(true);
    label->setFont(font);
    label->setWordWrap(true);
    label->setAccessibleName(text);
    return label;
}

QLabel* ViewStyle::paragraph(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setAccessibleName(text);
    return label;
}

QPushButton* ViewStyle::button(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setAccessibleName(text);
    return button;
}

}  // namespace mw
