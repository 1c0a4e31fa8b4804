/*
 * Serves fault-plan lookups from a JSON file. Each match() or lastError() call takes the mutex and
 * rereads the file first if its modification time or size differs from the last pair seen. A file
 * that cannot be read or parsed leaves an empty plan and keeps the reason.
 */
#include "ReferenceService/Core/Faults/FaultPlanFile.h"

#include <fstream>

namespace mws {

FaultPlanFile::FaultPlanFile(std::filesystem::path path,
                             std::function<void(const std::string&)> onRefused)
    : path_(std::move(path)), onRefused_(std::move(onRefused)) {}

std::optional<FaultRule> FaultPlanFile::match(const FaultRequest& request) {
    std::lock_guard lock(mutex_);
    reloadIfChanged();
    return plan_.match(request);
}

std::string FaultPlanFile::lastError() {
    std::lock_guard lock(mutex_);
    reloadIfChanged();
    return lastError_;
}

void FaultPlanFile::reloadIfChanged() {
    std::error_code error;
    auto modified = std::filesystem::last_write_time(path_, error);
    if (error) {
        plan_ = FaultPlan();
        // Forgetting the stamp makes the next readable version parse again, even if its time and
        // size equal the ones before the failure.
        modified_.reset();
        lastError_ = "cannot read the fault plan " + path_.string();
        return;
    }
    std::uintmax_t size = std::filesystem::file_size(path_, error);
    if (modified_ && *modified_ == modified && size == size_) {
        return;
    }
    // The stamp is stored before parsing, so a version that fails to parse is refused, and
    // reported to onRefused_, once; it is not parsed again until the file changes.
    modified_ = modified;
    size_ = size;
    try {
        std::ifstream file(path_);
        plan_ = FaultPlan::parse(nlohmann::json::parse(file));
        lastError_.clear();
    } catch (const std::exception& exception) {
        plan_ = FaultPlan();
        lastError_ = exception.what();
        if (onRefused_) {
            onRefused_(lastError_);
        }
    }
}

}  // namespace mws
