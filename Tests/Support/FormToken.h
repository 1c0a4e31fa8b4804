#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace testsupport {

// The form token a page hands a browser in its hidden field `fieldName` (the reference
// service's sign-in form carries it as `csrf`, with the same value in a cookie); none when the
// page has no such field.
//
// THREADING CONTRACT: a pure function, safe from any thread.
std::optional<std::string> formToken(std::string_view page, std::string_view fieldName = "csrf");

}  // namespace testsupport
