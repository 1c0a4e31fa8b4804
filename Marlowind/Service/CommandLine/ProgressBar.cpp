/*
 * Shows upload progress as text. render builds a 30-character bar with a right-aligned percentage.
 * update redraws that bar over the same line with a carriage return, or writes a new line each
 * time the tens digit changes. finish closes a redrawn line. shownPercent_ starts at -1, so the
 * first update always prints.
 */
#include "Marlowind/Service/CommandLine/ProgressBar.h"

#include <algorithm>
#include <ostream>
#include <utility>

namespace mw {

ProgressBar::ProgressBar(std::ostream& stream, bool interactive, std::string label)
    : stream_(stream), interactive_(interactive), label_(std::move(label)) {}

std::string ProgressBar::render(int percent, const std::string& label) {
    const int clamped = std::clamp(percent, 0, 100);
    // Integer division rounds down. 50% fills 15 of the 30 characters, and 33% fills 990 / 100 =
    // 9.
    const int filled = clamped * kWidthCharacters / 100;
    std::string text = "[";
    text.append(static_cast<std::size_t>(filled), '#');
    text.append(static_cast<std::size_t>(kWidthCharacters - filled), '.');
    text += "] ";
    const std::string number = std::to_string(clamped);
    // Pads the number to three characters, so " 50" and "100" line up.
    text.append(3 - number.size(), ' ');
    text += number + "% " + label;
    return text;
}

void ProgressBar::update(int percent) {
    const int clamped = std::clamp(percent, 0, 100);
    if (clamped == shownPercent_) {
        return;
    }
    if (interactive_) {
        stream_ << '\r' << render(clamped, label_) << std::flush;
    } else if (shownPercent_ < 0 || clamped / 10 != shownPercent_ / 10) {
        stream_ << render(clamped, label_) << '\n' << std::flush;
    }
    shownPercent_ = clamped;
}

void ProgressBar::finish() {
    if (interactive_ && shownPercent_ >= 0) {
        stream_ << '\n' << std::flush;
    }
}

}  // namespace mw
