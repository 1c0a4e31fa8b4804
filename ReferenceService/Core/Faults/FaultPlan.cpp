/*
 * Turns a JSON fault plan into FaultRule values and, for each request, picks the rule that fires.
 * parse checks the top-level shape and hands each element with its index to parseRule, which
 * validates key by key and throws FaultPlanError naming the index. intField and textField read
 * with json::at, so they are only called on keys already checked with contains. match walks the
 * rules in order under the mutex, updating the seen and fired counters kept in counters_ at the
 * same index as each rule.
 */
#include "ReferenceService/Core/Faults/FaultPlan.h"

#include <array>
#include <utility>

namespace mws {
namespace {

// Largest stallMs a rule may ask for: 60000 ms, one minute.
constexpr int maxStallMs = 60000;

// Maps the endpoint names used in plans to endpoints; endpointNamed scans it in order, and a name
// not listed gives nullopt, which parseRule refuses.
const std::array<std::pair<const char*, FaultEndpoint>, 8> endpointNames = {{
    {"me", FaultEndpoint::me},
    {"logout", FaultEndpoint::logout},
    {"workspaces", FaultEndpoint::workspaces},
    {"create-recording", FaultEndpoint::createRecording},
    {"upload", FaultEndpoint::upload},
    {"login", FaultEndpoint::login},
    {"editor", FaultEndpoint::editor},
    {"update", FaultEndpoint::update},
}};

// Every rejection starts with the rule's zero-based index, e.g. "fault 2: \"status\" must be an
// integer from 100 to 599".
[[noreturn]] void refuse(std::size_t index, const std::string& what) {
    throw FaultPlanError("fault " + std::to_string(index) + ": " + what);
}

// Non-integers such as 1.5 or "5" are refused; the value is compared as a long long, so a number
// beyond int range fails the range check before get<int> converts it.
int intField(const nlohmann::json& rule, const char* key, std::size_t index, int low, int high) {
    const nlohmann::json& value = rule.at(key);
    if (!value.is_number_integer() || value.get<long long>() < low ||
        value.get<long long>() > high) {
        refuse(index, std::string("\"") + key + "\" must be an integer from " +
                          std::to_string(low) + " to " + std::to_string(high));
    }
    return value.get<int>();
}

std::string textField(const nlohmann::json& rule, const char* key, std::size_t index) {
    const nlohmann::json& value = rule.at(key);
    if (!value.is_string()) {
        refuse(index, std::string("\"") + key + "\" must be a string");
    }
    return value.get<std::string>();
}

// Any body besides the three keywords is sent as literal text; "missing-field" also needs "field"
// and "apply": "after", which is why parseBody runs only after apply has been read.
void parseBody(const nlohmann::json& rule, std::size_t index, FaultRule& fault) {
    if (!rule.contains("body")) {
        return;
    }
    std::string body = textField(rule, "body", index);
    if (body == "empty") {
        fault.body = FaultRule::Body::empty;
    } else if (body == "malformed") {
        fault.body = FaultRule::Body::malformed;
    } else if (body == "missing-field") {
        fault.body = FaultRule::Body::missingField;
        if (!rule.contains("field")) {
            refuse(index, "\"missing-field\" needs \"field\"");
        }
        fault.field = textField(rule, "field", index);
        if (fault.apply != FaultRule::Apply::after) {
            refuse(index, "\"missing-field\" alters the normal answer: use \"apply\": \"after\"");
        }
    } else {
        fault.body = FaultRule::Body::text;
        fault.bodyText = body;
    }
}

FaultRule parseRule(const nlohmann::json& rule, std::size_t index) {
    if (!rule.is_object()) {
        refuse(index, "must be an object");
    }
    FaultRule fault;
    if (!rule.contains("endpoint")) {
        refuse(index, "\"endpoint\" is required");
    }
    std::optional<FaultEndpoint> endpoint =
        FaultPlan::endpointNamed(textField(rule, "endpoint", index));
    if (!endpoint) {
        refuse(index, "unknown \"endpoint\"");
    }
    fault.endpoint = *endpoint;
    // chunk and filename are accepted only on the upload endpoint; chunk ranges from 0 to 2^20.
    if (rule.contains("chunk") || rule.contains("filename")) {
        if (fault.endpoint != FaultEndpoint::upload) {
            refuse(index, "\"chunk\" and \"filename\" belong to the upload endpoint");
        }
        if (rule.contains("chunk")) {
            fault.chunk = intField(rule, "chunk", index, 0, 1 << 20);
        }
        if (rule.contains("filename")) {
            fault.filename = textField(rule, "filename", index);
        }
    }
    // An absent times leaves the rule unlimited, while times 0 lets it count requests but never
    // fire.
    if (rule.contains("skip")) {
        fault.skip = intField(rule, "skip", index, 0, 1 << 30);
    }
    if (rule.contains("times")) {
        fault.times = intField(rule, "times", index, 0, 1 << 30);
    }
    if (rule.contains("apply")) {
        std::string apply = textField(rule, "apply", index);
        if (apply != "instead" && apply != "after") {
            refuse(index, "\"apply\" is \"instead\" or \"after\"");
        }
        fault.apply = apply == "after" ? FaultRule::Apply::after : FaultRule::Apply::instead;
    }
    if (rule.contains("status")) {
        fault.status = intField(rule, "status", index, 100, 599);
    }
    if (rule.contains("headers")) {
        const nlohmann::json& headers = rule.at("headers");
        if (!headers.is_object()) {
            refuse(index, "\"headers\" must be an object of strings");
        }
        for (const auto& [name, value] : headers.items()) {
            if (!value.is_string()) {
                refuse(index, "\"headers\" must be an object of strings");
            }
            // Headers keep the JSON object's iteration order, which nlohmann::json sorts by name.
            fault.headers.emplace_back(name, value.get<std::string>());
        }
    }
    if (rule.contains("range")) {
        fault.range = textField(rule, "range", index);
    }
    parseBody(rule, index, fault);
    if (rule.contains("dropAfterBytes")) {
        fault.dropAfterBytes =
            static_cast<std::size_t>(intField(rule, "dropAfterBytes", index, 0, 1 << 30));
    }
    if (rule.contains("stallMs")) {
        fault.stallMs = intField(rule, "stallMs", index, 0, maxStallMs);
    }
    return fault;
}

// An unset chunk or filename matches any value for that endpoint; a set one must equal the
// request's.
bool matches(const FaultRule& rule, const FaultRequest& request) {
    return rule.endpoint == request.endpoint && (!rule.chunk || rule.chunk == request.chunk) &&
           (!rule.filename || rule.filename == request.filename);
}

}  // namespace

// counters_ is declared after rules_, so it is built from the size of rules_ after the move, one
// Counters per rule.
FaultPlan::FaultPlan(std::vector<FaultRule> rules)
    : rules_(std::move(rules)), counters_(rules_.size()) {}

// A mutex cannot move, so each plan keeps its own; only the vectors move, under the source's lock.
FaultPlan::FaultPlan(FaultPlan&& other) noexcept {
    std::lock_guard lock(other.mutex_);
    rules_ = std::move(other.rules_);
    counters_ = std::move(other.counters_);
}

// The self check keeps scoped_lock from locking the same mutex twice; scoped_lock takes both
// mutexes without deadlocking against a move in the other direction.
FaultPlan& FaultPlan::operator=(FaultPlan&& other) noexcept {
    if (this != &other) {
        std::scoped_lock lock(mutex_, other.mutex_);
        rules_ = std::move(other.rules_);
        counters_ = std::move(other.counters_);
    }
    return *this;
}

std::optional<FaultEndpoint> FaultPlan::endpointNamed(const std::string& name) {
    for (const auto& [text, endpoint] : endpointNames) {
        if (name == text) {
            return endpoint;
        }
    }
    return std::nullopt;
}

// Indexes count array positions from 0; an empty "faults" array gives a plan that never matches.
FaultPlan FaultPlan::parse(const nlohmann::json& plan) {
    if (!plan.is_object() || !plan.contains("faults") || !plan.at("faults").is_array()) {
        throw FaultPlanError("a fault plan is {\"faults\": [...]}");
    }
    std::vector<FaultRule> rules;
    std::size_t index = 0;
    for (const nlohmann::json& rule : plan.at("faults")) {
        rules.push_back(parseRule(rule, index++));
    }
    return FaultPlan(std::move(rules));
}

// Example: a rule with skip 2 and times 1 passes requests 1 and 2 on while seen climbs to 2, fires
// on request 3, and passes request 4 on to later rules because fired has reached times.
std::optional<FaultRule> FaultPlan::match(const FaultRequest& request) {
    std::lock_guard lock(mutex_);
    for (std::size_t i = 0; i < rules_.size(); ++i) {
        if (!matches(rules_[i], request)) {
            continue;
        }
        Counters& counters = counters_[i];
        if (counters.seen++ < rules_[i].skip) {
            continue;
        }
        if (rules_[i].times && counters.fired >= *rules_[i].times) {
            continue;
        }
        ++counters.fired;
        // Returns a copy, so the caller can use it after the lock is released.
        return rules_[i];
    }
    return std::nullopt;
}

}  // namespace mws
