#pragma once

#include <stdexcept>

namespace mw {

// Why a record could not be turned into a parameter dictionary.
// - dataError: the encoded JSON is not readable as UTF-8 text;
// - dictionaryError: the JSON is not an object, or an empty one.
//
// THREADING CONTRACT: plain value; copies may be used from any thread.
class JSONEncoderError : public std::runtime_error {
public:
    enum class Code { dataError, dictionaryError };

    explicit JSONEncoderError(Code code);
    Code code() const { return code_; }

private:
    Code code_;
};

}  // namespace mw
