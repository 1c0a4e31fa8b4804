/*
 * Runs SoundManager against a real sound server and the installed sound theme, and records
 * libcanberra's answer for every sound through the finished observer. Answers gathers the (sound,
 * result) pairs under a mutex, because the observer is called on the manager's queue while the
 * test polls from its own thread. The fixture starts one shared PulseAudio server for the suite. A
 * second test points PULSE_SERVER at a socket that does not exist, so that both sounds fail.
 */
#include "Marlowind/DesktopPreparation/platform/canberra/SoundManager.h"

#include "RadidudaRozCaptureLib/AudioCapture/Tests/support/PulseAudioServer.h"
#include "Tests/Support/Waiting.h"

#include <canberra.h>
#include <gtest/gtest.h>

#include <stdlib.h>

#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace mw {
namespace {

using rrc::testing::SharedPulseAudioServer;
using testsupport::waitFor;

// What libcanberra answered for each sound, in order.
class Answers {
public:
    void attach(SoundManager& manager) {
        // Captures this, so an Answers must outlive the manager it is attached to; the tests
        // declare it first, so it is destroyed last.
        manager.setFinishedObserver([this](const std::string& sound, int result) {
            const std::lock_guard lock(mutex_);
            answers_.emplace_back(sound, result);
        });
    }
    std::vector<std::pair<std::string, int>> get() const {
        const std::lock_guard lock(mutex_);
        return answers_;
    }
    std::string describe() const {
        std::string text;
        for (const auto& [sound, result] : get()) {
            // ca_strerror turns libcanberra's code into readable text for the failure messages.
            text += sound + ": " + ca_strerror(result) + "\n";
        }
        return text;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::pair<std::string, int>> answers_;
};

class SoundManagerTest : public testing::Test {
protected:
    static void SetUpTestSuite() { SharedPulseAudioServer::start(); }
    static void TearDownTestSuite() { SharedPulseAudioServer::stop(); }
};

// Each case plays its start sound, then its end sound (after the start sound has ended, or at
// once while it still plays), and checks what libcanberra answered for each.
TEST_F(SoundManagerTest, SoundsPlayFromTheThemeAndANewOneStopsTheLast) {
    struct Case {
        const char* name;
        std::string startSound;
        std::string endSound;
        bool waitForTheStart;
        std::vector<std::pair<std::string, int>> answers;
    };
    const Case cases[] = {
        {"the two sounds of a recording",
         SoundManager::kStartSound,
         SoundManager::kEndSound,
         true,
         {{"camera-shutter", CA_SUCCESS}, {"complete", CA_SUCCESS}}},
        // A theme sound long enough to still play when the next one is asked for.
        {"the end sound while the start sound plays",
         "phone-incoming-call",
         "complete",
         false,
         {{"phone-incoming-call", CA_ERROR_CANCELED}, {"complete", CA_SUCCESS}}},
        {"a sound the theme lacks",
         "marlowind-no-such-sound",
         "complete",
         false,
         {{"marlowind-no-such-sound", CA_ERROR_NOTFOUND}, {"complete", CA_SUCCESS}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh Answers and manager, so the answers of one case cannot show up in
        // the next.
        Answers answers;
        SoundManager manager(c.startSound, c.endSound);
        answers.attach(manager);
        manager.play(false);
        // Waiting for the start sound's answer lets it end before play(true) cancels it, which is
        // why the first case expects CA_SUCCESS twice.
        if (c.waitForTheStart) {
            ASSERT_TRUE(waitFor([&] { return answers.get().size() == 1; })) << answers.describe();
        }
        manager.play(true);
        ASSERT_TRUE(waitFor([&] { return answers.get().size() == 2; })) << answers.describe();
        EXPECT_EQ(answers.get(), c.answers) << answers.describe();
    }
}

TEST(SoundManagerWithoutServerTest, PlaysNothingAndGoesAwayAtOnce) {
    ::setenv("PULSE_SERVER", "unix:/nonexistent/marlowind/pulse", 1);
    Answers answers;
    {
        SoundManager manager;
        answers.attach(manager);
        manager.play(false);
        manager.play(true);
    }
    // Read right after the manager's scope ends, without waiting, so both failures must already be
    // reported by then.
    const auto got = answers.get();
    ASSERT_EQ(got.size(), 2u) << answers.describe();
    EXPECT_NE(got[0].second, CA_SUCCESS);
    EXPECT_NE(got[1].second, CA_SUCCESS);
}

}  // namespace
}  // namespace mw
