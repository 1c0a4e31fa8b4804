#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Marlowind/Update/Framework/AppcastItem.h"

namespace mw {

// Reads an update feed: an RSS 2.0 document whose items carry our elements and attributes in
// the namespace kNamespace (any prefix):
//
//   <item>
//     <title>Marlowind 0.2.0</title>
//     <pubDate>Sat, 12 Dec 2026 10:00:00 +0000</pubDate>
//     <mw:version>0.2.0</mw:version>
//     <mw:shortVersionString>0.2</mw:shortVersionString>
//     <mw:criticalUpdate/>
//     <mw:minimumSystemVersion>12</mw:minimumSystemVersion>
//     <mw:releaseNotesLink>https://.../0.2.0.html</mw:releaseNotesLink>
//     <enclosure url="https://.../marlowind-0.2.0.tar.gz" length="123"
//                type="application/gzip" mw:edSignature="BASE64"/>
//   </item>
//
// An item without a version, without an https enclosure address or without a signature is
// left out: nothing could be installed from it. The version may also be an attribute of the
// enclosure. Only the document's own text is read (no external entities, no network).
//
// THREADING CONTRACT: stateless; safe from any thread.
class AppcastParser {
public:
    static constexpr const char* kNamespace = "https://marlowind.com/xml-namespaces/update";

    struct Result {
        std::vector<AppcastItem> items;
        std::optional<std::string> error;  // the document is not a feed
    };

    static Result parse(std::string_view document);

    // "Sat, 12 Dec 2026 10:00:00 +0000" (RFC 822 with a four-digit year from 1970 to 2200; the
    // day name is optional; zones +hhmm, -hhmm, GMT, UT, UTC, Z); absent when the text is not
    // such a date.
    static std::optional<std::chrono::system_clock::time_point> parseDate(std::string_view text);
};

}  // namespace mw
