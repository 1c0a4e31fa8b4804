#include "Marlowind/DesktopPreparation/CommandOutput.h"

#include <cstdio>
#include <string>

namespace mw {

void printCommandLine(std::string_view prefix, std::string_view text) {
    std::string line;
    line.reserve(prefix.size() + text.size() + 1);
    line.append(prefix).append(text);
    if (line.empty() || line.back() != '\n') {
        line.push_back('\n');
    }
    // One write of the whole line: stdio locks the stream for the call.
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

}  // namespace mw
