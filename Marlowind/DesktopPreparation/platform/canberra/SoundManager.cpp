#include "Marlowind/DesktopPreparation/platform/canberra/SoundManager.h"

#include "Foundation/Bundle/Bundle.h"

#include <canberra.h>

#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace mw {
namespace {

// Every sound of the manager plays under this id, so cancelling it stops the last one.
constexpr std::uint32_t kSoundId = 1;

struct ContextDestroy {
    void operator()(ca_context* context) const { ca_context_destroy(context); }
};

}  // namespace

// Queue only, except the observer, which libcanberra's callback also reads from its own
// thread.
struct SoundManager::State {
    // Handed to libcanberra for one sound; deleted by its callback.
    struct Playback {
        std::weak_ptr<State> state;
        std::string sound;
    };

    std::unique_ptr<ca_context, ContextDestroy> context;
    bool contextFailed = false;

    std::mutex observerMutex;
    FinishedObserver observer;

    void finished(const std::string& sound, int result) {
        const std::lock_guard lock(observerMutex);
        if (observer) {
            observer(sound, result);
        }
    }

    ca_context* openContext() {
        if (!context && !contextFailed) {
            ca_context* created = nullptr;
            contextFailed = ca_context_create(&created) != CA_SUCCESS;
            context.reset(created);
            if (context) {
                const fnd::Bundle& bundle = fnd::Bundle::main();
                const std::string name(bundle.displayName);
                const std::string identifier(bundle.identifier);
                ca_context_change_props(context.get(), CA_PROP_APPLICATION_NAME, name.c_str(),
                                        CA_PROP_APPLICATION_ID, identifier.c_str(), nullptr);
            }
        }
        return context.get();
    }
};

SoundManager::SoundManager(std::string startSound, std::string endSound)
    : startSound_(std::move(startSound)),
      endSound_(std::move(endSound)),
      state_(std::make_shared<State>()) {}

SoundManager::~SoundManager() {
    // The context goes on the queue, after the sounds asked for before.
    queue_.async([state = std::move(state_)]() mutable { state->context.reset(); });
}

void SoundManager::setFinishedObserver(FinishedObserver observer) {
    const std::lock_guard lock(state_->observerMutex);
    state_->observer = std::move(observer);
}

void SoundManager::play(bool isEnd) {
    queue_.async([state = state_, sound = isEnd ? endSound_ : startSound_] {
        ca_context* context = state->openContext();
        if (context == nullptr) {
            state->finished(sound, CA_ERROR_NOTAVAILABLE);
            return;
        }
        ca_context_cancel(context, kSoundId);
        ca_proplist* properties = nullptr;
        ca_proplist_create(&properties);
        ca_proplist_sets(properties, CA_PROP_EVENT_ID, sound.c_str());
        ca_proplist_sets(properties, CA_PROP_CANBERRA_CACHE_CONTROL, "volatile");
        auto* playback = new State::Playback{state, sound};
        const int result = ca_context_play_full(
            context, kSoundId, properties,
            [](ca_context*, std::uint32_t, int answer, void* data) {
                const std::unique_ptr<State::Playback> done(static_cast<State::Playback*>(data));
                if (const auto owner = done->state.lock()) {
                    owner->finished(done->sound, answer);
                }
            },
            playback);
        ca_proplist_destroy(properties);
        // Without a callback to come (the sound could not be started), it is ours to report.
        if (result != CA_SUCCESS) {
            delete playback;
            state->finished(sound, result);
        }
    });
}

}  // namespace mw
