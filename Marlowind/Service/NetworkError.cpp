/*
 * Builds the generic description from the case's position in the enumeration; for example,
 * unauthorised gives "error 4".
 */
#include "Marlowind/Service/NetworkError.h"

namespace mw {

std::string defaultDescription(NetworkError error) {
    return "The operation couldn\u2019t be completed. (Marlowind.NetworkError error " +
           std::to_string(static_cast<int>(error)) + ".)";
}

}  // namespace mw
