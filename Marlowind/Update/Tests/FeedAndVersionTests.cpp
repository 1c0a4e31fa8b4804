// The version order and the feed reader: literal versions and feeds, every field of an item,
// the items left out and the documents refused.

#include <gtest/gtest.h>

#include "Marlowind/Update/Framework/AppcastParser.h"
#include "Marlowind/Update/Framework/AppcastUpdater.h"
#include "Marlowind/Update/Framework/VersionComparator.h"

namespace mw {
namespace {

// Each pair is compared in both orders, so the result's sign must flip when the arguments swap.
TEST(VersionComparatorTest, OrdersReleasesAsTheyAreNumbered) {
    struct Case {
        const char* older;
        const char* newer;
    };
    // These cases require several rules. Numeric parts compare as numbers, so 9 < 10 and 2 < 10. A
    // pre-release comes before its release. Pre-release labels order alphabetically (alpha < beta
    // < rc), and their numbers compare numerically (beta.2 < beta.10). An extra identifier sorts
    // later (beta < beta.1). An older release precedes a newer version's pre-release. The
    // twenty-digit parts exceed the 64-bit unsigned range (about 1.8×10^19), yet must still order
    // correctly. The empty string comes first.
    const Case cases[] = {
        {"1.9", "1.10"},
        {"1.4.4-beta.2", "1.4.4"},
        {"1.4.4-beta.2", "1.4.4-beta.10"},
        {"1.4.4-alpha", "1.4.4-beta"},
        {"1.4.4-beta", "1.4.4-beta.1"},
        {"1.4.4-beta.9", "1.4.4-rc.1"},
        {"1.4.3", "1.4.4-beta.1"},
        {"0.9.99", "1.0"},
        {"1.0.0", "1.0.1"},
        {"2", "10"},
        {"1.2", "1.2.1"},
        {"99999999999999999999", "100000000000000000000"},
        {"", "0.0.1"},
    };
    for (const Case& each : cases) {
        EXPECT_LT(VersionComparator::compare(each.older, each.newer), 0)
            << each.older << " before " << each.newer;
        EXPECT_GT(VersionComparator::compare(each.newer, each.older), 0)
            << each.newer << " after " << each.older;
    }
}

// Spellings that compare equal: missing trailing parts count as zero (1.2 = 1.2.0), leading zeros
// are ignored, build metadata after '+' is ignored, and a missing part before a pre-release tag
// counts as zero.
TEST(VersionComparatorTest, TheSameReleaseWrittenDifferentlyIsEqual) {
    const std::pair<const char*, const char*> same[] = {
        {"1.2", "1.2.0"}, {"1.02", "1.2"}, {"1.4.4+build.7", "1.4.4"}, {"1.0-rc.1", "1.0.0-rc.1"}};
    for (const auto& [a, b] : same) {
        EXPECT_EQ(VersionComparator::compare(a, b), 0) << a << " vs " << b;
    }
}

// Six items are given. Only the first two carry a version, an https enclosure and a signature. The
// other four each lack exactly one of these, or use plain http, and the parser must drop them.
constexpr const char* kFeed = R"(<?xml version="1.0" encoding="utf-8"?>
<rss version="2.0" xmlns:rel="https://marlowind.com/xml-namespaces/update">
  <channel>
    <title>Marlowind</title>
    <item>
      <title>Marlowind 0.3.0</title>
      <pubDate>Sat, 12 Dec 2026 10:30:00 +0100</pubDate>
      <rel:version>0.3.0</rel:version>
      <rel:shortVersionString>0.3</rel:shortVersionString>
      <rel:criticalUpdate/>
      <rel:minimumSystemVersion>12</rel:minimumSystemVersion>
      <rel:releaseNotesLink>https://update.example/notes/0.3.0.html</rel:releaseNotesLink>
      <enclosure url="https://update.example/marlowind-0.3.0.tar.gz" length="123456"
                 type="application/gzip" rel:edSignature="c2lnbmF0dXJl"/>
    </item>
    <item>
      <title>Version in the enclosure</title>
      <enclosure url="https://update.example/marlowind-0.2.0.tar.gz" rel:version="0.2.0"
                 rel:edSignature="c2ln"/>
    </item>
    <item><title>No signature</title><rel:version>0.9.0</rel:version>
      <enclosure url="https://update.example/a.tar.gz" length="1"/></item>
    <item><title>Plain http</title><rel:version>0.9.1</rel:version>
      <enclosure url="http://update.example/a.tar.gz" rel:edSignature="c2ln"/></item>
    <item><title>No version</title>
      <enclosure url="https://update.example/a.tar.gz" rel:edSignature="c2ln"/></item>
    <item><title>No enclosure</title><rel:version>0.9.2</rel:version></item>
  </channel>
</rss>)";

// Two items out of six shows that the four uninstallable items were dropped rather than returned
// with gaps.
TEST(AppcastParserTest, ReadsEveryFieldOfAnItemAndLeavesOutWhatCannotBeInstalled) {
    const AppcastParser::Result feed = AppcastParser::parse(kFeed);
    ASSERT_FALSE(feed.error.has_value()) << *feed.error;
    ASSERT_EQ(feed.items.size(), 2u);

    // The empty criticalUpdate element alone sets isCritical. The pubDate's 10:30 at +0100 is the
    // instant 09:30 UTC, and the parser must return that instant.
    const AppcastItem& first = feed.items[0];
    EXPECT_EQ(first.versionString, "0.3.0");
    EXPECT_EQ(first.displayVersionString, "0.3");
    EXPECT_EQ(first.title, "Marlowind 0.3.0");
    EXPECT_TRUE(first.isCritical);
    EXPECT_EQ(first.minimumSystemVersion, "12");
    EXPECT_EQ(first.releaseNotesUrl, "https://update.example/notes/0.3.0.html");
    // 2026-12-12 09:30:00 UTC
    EXPECT_EQ(first.date, std::chrono::system_clock::time_point(std::chrono::seconds(1797067800)));
    EXPECT_EQ(first.fileUrl, "https://update.example/marlowind-0.3.0.tar.gz");
    EXPECT_EQ(first.contentLength, 123456u);
    // The signature is kept as the base64 text from the attribute; it is not decoded here.
    EXPECT_EQ(first.edSignature, "c2lnbmF0dXJl");

    // Without a version element, the version comes from the enclosure's attribute. Fields the item
    // leaves out stay empty instead of taking defaults.
    const AppcastItem& second = feed.items[1];
    EXPECT_EQ(second.versionString, "0.2.0");
    EXPECT_FALSE(second.isCritical);
    EXPECT_FALSE(second.contentLength.has_value());
    EXPECT_FALSE(second.date.has_value());
    EXPECT_FALSE(second.displayVersionString.has_value());
}

// Each document must yield an error. A channel-less rss is refused, while a channel with no items
// is accepted with no error.
TEST(AppcastParserTest, RefusesWhatIsNotAFeed) {
    const std::pair<const char*, const char*> documents[] = {
        {"empty", ""},
        {"not XML", "Sorry, we are down for maintenance"},
        {"unclosed", "<rss><channel><item>"},
        {"no channel", "<rss version=\"2.0\"></rss>"},
        {"HTML", "<html><body>feed</body></html>"},
    };
    for (const auto& [name, document] : documents) {
        EXPECT_TRUE(AppcastParser::parse(document).error.has_value()) << name;
    }
    EXPECT_FALSE(AppcastParser::parse("<rss><channel/></rss>").error.has_value())
        << "a feed without items is a feed";
}

// The same instant is written in four ways: with and without the day name, and with zones +0000,
// GMT and -0500. For -0500, 04:30 plus five hours gives 09:30 UTC. "Z" with the epoch start yields
// 0. Refused forms: a day February lacks, an unknown month, the ISO 8601 form, hour 25, and years
// outside the accepted range. The year 1969 falls before the epoch.
TEST(AppcastParserTest, ReadsFeedDatesWithAndWithoutTheDayName) {
    using std::chrono::seconds;
    using TimePoint = std::chrono::system_clock::time_point;
    const std::pair<const char*, std::optional<TimePoint>> dates[] = {
        {"Sat, 12 Dec 2026 09:30:00 +0000", TimePoint(seconds(1797067800))},
        {"12 Dec 2026 09:30:00 GMT", TimePoint(seconds(1797067800))},
        {"Sat, 12 Dec 2026 04:30:00 -0500", TimePoint(seconds(1797067800))},
        {"Thu, 1 Jan 1970 00:00:00 Z", TimePoint(seconds(0))},
        {"Sat, 31 Feb 2026 09:30:00 +0000", std::nullopt},
        {"Sat, 12 Foo 2026 09:30:00 +0000", std::nullopt},
        {"2026-12-12T09:30:00Z", std::nullopt},
        {"Sat, 12 Dec 2026 25:30:00 +0000", std::nullopt},
        {"Sat, 12 Dec 4052 09:30:00 +0000", std::nullopt},
        {"Sat, 12 Dec 1969 09:30:00 +0000", std::nullopt},
    };
    for (const auto& [text, expected] : dates) {
        EXPECT_EQ(AppcastParser::parseDate(text), expected) << text;
    }
}

// bestItem must return the newest item that is newer than the running version and whose minimum
// system version the host meets. A missing host version filters nothing.
TEST(AppcastUpdaterTest, PicksTheNewestItemNewerThanTheRunningVersionThatRunsHere) {
    auto item = [](const char* version, std::optional<std::string> minimumSystem = {}) {
        AppcastItem each;
        each.versionString = version;
        each.minimumSystemVersion = std::move(minimumSystem);
        return each;
    };
    const std::vector<AppcastItem> items = {item("0.9.0"), item("0.10.0"), item("1.0.0", "13"),
                                            item("0.10.1-beta.1"), item("0.8.0")};
    // On system "12", 1.0.0 needs 13 and is skipped. 0.10.1-beta.1 beats 0.10.0 because it is a
    // pre-release of the later 0.10.1.
    EXPECT_EQ(AppcastUpdater::bestItem(items, "0.9.0", "12")->versionString, "0.10.1-beta.1");
    EXPECT_EQ(AppcastUpdater::bestItem(items, "0.9.0", "13")->versionString, "1.0.0");
    EXPECT_EQ(AppcastUpdater::bestItem(items, "0.9.0", std::nullopt)->versionString, "1.0.0");
    // Nothing newer than 1.0.0 exists, so the result is empty. An empty item list also yields
    // nothing.
    EXPECT_FALSE(AppcastUpdater::bestItem(items, "1.0.0", "13").has_value());
    EXPECT_FALSE(AppcastUpdater::bestItem({}, "0.1.0", "12").has_value());
}

}  // namespace
}  // namespace mw
