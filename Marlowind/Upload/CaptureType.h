#pragma once

#include <array>
#include <string_view>

namespace mw {

// What kind of video a recording is meant to become. The raw value is sent as the upload
// description's `type`; the key names the label the picker shows. productHowTo is the default.
//
// THREADING CONTRACT: constants and pure functions; usable from any thread.
enum class CaptureType {
    productHowTo,
    newFeature,
    knowledgeBase,
    frequentlyAskedQuestion,
    customerOnboarding,
    employeeTraining,
    supportTicket,
    other
};

// Every case, in the order the picker lists them.
inline constexpr std::array<CaptureType, 8> kAllCaptureTypes = {
    CaptureType::productHowTo,       CaptureType::newFeature,
    CaptureType::knowledgeBase,      CaptureType::frequentlyAskedQuestion,
    CaptureType::customerOnboarding, CaptureType::employeeTraining,
    CaptureType::supportTicket,      CaptureType::other};

std::string_view rawValue(CaptureType type);
std::string_view localizationKey(CaptureType type);

}  // namespace mw
