#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "Foundation/Reactive/CurrentValueSubject.h"
#include "Marlowind/Update/SoftwareUpdateState.h"

namespace mw {

// One offered update as the windows see it: what the feed said about it, the bytes received so
// far, the answers to the updater (install or dismiss, cancel the download) and its state.
//
// THREADING CONTRACT: main thread only; `state` publishes on the main thread.
class SoftwareUpdateModel {
public:
    using AcceptBlock = std::function<void(bool install)>;
    using CancelBlock = std::function<void()>;

    SoftwareUpdateModel() = default;
    SoftwareUpdateModel(const SoftwareUpdateModel&) = delete;
    SoftwareUpdateModel& operator=(const SoftwareUpdateModel&) = delete;

    // The feed marks the update critical; it cannot be dismissed.
    bool isMajor = false;
    std::optional<std::string> version;
    std::optional<std::uint64_t> contentLength;  // announced download size in bytes
    std::uint64_t receivedDataLength = 0;
    std::optional<std::string> title;
    std::optional<std::string> notes;  // absolute address of the release notes
    std::optional<std::chrono::system_clock::time_point> date;

    // Whether to install the found update (true) or dismiss it (false); answered at most once,
    // then cleared.
    AcceptBlock acceptBlock;
    // Cancels a running download.
    CancelBlock cancelBlock;

    fnd::CurrentValueSubject<SoftwareUpdateState> state{SoftwareUpdateState::received()};
};

}  // namespace mw
