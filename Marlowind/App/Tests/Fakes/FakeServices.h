/*
 * Test doubles for the services the app uses: permissions, keychain, session authorization,
 * software updates, audio input, capture devices, the main menu and logging. Each fake either
 * returns public fields that a test sets beforehand or records calls in public counters and
 * vectors that the test checks afterwards. FakeAuthorizationService keeps its own FakeKeychain,
 * and every session check, me() and logout() goes through it. The capture fake forwards connect()
 * and disconnect() to whatever closure was registered. None of these fakes touches the system.
 */
#pragma once

#include "Foundation/Logging/LogProtocol.h"
#include "Marlowind/Audio/AudioManagerProtocol.h"
#include "Marlowind/Device/CaptureDeviceManagerProtocol.h"
#include "Marlowind/Permissions/PermissionsManagerProtocol.h"
#include "Marlowind/Service/AuthorizationProtocol.h"
#include "Marlowind/StatusBar/MainMenuManagerProtocol.h"
#include "Marlowind/Update/SoftwareUpdaterProtocol.h"

#include <optional>
#include <string>
#include <vector>

namespace mw::test {

class FakePermissionsManager final : public PermissionsManagerProtocol {
public:
    // Both flags start true, so permissions count as granted unless a test turns them off.
    bool screenRecording = true;
    bool accessibility = true;

    fnd::PassthroughSubject<bool>& permissionsUpdatePublisher() override { return updates_; }
    bool isScreenRecordingGranted() const override { return screenRecording; }
    // The silent check returns the same flag as the regular one, so the two cannot differ in
    // tests.
    bool isSilentScreenRecordingGranted() const override { return screenRecording; }
    // Requests change nothing and send nothing; updates_ publishes only what a test sends through
    // the reference from permissionsUpdatePublisher().
    void requestScreenRecordingAccess() override {}
    bool isSilentAccessibilityGranted() const override { return accessibility; }
    void requestAccessibilityAccess(bool) override {}

private:
    fnd::PassthroughSubject<bool> updates_;
};

class FakeKeychain final : public KeychainProtocol {
public:
    void setSessionId(const std::optional<std::string>& id) override { sessionId_ = id; }
    std::optional<std::string> sessionId() const override { return sessionId_; }
    void setCurrentUser(const std::optional<AppUserDto>& user) override { user_ = user; }
    std::optional<AppUserDto> currentUser() const override { return user_; }
    // Returns no cookie for any URL, even when a session id is stored.
    std::optional<HttpCookie> sessionCookie(const Url&) const override { return std::nullopt; }

private:
    std::optional<std::string> sessionId_;
    std::optional<AppUserDto> user_;
};

// A session service whose `me` answers from a scripted user: at once without a session, else
// when the test calls answerPendingMe() (or at once when `answerImmediately`).
class FakeAuthorizationService final : public AuthorizationProtocol {
public:
    // Given to every answered completion and to the listener; left empty, each answer means no
    // user.
    std::optional<AppUserDto> userForSession;
    bool answerImmediately = true;
    // Counts every call, including calls answered at once because there is no session.
    int meCalls = 0;

    KeychainProtocol& keychainManager() override { return keychain_; }
    bool hasSessionId() const override { return keychain_.sessionId().has_value(); }
    void setSessionId(const std::optional<std::string>& id) override { keychain_.setSessionId(id); }
    void setListener(std::shared_ptr<AuthorizationListener> listener) override {
        listener_ = std::move(listener);
    }
    void me(UserCompletion completion) override {
        ++meCalls;
        // Without a session, the completion is neither queued nor reported to the listener.
        if (!hasSessionId()) {
            completion(std::nullopt);
            return;
        }
        // With answerImmediately false, the completion waits here until a test calls
        // answerPendingMe().
        pending_.push_back(std::move(completion));
        if (answerImmediately) {
            answerPendingMe();
        }
    }
    // Like the service answering 200: the session goes, the completion and the listener get
    // no user. Without a session nothing happens.
    void logout(UserCompletion completion) override {
        if (!hasSessionId()) {
            return;
        }
        // Counts only calls made while a session existed.
        ++logoutCalls;
        keychain_.setSessionId(std::nullopt);
        keychain_.setCurrentUser(std::nullopt);
        // The completion runs before the listener is told.
        completion(std::nullopt);
        notifyListener(std::nullopt);
    }
    int logoutCalls = 0;

