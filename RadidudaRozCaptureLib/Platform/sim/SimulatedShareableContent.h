/*
 * Test double for both the shareable-content provider and the screen-capture permission, with all
 * state behind one mutex. current() returns a filtered copy of what setContent stored, or rethrows
 * the error given to failWith. That error stays until it is replaced, and a null exception_ptr
 * clears it. Capture access starts granted.
 */
#pragma once

#include "RadidudaRozCaptureLib/Platform/ScreenCaptureAccessProtocol.h"
#include "RadidudaRozCaptureLib/Platform/ShareableContentProviderProtocol.h"

#include <algorithm>
#include <exception>
#include <mutex>

namespace rrc {

// A desktop whose content the test sets: current() answers it, honouring the two filters, or
// throws the failure the test set. It also stands for the screen-capture permission.
//
// THREADING CONTRACT: every method may be called from any thread.
class SimulatedShareableContent final : public ShareableContentProviderProtocol,
                                        public ScreenCaptureAccessProtocol {
public:
    void setContent(ShareableContent content) {
        const std::lock_guard lock(mutex_);
        content_ = std::move(content);
    }
    void failWith(std::exception_ptr error) {
        const std::lock_guard lock(mutex_);
        error_ = std::move(error);
    }
    void setCaptureAccess(bool granted, bool grantedOnRequest) {
        const std::lock_guard lock(mutex_);
        accessGranted_ = granted;
        grantedOnRequest_ = grantedOnRequest;
    }
    int requestCount() const {
        const std::lock_guard lock(mutex_);
        return requestCount_;
    }

    ShareableContent current(bool excludingDesktopWindows,
                             bool onScreenWindowsOnly) const override {
        const std::lock_guard lock(mutex_);
        if (error_) {
            std::rethrow_exception(error_);
        }
        ShareableContent content = content_;
        // Drops desktop windows when excludingDesktopWindows is set and off-screen windows when
        // onScreenWindowsOnly is set; a window matching either enabled filter goes.
        std::erase_if(content.windows, [&](const ShareableWindow& window) {
            return (excludingDesktopWindows && window.windowType == WindowType::desktop) ||
                   (onScreenWindowsOnly && !window.isOnScreen);
        });
        return content;
    }

    bool preflight() const override {
        const std::lock_guard lock(mutex_);
        return accessGranted_;
    }
    bool request() override {
        const std::lock_guard lock(mutex_);
        ++requestCount_;
        // Once granted, access stays granted across requests, and only setCaptureAccess can take
        // it back; every request is counted, whatever its answer.
        accessGranted_ = accessGranted_ || grantedOnRequest_;
        return accessGranted_;
    }

private:
    mutable std::mutex mutex_;
    ShareableContent content_;
    std::exception_ptr error_;
    bool accessGranted_ = true;
    bool grantedOnRequest_ = true;
    int requestCount_ = 0;
};

}  // namespace rrc
