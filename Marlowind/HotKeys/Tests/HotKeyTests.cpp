/*
 * Checks the letter rules and the simulated center: registration and presses ignore case, handlers
 * stop firing when they are emptied or their key goes, and combinations held by another client are
 * refused. It also covers keys that drop themselves during a press and keys that outlive their
 * center.
 */
#include "Marlowind/HotKeys/HotKeyLetter.h"
#include "Marlowind/HotKeys/platform/sim/SimGlobalHotKeyCenter.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace mw {
namespace {

TEST(HotKeyLetterTest, HintTextNamesTheCombinationWithTheUpperCaseLetter) {
    EXPECT_EQ(hotKeyDisplayText('P'), "Ctrl+Super+P");
    EXPECT_EQ(hotKeyDisplayText('l'), "Ctrl+Super+L");
    // Characters just outside the letter ranges ('@', '[', '`', '{') check that both ends of each
    // range are exact.
    for (const char bad : {'1', ' ', '@', '[', '`', '{', '\0'}) {
        EXPECT_THROW(hotKeyLetter(bad), std::invalid_argument) << static_cast<int>(bad);
    }
}

TEST(SimGlobalHotKeyCenterTest, APressFiresOnlyTheKeysOfThatLetterWhileTheyLive) {
    SimGlobalHotKeyCenter center;
    std::vector<char> fired;
    auto pause = center.registerHotKey('P');
    auto finish = center.registerHotKey('l');
    pause->setKeyDownHandler([&] { fired.push_back('P'); });
    finish->setKeyDownHandler([&] { fired.push_back('L'); });
    EXPECT_TRUE(pause->isRegistered());
    EXPECT_EQ(finish->displayText(), "Ctrl+Super+L");
    EXPECT_EQ(center.registeredLetters(), (std::vector<char>{'L', 'P'}));

    // A press of 'p' reaches the key registered as 'P'.
    EXPECT_EQ(center.press('p'), 1);
    EXPECT_EQ(center.press('L'), 1);
    EXPECT_EQ(center.press('Q'), 0);
    EXPECT_EQ(fired, (std::vector<char>{'P', 'L'}));

    pause->setKeyDownHandler({});
    // A registered key with an empty handler runs nothing and is not counted.
    EXPECT_EQ(center.press('P'), 0);
    finish.reset();
    EXPECT_EQ(center.press('L'), 0);
    // Only 'P' remains, because the last 'L' key went with finish.
    EXPECT_EQ(center.registeredLetters(), (std::vector<char>{'P'}));
    EXPECT_EQ(fired.size(), 2u);
}

TEST(SimGlobalHotKeyCenterTest, ACombinationHeldByAnotherClientNeverFires) {
    SimGlobalHotKeyCenter center;
    center.holdByAnotherClient('P');
    auto pause = center.registerHotKey('P');
    int fired = 0;
    pause->setKeyDownHandler([&] { ++fired; });
    EXPECT_FALSE(pause->isRegistered());
    EXPECT_EQ(pause->displayText(), "Ctrl+Super+P");
    EXPECT_EQ(center.press('P'), 0);

    center.releaseFromAnotherClient('P');
    // Releasing the combination does not register the earlier key; a new registration is needed.
    auto again = center.registerHotKey('P');
    again->setKeyDownHandler([&] { ++fired; });
    EXPECT_TRUE(again->isRegistered());
    EXPECT_EQ(center.press('P'), 1);
    EXPECT_EQ(fired, 1);
}

TEST(SimGlobalHotKeyCenterTest, AHandlerMayDropItsOwnKeyAndKeysMayOutliveTheCenter) {
    auto center = std::make_unique<SimGlobalHotKeyCenter>();
    auto key = center->registerHotKey('P');
    // fire() runs a copy of the handler, so the key, and the handler it stores, can be destroyed
    // during the call.
    key->setKeyDownHandler([&] { key.reset(); });
    EXPECT_EQ(center->press('P'), 1);
    EXPECT_EQ(key, nullptr);

    auto survivor = center->registerHotKey('L');
    center.reset();
    // The key's registry went with the center, so its destructor does nothing.
    survivor.reset();
}

}  // namespace
}  // namespace mw
