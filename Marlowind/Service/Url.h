#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace mw {

// An absolute address split into its parts. Parsing and assembling go through libcurl's URL
// parser, so what we send is exactly what the transport will understand.
//
// THREADING CONTRACT: plain value; parse/assemble are reentrant and safe from any thread.
class Url {
public:
    // Parses an absolute address; nullopt when it has no scheme or host or is malformed.
    static std::optional<Url> parse(std::string_view text);

    // Assembles scheme, host (which may carry ":port"), path and an empty query: no "?" is
    // added. nullopt when the parts do not form a valid address.
    static std::optional<Url> fromComponents(std::string_view scheme, std::string_view host,
                                             std::string_view path);

    const std::string& scheme() const { return scheme_; }
    // Host name without the port; the cookie domain.
    const std::string& host() const { return host_; }
    // The port as written, empty when none.
    const std::string& port() const { return port_; }
    // The path, "/" when the address has none.
    const std::string& path() const { return path_; }
    // The raw query without "?", empty when none.
    const std::string& query() const { return query_; }
    const std::string& string() const { return text_; }

    bool operator==(const Url& other) const { return text_ == other.text_; }

private:
    Url() = default;
    static std::optional<Url> parseOnce(std::string_view text);

    std::string scheme_;
    std::string host_;
    std::string port_;
    std::string path_;
    std::string query_;
    std::string text_;
};

}  // namespace mw
