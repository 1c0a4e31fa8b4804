/*
 * what() carries a fixed text per code; anything but dataError gets the dictionaryError text.
 */
#include "Marlowind/App/Settings/JSONEncoderError.h"

namespace mw {

JSONEncoderError::JSONEncoderError(Code code)
    : std::runtime_error(code == Code::dataError ? "JSONEncoderError.dataError"
                                                 : "JSONEncoderError.dictionaryError"),
      code_(code) {}

}  // namespace mw
