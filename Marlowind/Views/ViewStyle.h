#pragma once

#include <QString>

class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace mw {

// The few layout rules every window shares: margins, the dialog width, headings and
// paragraphs in the desktop's font, buttons whose accessible name is their text (the name the
// GUI tests and screen readers find them by). Colours come from the desktop's palette.
//
// THREADING CONTRACT: GUI thread only.
class ViewStyle {
public:
    static constexpr int kDialogWidthPoints = 440;
    static constexpr int kMarginPoints = 20;
    static constexpr int kSpacingPoints = 12;

    static void applyWindowMargins(QVBoxLayout& layout);
    static QLabel* heading(const QString& text, QWidget* parent);
    static QLabel* paragraph(const QString& text, QWidget* parent);
    static QPushButton* button(const QString& text, QWidget* parent);
};

}  // namespace mw
