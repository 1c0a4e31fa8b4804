/*
 * Decides from a request's method and framing headers, before any body byte is read, whether the
 * body may be read, returning the refusal's status and message or nothing. The checks run in a
 * fixed order, so a request with Transfer-Encoding is refused with 411 whatever its
 * Content-Length, and a GET without Content-Length passes.
 */
#include "ReferenceService/Core/Http/RequestFraming.h"

#include <charconv>

namespace mws {

std::optional<RequestFraming::Refusal> RequestFraming::check(
    const std::string& method, const std::vector<std::string>& contentLengths,
    bool hasTransferEncoding, std::uint64_t maxBodyBytes) {
    if (hasTransferEncoding) {
        return Refusal{411, "send the body with a Content-Length, without Transfer-Encoding"};
    }
    if (contentLengths.size() > 1) {
        return Refusal{413, "more than one Content-Length"};
    }
    if (contentLengths.empty()) {
        if (method == "POST" || method == "PUT" || method == "PATCH") {
            return Refusal{411, "Content-Length is required"};
        }
        return std::nullopt;
    }
    const std::string& text = contentLengths.front();
    std::uint64_t length = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), length);
    // Checked before the general parse result, so a run of digits too large for 64 bits answers
    // 413 rather than 400.
    if (error == std::errc::result_out_of_range) {
        return Refusal{413, "the request body is too large"};
    }
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return Refusal{400, "Content-Length must be a decimal number"};
    }
    if (length > maxBodyBytes) {
        return Refusal{413, "the request body is too large"};
    }
    return std::nullopt;
}

}  // namespace mws