    void answerPendingMe() {
        // Moving the queue out before the loop means a completion that calls me() again adds to
        // the fresh queue rather than the one being walked; clear() puts the moved-from vector
        // back into a known empty state.
        auto pending = std::move(pending_);
        pending_.clear();
        for (auto& completion : pending) {
            // The listener is told once per completion, so two queued me() calls notify it twice
            // with the same user.
            completion(userForSession);
            notifyListener(userForSession);
        }
    }
    void notifyListener(const std::optional<AppUserDto>& user) {
        if (listener_) {
            (*listener_)(user);
        }
    }
    bool hasListener() const { return listener_ != nullptr; }

private:
    std::shared_ptr<AuthorizationListener> listener_;
    FakeKeychain keychain_;
    std::vector<UserCompletion> pending_;
};

class FakeSoftwareUpdater final : public SoftwareUpdaterProtocol {
public:
    const fnd::CurrentValueSubject<std::shared_ptr<SoftwareUpdateModel>>& currentUpdatePublisher()
        const override {
        return update_;
    }
    // Null until setUpdate() is called, since update_ starts as nullptr.
    std::shared_ptr<SoftwareUpdateModel> currentUpdate() const override { return update_.value(); }
    // Records the check and does nothing else; currentUpdate() changes only through setUpdate().
    void checkForUpdates(bool silent) override { checks.push_back(silent); }
    void installUpdate() override {}
    void cancelUpdate() override {}

    void setUpdate(std::shared_ptr<SoftwareUpdateModel> update) { update_.send(std::move(update)); }

    // The silent flag of every check asked for, in order.
    std::vector<bool> checks;

private:
    fnd::CurrentValueSubject<std::shared_ptr<SoftwareUpdateModel>> update_{nullptr};
};

class FakeAudioManager final : public AudioManagerProtocol {
public:
    std::optional<std::string> current;
    std::vector<std::optional<std::string>> selections;

    // Always empty, and devices_ is never fed by this fake.
    std::vector<AudioSourceDevice> inputDevices() const override { return {}; }
    fnd::PassthroughSubject<std::vector<AudioSourceDevice>>& inputDevicesPublisher() override {
        return devices_;
    }
    void selectDevice(const std::optional<std::string>& uniqueID) override {
        selections.push_back(uniqueID);
        // currentDevice() reports the last selection, while selections keeps the whole history,
        // empty choices included.
        current = uniqueID;
    }
    fnd::PassthroughSubject<float>& powerLevelsPublisher() override { return levels_; }
    std::optional<std::string> currentDevice() const override { return current; }
    void setLevelMeterSuspended(bool suspended) override { isLevelMeterSuspended = suspended; }
    bool isLevelMeterSuspended = false;

private:
    fnd::PassthroughSubject<std::vector<AudioSourceDevice>> devices_;
    fnd::PassthroughSubject<float> levels_;
};

class FakeCaptureDeviceManager final : public CaptureDeviceManagerProtocol {
public:
    int stopSessionCalls = 0;

    void setConnectionClosure(ConnectionClosure closure) override {
        connection_ = std::move(closure);
    }
    // The dimension closure is dropped, so dimension changes are never reported.
    void setDimensionClosure(DimensionClosure) override {}
    // A device is attached or removed (reported only once discovery was asked for).
    void connect(const CaptureDevice& device) { report(device, ConnectionType::connected); }
    void disconnect(const CaptureDevice& device) { report(device, ConnectionType::disconnected); }
    void discoverDevices() override {}
    // Each call returns a new layer, and the fake keeps no reference to it.
    std::shared_ptr<VideoPreviewLayer> startSession(const CaptureDevice&) override {
        return std::make_shared<VideoPreviewLayer>();
    }
    void stopSession() override { ++stopSessionCalls; }

private:
    // Does nothing until setConnectionClosure() has stored a closure; devices reported before that
    // are lost.
    void report(const CaptureDevice& device, ConnectionType type) {
        if (connection_) {
            connection_(device, type);
        }
    }
    ConnectionClosure connection_;
};

class FakeMainMenuManager final : public MainMenuManagerProtocol {
public:
    // These count calls, so tests can check how many times each menu step ran.
    int trims = 0;
    int observes = 0;
    void trimMainMenu() override { ++trims; }
    void observeMainMenu() override { ++observes; }
};

// Keeps every message, whatever its category.
class RecordingLog final : public fnd::LogProtocol {
public:
    // The vectors are mutable because LogProtocol's methods are const; each message is copied into
    // a std::string, so it outlives the caller's view.
    mutable std::vector<std::string> debugs;
    mutable std::vector<std::string> infos;
    mutable std::vector<std::string> errors;
    void debug(std::string_view m) const override { debugs.emplace_back(m); }
    void info(std::string_view m) const override { infos.emplace_back(m); }
    void error(std::string_view m) const override { errors.emplace_back(m); }
};

}  // namespace mw::test
