/*
 * Maps each capture kind to two fixed strings: the camelCase value sent to the service and the key
 * of its picker label. Both switches name every enumerator, so a new case needs an entry in each
 * of them and in kAllCaptureTypes.
 */
#include "Marlowind/Upload/CaptureType.h"

namespace mw {

std::string_view rawValue(CaptureType type) {
    switch (type) {
        case CaptureType::productHowTo:
            return "productHowTo";
        case CaptureType::newFeature:
            return "newFeature";
        case CaptureType::knowledgeBase:
            return "knowledgeBase";
        case CaptureType::frequentlyAskedQuestion:
            return "frequentlyAskedQuestion";
        case CaptureType::customerOnboarding:
            return "customerOnboarding";
        case CaptureType::employeeTraining:
            return "employeeTraining";
        case CaptureType::supportTicket:
            return "supportTicket";
        case CaptureType::other:
            return "other";
    }
    // Reached only for a value outside the enumerators, such as one cast from an integer. Such a
    // value reads as other.
    return "other";
}

std::string_view localizationKey(CaptureType type) {
    switch (type) {
        case CaptureType::productHowTo:
            return "upload.view.input.capture.variant.product-how-to";
        case CaptureType::newFeature:
            return "upload.view.input.capture.variant.new-feature";
        case CaptureType::knowledgeBase:
            return "upload.view.input.capture.variant.knowledge-base";
        case CaptureType::frequentlyAskedQuestion:
            return "upload.view.input.capture.variant.frequently-asked-question";
        case CaptureType::customerOnboarding:
            return "upload.view.input.capture.variant.customer-onboarding";
        case CaptureType::employeeTraining:
            return "upload.view.input.capture.variant.employee-training";
        case CaptureType::supportTicket:
            return "upload.view.input.capture.variant.support-ticket";
        case CaptureType::other:
            return "upload.view.input.capture.variant.other";
    }
    // The same fallback as rawValue, so an unknown value gets the label of other.
    return "upload.view.input.capture.variant.other";
}

}  // namespace mw
