/*
 * Copies the text byte by byte, dropping C0 controls, DEL and the two-byte UTF-8 form of each C1
 * control, and keeps every other byte unchanged.
 */
#include "Marlowind/Service/CommandLine/TerminalText.h"

namespace mw {

std::string terminalSafe(std::string_view text) {
    std::string safe;
    safe.reserve(text.size());
    for (std::size_t index = 0; index < text.size(); ++index) {
        const auto byte = static_cast<unsigned char>(text[index]);
        if (byte < 0x20 || byte == 0x7F) {
            continue;
        }
        // U+0080 to U+009F are encoded as 0xC2 0x80 to 0xC2 0x9F.
        if (byte == 0xC2 && index + 1 < text.size()) {
            const auto next = static_cast<unsigned char>(text[index + 1]);
            // "\xC2\x9B" loses both bytes, while "\xC2\xA9" or a lone trailing 0xC2 is kept as it
            // is.
            if (next >= 0x80 && next <= 0x9F) {
                ++index;
                continue;
            }
        }
        safe += text[index];
    }
    return safe;
}

}  // namespace mw
