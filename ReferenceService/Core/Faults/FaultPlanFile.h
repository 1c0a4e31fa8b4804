#pragma once

#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "ReferenceService/Core/Faults/FaultPlan.h"

namespace mws {

// A fault plan read from a JSON file and read again whenever the file's modification time or
// size changes (the counters then start afresh), so a test can script faults between requests.
// A file that cannot be read or parsed counts as an empty plan and the reason is kept.
//
// THREADING CONTRACT: match() may be called from any thread.
class FaultPlanFile {
public:
    // `onRefused` hears the reason whenever a new version of the file cannot be used.
    FaultPlanFile(std::filesystem::path path,
                  std::function<void(const std::string&)> onRefused = nullptr);

    std::optional<FaultRule> match(const FaultRequest& request);
    // The reason the file was last refused; "" when it was read.
    std::string lastError();

private:
    void reloadIfChanged();

    std::filesystem::path path_;
    std::function<void(const std::string&)> onRefused_;
    std::mutex mutex_;
    std::optional<std::filesystem::file_time_type> modified_;
    std::uintmax_t size_ = 0;
    FaultPlan plan_;
    std::string lastError_;
};

}  // namespace mws
