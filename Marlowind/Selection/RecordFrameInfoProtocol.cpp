/*
 * Gives every record an id from one counter at construction and defines equality and hashing over
 * its stored fields. Because the copy constructor is defaulted, a clone keeps the id of its
 * source.
 */
#include "Marlowind/Selection/RecordFrameInfoProtocol.h"

#include <atomic>
#include <functional>
#include <typeinfo>

namespace mw {
namespace {

// A fresh identity for every built record.
std::string nextRecordId() {
    // A single atomic counter serves all five kinds, and the pre-increment makes the first id
    // "record-1".
    static std::atomic<unsigned long long> counter{0};
    return "record-" + std::to_string(++counter);
}

}  // namespace

RecordFrameInfoProtocol::RecordFrameInfoProtocol() : id(nextRecordId()) {}

bool RecordFrameInfoProtocol::isEqual(const RecordFrameInfoProtocol& other) const {
    // Comparing dynamic types keeps two kinds with equal fields unequal.
    return typeid(*this) == typeid(other) && id == other.id && frame == other.frame &&
           isResizable == other.isResizable && icon == other.icon && name == other.name &&
           screen == other.screen && window == other.window && device == other.device &&
           microphoneUid == other.microphoneUid;
}

std::size_t RecordFrameInfoProtocol::hashValue() const {
    std::size_t seed = 0;
    const auto combine = [&seed](std::size_t value) {
        // Each value is folded into seed together with shifted copies of the running seed, so the
        // order of the combines changes the result.
        seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    };
    combine(std::hash<std::string>{}(id));
    combine(std::hash<std::string>{}(name));
    combine(std::hash<double>{}(frame.origin.x));
    combine(std::hash<double>{}(frame.size.width));
    combine(std::hash<double>{}(frame.size.height));
    return seed;
}

}  // namespace mw
