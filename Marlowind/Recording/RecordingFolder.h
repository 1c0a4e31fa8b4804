#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

namespace mw {

// The output folder of one recording. By default a new folder named by a fresh UUID under
// the user's cache, $XDG_CACHE_HOME/marlowind/recordings (~/.cache when unset), made private
// (folders 0700, never through a symbolic link) because it holds the screen, the voice and
// what was typed. A folder the user names must be new or empty, so that an old recording's
// files never mix with the new one's; when it is missing it is made with mode 0700. Every
// file of the recording is written 0600 by its writer. The folder also keeps the manifest
// (manifest.json), so that a recording can be uploaded later.
//
// THREADING CONTRACT: a plain value; create it on one thread, then use it from any.
class RecordingFolder {
public:
    class Error : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    // $XDG_CACHE_HOME/marlowind/recordings, or ~/.cache/marlowind/recordings.
    static std::filesystem::path recordingsRoot();
    // A new private folder in recordingsRoot(). Throws Error with a one-line reason.
    static RecordingFolder createDefault();
    // `requested` (relative to the working folder), created when missing; an existing one
    // must be an empty folder. Throws Error with a one-line reason; nothing is written then.
    static RecordingFolder createAt(const std::filesystem::path& requested);

    const std::filesystem::path& path() const { return path_; }
    // True when this call made the folder (so that a failed recording can take it away).
    bool wasCreated() const { return created_; }
    // Writes the manifest text as manifest.json (mode 0600). Throws Error.
    void writeManifest(const std::string& manifestJson) const;

private:
    RecordingFolder(std::filesystem::path path, bool created)
        : path_(std::move(path)), created_(created) {}

    std::filesystem::path path_;
    bool created_ = false;
};

}  // namespace mw
