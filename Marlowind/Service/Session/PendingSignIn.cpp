/*
 * Ties a browser sign-in callback to the sign-in this process started. begin stores a random state
 * and its start time as JSON under the keychain's service name, and returns the sign-in address
 * carrying that state. accept takes the session identifier from the first callback address only
 * while an unexpired record exists and the callback's state equals the stored one. It removes the
 * record on success and on expiry. The clock and the random source are injected, with systemTime
 * and systemRandom as the real ones.
 */
#include "Marlowind/Service/Session/PendingSignIn.h"

#include <sys/random.h>

#include <chrono>
#include <cmath>
#include <ostream>
#include <utility>

#include <nlohmann/json.hpp>

#include "Foundation/System/SecretComparison.h"
#include "Marlowind/Service/Keychain/KeychainManager.h"
#include "Marlowind/Service/ServerEnvironment.h"
#include "Marlowind/Service/Session/SessionCallback.h"

namespace mw {
namespace {

// Sixteen random bytes become a 32-character lowercase hex state.
constexpr std::size_t kStateBytes = 16;

std::string hexText(const unsigned char* bytes, std::size_t count) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (std::size_t index = 0; index < count; ++index) {
        // High nibble first, then low nibble: the byte 0xa5 gives "a5".
        text += digits[bytes[index] >> 4];
        text += digits[bytes[index] & 0x0F];
    }
    return text;
}

// The first "state" item of the callback's query, as SessionCallback reads "session_id".
std::optional<std::string> stateOf(const std::string& url) {
    const auto items = SessionCallback::queryItems(url);
    if (!items) {
        return std::nullopt;
    }
    for (const SessionCallback::QueryItem& item : *items) {
        if (item.name == "state") {
            return item.value;
        }
    }
    return std::nullopt;
}

}  // namespace

PendingSignIn::PendingSignIn(std::shared_ptr<SecretStore> store, WallClock now, RandomSource random)
    : store_(std::move(store)), now_(std::move(now)), random_(std::move(random)) {}

double PendingSignIn::systemTime() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

bool PendingSignIn::systemRandom(unsigned char* bytes, std::size_t count) {
    std::size_t filled = 0;
    while (filled < count) {
        // getrandom may return fewer bytes than asked for, so the loop fills the rest. An error or
        // a zero return gives false rather than a partly filled buffer.
        const ssize_t got = ::getrandom(bytes + filled, count - filled, 0);
        if (got <= 0) {
            return false;
        }
        filled += static_cast<std::size_t>(got);
    }
    return true;
}

std::optional<std::string> PendingSignIn::begin() {
    unsigned char bytes[kStateBytes];
    if (!random_(bytes, sizeof bytes)) {
        return std::nullopt;
    }
    const std::string state = hexText(bytes, sizeof bytes);
    const nlohmann::json record = {{"state", state}, {"startedAt", now_()}};
    // No address is handed out unless the record is stored, since a state that was never kept
    // could not be accepted later.
    if (!store_->store(KeychainManager::serviceName(), kAccount, kLabel, record.dump())) {
        return std::nullopt;
    }
    // signInAddress already carries a query, so the state is appended with "&".
    return ServerEnvironment::signInAddress() + "&state=" + state;
}

std::optional<PendingSignIn::Record> PendingSignIn::pendingRecord() const {
    const auto text = store_->lookup(KeychainManager::serviceName(), kAccount);
    if (!text) {
        return std::nullopt;
    }
    Record record;
    // Invalid JSON, missing keys and wrong types all throw nlohmann exceptions, which read as no
    // pending sign-in.
    try {
        const nlohmann::json json = nlohmann::json::parse(*text);
        record.state = json.at("state").get<std::string>();
        record.startedAtSeconds = json.at("startedAt").get<double>();
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
    // A start time in the future (the clock was set back) counts as expired as well.
    const double age = now_() - record.startedAtSeconds;
    // An age equal to kLifetimeSeconds still counts; anything older, negative or not finite does
    // not. An empty stored state is refused, so it can never match an empty callback state.
    if (record.state.empty() || !std::isfinite(age) || age < 0 || age > kLifetimeSeconds) {
        return std::nullopt;
    }
    return record;
}

bool PendingSignIn::isPending() const {
    return pendingRecord().has_value();
}

std::optional<std::string> PendingSignIn::accept(const std::vector<std::string>& urls,
                                                 std::ostream& standardOutput) {
    if (urls.empty()) {
        return std::nullopt;
    }
    // Only the first address is used. The session identifier is checked before the record, so a
    // callback without one leaves the pending sign-in untouched.
    auto sessionId = SessionCallback::sessionId({urls.front()}, standardOutput);
    if (!sessionId) {
        return std::nullopt;
    }
    const auto pending = pendingRecord();
    if (!pending) {
        cancel();  // an expired record is of no further use
        standardOutput << kNotPendingMessage << std::endl;
        return std::nullopt;
    }
    const auto state = stateOf(urls.front());
    // A wrong or missing state keeps the record, so the genuine callback can still arrive
    // afterwards.
    if (!state || !fnd::secretsEqual(*state, pending->state)) {
        standardOutput << kWrongStateMessage << std::endl;
        return std::nullopt;
    }
    // Removed before returning, so each state is accepted at most once.
    cancel();
    return sessionId;
}

void PendingSignIn::cancel() {
    // The result is ignored; a record that cannot be removed still expires by its age.
    store_->remove(KeychainManager::serviceName(), kAccount);
}

}  // namespace mw
