/*
 * Creates the output folder of one recording and writes its manifest, turning every lower-level
 * failure into RecordingFolder::Error. The default folder is made through PrivateFolder under the
 * cache home, its last component a random UUID that must be new. A folder the user names is
 * checked or created directly. The created flag given to the constructor records whether this call
 * made the folder.
 */
#include "Marlowind/Recording/RecordingFolder.h"

#include "Foundation/System/PrivateFile.h"
#include "Foundation/System/PrivateFolder.h"
#include "Marlowind/Service/Upload/ManifestEntry.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <system_error>

namespace mw {

namespace fs = std::filesystem;

namespace {

std::string newUuid() {
    std::random_device random;
    char text[40];
    // Four random draws fill the UUID; the fixed 4 and the 0x3FFF mask with 0x8000 set the
    // version-4 and variant bits. For example, c = 0xFFFF1234 gives the groups BFFF and 1234.
    const unsigned a = random(), b = random(), c = random(), d = random();
    std::snprintf(text, sizeof text, "%08X-%04X-4%03X-%04X-%04X%08X", a, b >> 16, b & 0xFFF,
                  (c >> 16 & 0x3FFF) | 0x8000, c & 0xFFFF, d);
    return text;
}

fs::path cacheHome() {
    const char* cache = std::getenv("XDG_CACHE_HOME");
    // The base directory specification ignores a relative path.
    if (cache != nullptr && *cache == '/') {
        return cache;
    }
    const char* home = std::getenv("HOME");
    // HOME must be absolute too; otherwise no cache folder can be named.
    if (home == nullptr || *home != '/') {
        throw RecordingFolder::Error("neither XDG_CACHE_HOME nor HOME names a folder");
    }
    return fs::path(home) / ".cache";
}

}  // namespace

fs::path RecordingFolder::recordingsRoot() {
    return cacheHome() / "marlowind" / "recordings";
}

RecordingFolder RecordingFolder::createDefault() {
    try {
        return RecordingFolder(
            fnd::PrivateFolder::make(cacheHome(), {"marlowind", "recordings", newUuid()},
                                     fnd::PrivateFolder::Last::mustBeNew),
            true);
    } catch (const fnd::PrivateFolder::Error& error) {
        throw Error(error.what());
    }
}

RecordingFolder RecordingFolder::createAt(const fs::path& requested) {
    // Makes the path absolute and normal before any check, so "out/../rec" becomes <working
    // folder>/rec.
    const fs::path path = fs::absolute(requested).lexically_normal();
    std::error_code error;
    // With the error_code overloads nothing throws; a failed status check makes exists false, so
    // creation is tried and reports the real error.
    if (fs::exists(path, error)) {
        if (!fs::is_directory(path, error) || ::access(path.c_str(), W_OK | X_OK) != 0) {
            throw Error("cannot write into " + path.string());
        }
        // A folder whose contents cannot be listed counts as not empty.
        if (!fs::is_empty(path, error) || error) {
            throw Error(path.string() +
                        " is not empty; record into a new or empty folder (nothing was written)");
        }
        // An existing folder is marked as not created, so a failed recording never removes it.
        return RecordingFolder(path, false);
    }
    // create_directories returns false also when the parents already exist, so only a set error is
    // a failure.
    if (!fs::create_directories(path.parent_path(), error) && error) {
        throw Error("cannot create " + path.string() + ": " + error.message());
    }
    // mkdir sets mode 0700 on the last folder and fails if that folder appeared after the check
    // above.
    if (::mkdir(path.c_str(), 0700) != 0) {
        throw Error("cannot create " + path.string() + ": " +
                    std::error_code(errno, std::generic_category()).message());
    }
    return RecordingFolder(path, true);
}

void RecordingFolder::writeManifest(const std::string& manifestJson) const {
    const fs::path file = path_ / ManifestEntry::kFileName;
    try {
        const fnd::FileDescriptor fd = fnd::PrivateFile::openForWriting(file);
        // The manifest ends with a newline. A failure to open or to write becomes Error through
        // the catch below.
        if (!fd.writeAll(manifestJson + "\n")) {
            throw std::system_error(errno, std::generic_category(),
                                    "cannot write " + file.string());
        }
    } catch (const std::system_error& failure) {
        throw Error(failure.what());
    }
}

}  // namespace mw
