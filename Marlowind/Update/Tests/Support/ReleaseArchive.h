#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace mw::test {

// One entry of a test archive, as hostile as a test needs it to be.
struct ArchiveEntry {
    enum class Kind { file, directory, symlink, hardlink, fifo };
    std::string name;
    Kind kind = Kind::file;
    std::string content;  // files
    unsigned mode = 0644;
    std::string target;  // links
};

// Writes a gzip-compressed tar archive of exactly these entries (names and targets are not
// cleaned up: absolute names and ".." go in as given).
void writeTarGz(const std::filesystem::path& archive, const std::vector<ArchiveEntry>& entries);

// The entries of a release of `version` under the top folder "marlowind-<version>": an
// executable bin/marlowind with `script` as its text, a library link inside the release and a
// .desktop file.
std::vector<ArchiveEntry> releaseEntries(const std::string& version, const std::string& script);

}  // namespace mw::test
