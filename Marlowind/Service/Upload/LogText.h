#pragma once

#include <string>
#include <vector>

namespace mw {

// Values written into log lines the way the platform prints them: a list of names as
// ["a", "b"], a fraction as its shortest exact decimal with ".0" for whole numbers (0.25, 1.0).
//
// THREADING CONTRACT: stateless; callable from any thread.
std::string describeStringList(const std::vector<std::string>& names);
std::string describeDouble(double value);
// An upload address fit for the log: its last path segment (where the service puts the
// upload's secret token), the query and the fragment are cut off and "…" stands in their
// place ("https://host/api/upload/rec/…").
std::string redactedUploadAddress(const std::string& address);

}  // namespace mw
