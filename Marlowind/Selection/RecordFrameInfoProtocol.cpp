#include "Marlowind/Selection/RecordFrameInfoProtocol.h"

#include <atomic>

namespace mw {
namespace {

// A fresh identity for every built record.
std::string nextRecordId() {
    static std::atomic<unsigned long long> counter{0};
    return "record-" + std::to_string(++counter);
}

}  // namespace

RecordFrameInfoProtocol::RecordFrameInfoProtocol() : id(nextRecordId()) {}

}  // namespace mw
