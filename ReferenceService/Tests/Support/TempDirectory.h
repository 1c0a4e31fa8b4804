#pragma once

#include <filesystem>

namespace mws::test {

// A fresh directory under the system's temporary folder, removed with everything in it.
//
// THREADING CONTRACT: one owner.
class TempDirectory {
public:
    TempDirectory();
    ~TempDirectory();
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace mws::test
