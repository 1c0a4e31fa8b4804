#pragma once

#include <iosfwd>
#include <string>

namespace mw {

// The upload's progress on a terminal: one line redrawn in place ("[#####.....]  50% label");
// where the stream is not a terminal, a line at every tenth instead, so logs stay short.
//
// THREADING CONTRACT: main thread only.
class ProgressBar {
public:
    static constexpr int kWidthCharacters = 30;

    ProgressBar(std::ostream& stream, bool interactive, std::string label);

    void update(int percent);
    // Ends the line (when one is being redrawn).
    void finish();

    static std::string render(int percent, const std::string& label);

private:
    std::ostream& stream_;
    const bool interactive_;
    const std::string label_;
    int shownPercent_ = -1;
};

}  // namespace mw
