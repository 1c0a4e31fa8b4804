/*
 * Unpacks a tar, GNU tar or zip archive, under any compression libarchive can read, into an
 * existing folder one entry at a time. It stops at the first entry that refusalFor rejects, or
 * when the entry count or the total unpacked bytes passes `limits`, or when `cancelled` is set
 * between entries. The result is absent on success, else a reason. Nothing here removes files
 * written before a refusal.
 */
#include "Marlowind/Update/Framework/ArchiveExtractor.h"

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>

#include <memory>
#include <vector>

namespace mw {
namespace {

// The deleters free the reader and writer on every early return.
struct ReadDeleter {
    void operator()(archive* handle) const { archive_read_free(handle); }
};
struct WriteDeleter {
    void operator()(archive* handle) const { archive_write_free(handle); }
};
using ArchiveReader = std::unique_ptr<archive, ReadDeleter>;
using ArchiveWriter = std::unique_ptr<archive, WriteDeleter>;

constexpr std::size_t kBlockBytes = 64 * 1024;

// Splits on every slash and keeps empty parts: "a//b/" gives a, "", b, "", and "" gives one empty
// part.
std::vector<std::string> partsOf(const std::string& path) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t slash = path.find('/', start);
        const std::size_t end = slash == std::string::npos ? path.size() : slash;
        parts.push_back(path.substr(start, end - start));
        if (slash == std::string::npos) {
            break;
        }
        start = slash + 1;
    }
    return parts;
}

// The depth below the folder a relative path reaches, walking its parts from `depth`; absent
// when it climbs above the folder at any point.
std::optional<int> depthAfter(const std::vector<std::string>& parts, int depth) {
    // Empty and "." parts leave the depth unchanged, so "a//./b" reaches 2.
    for (const std::string& part : parts) {
        if (part.empty() || part == ".") {
            continue;
        }
        depth += part == ".." ? -1 : 1;
        if (depth < 0) {
            return std::nullopt;
        }
    }
    return depth;
}

// Always returns a message, adding libarchive's own text when it has one.
std::optional<std::string> readError(archive* reader, const std::string& what) {
    const char* text = archive_error_string(reader);
    return what + (text != nullptr ? std::string(": ") + text : std::string());
}

// `total` is summed across all entries of one extraction, and the limit is checked before a block
// is written. As a result, the block that passes the limit is never written.
std::optional<std::string> copyData(archive* reader, archive* writer, std::uint64_t& total,
                                    std::uint64_t maximumBytes) {
    const void* block = nullptr;
    std::size_t size = 0;
    la_int64_t offset = 0;
    for (;;) {
        const int status = archive_read_data_block(reader, &block, &size, &offset);
        if (status == ARCHIVE_EOF) {
            return std::nullopt;
        }
        if (status != ARCHIVE_OK) {
            return readError(reader, "the archive is damaged");
        }
        total += size;
        if (total > maximumBytes) {
            return "the archive unpacks to more bytes than a release can have";
        }
        if (archive_write_data_block(writer, block, size, offset) != ARCHIVE_OK) {
            return readError(writer, "cannot write the unpacked file");
        }
    }
}

}  // namespace

// Any ".." part is refused, even one that stays inside, such as "a/../b". A link is resolved from
// the folder holding it. For "a/b/l" (depth 3) the walk of its target starts at 2: "../../x" stays
// at 0 or above, but "../../../x" reaches -1 and is refused.
std::optional<std::string> ArchiveExtractor::refusalFor(
    const std::string& name, unsigned fileType, unsigned mode,
    const std::optional<std::string>& symlinkTarget, bool isHardLink) {
    if (name.empty() || name.front() == '/') {
        return "the archive holds an absolute path: " + name;
    }
    const auto parts = partsOf(name);
    for (const std::string& part : parts) {
        if (part == "..") {
            return "the archive holds a path that leads out of its folder: " + name;
        }
    }
    if (isHardLink) {
        return "the archive holds a hard link: " + name;
    }
    if (fileType != AE_IFREG && fileType != AE_IFDIR && fileType != AE_IFLNK) {
        return "the archive holds a device, FIFO or socket: " + name;
    }
    if ((mode & (S_ISUID | S_ISGID | S_ISVTX)) != 0) {
        return "the archive holds a set-uid, set-gid or sticky file: " + name;
    }
    if (fileType == AE_IFLNK) {
        if (!symlinkTarget || symlinkTarget->empty() || symlinkTarget->front() == '/') {
            return "the archive holds a link to an absolute path: " + name;
        }
        const auto entryDepth = depthAfter(parts, 0);
        if (!entryDepth || !depthAfter(partsOf(*symlinkTarget), *entryDepth - 1)) {
            return "the archive holds a link that leads out of its folder: " + name;
        }
    }
    return std::nullopt;
}

std::optional<std::string> ArchiveExtractor::extract(const std::filesystem::path& archivePath,
                                                     const std::filesystem::path& destination,
                                                     const std::function<void(double)>& progress,
                                                     const std::atomic<bool>& cancelled,
                                                     Limits limits) {
    std::error_code ignored;
    const auto archiveBytes = std::filesystem::file_size(archivePath, ignored);
    ArchiveReader reader(archive_read_new());
    ArchiveWriter writer(archive_write_disk_new());
    if (!reader || !writer) {
        return "cannot open the archive";
    }
    // Any compression filter is accepted, but only the tar, GNU tar and zip formats.
    archive_read_support_filter_all(reader.get());
    archive_read_support_format_tar(reader.get());
    archive_read_support_format_gnutar(reader.get());
    archive_read_support_format_zip(reader.get());
    // Permissions but never owners; never write through a link or a ".." part. Entry names are
    // checked above and then placed under the folder's real path (no link in it either).
    archive_write_disk_set_options(writer.get(), ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_TIME |
                                                     ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                                                     ARCHIVE_EXTRACT_SECURE_NODOTDOT |
                                                     ARCHIVE_EXTRACT_NO_OVERWRITE);
    // The real path is resolved with links removed; on error canonical gives an empty path.
    const std::filesystem::path folder = std::filesystem::canonical(destination, ignored);
    if (folder.empty()) {
        return "cannot open the folder to unpack into";
    }
    if (archive_read_open_filename(reader.get(), archivePath.c_str(), kBlockBytes) != ARCHIVE_OK) {
        return readError(reader.get(), "cannot open the archive");
    }
    std::uint64_t entries = 0;
    std::uint64_t bytes = 0;
    for (;;) {
        // Cancellation is seen only between entries, so a large entry is finished first.
        if (cancelled.load()) {
            return "the extraction was cancelled";
        }
        archive_entry* entry = nullptr;
        const int status = archive_read_next_header(reader.get(), &entry);
        if (status == ARCHIVE_EOF) {
            break;
        }
        if (status != ARCHIVE_OK) {
            return readError(reader.get(), "the archive is damaged");
        }
        // Directories and links count as entries too.
        if (++entries > limits.maximumEntries) {
            return "the archive holds more entries than a release can have";
        }
        const char* rawName = archive_entry_pathname(entry);
        // A missing name becomes empty, which refusalFor rejects.
        const std::string name = rawName != nullptr ? rawName : "";
        const char* rawTarget = archive_entry_symlink(entry);
        const std::optional<std::string> target =
            rawTarget != nullptr ? std::optional<std::string>(rawTarget) : std::nullopt;
        const auto mode = static_cast<unsigned>(archive_entry_mode(entry));
        if (auto refusal = refusalFor(name, static_cast<unsigned>(archive_entry_filetype(entry)),
                                      mode, target, archive_entry_hardlink(entry) != nullptr)) {
            return refusal;
        }
        // Each entry is written at an absolute path under the resolved folder.
        const std::string placed = (folder / name).string();
        archive_entry_set_pathname(entry, placed.c_str());
        // Executables stay executable; nothing is writable by others.
        archive_entry_set_perm(
            entry, (mode & 0111) != 0 || archive_entry_filetype(entry) == AE_IFDIR ? 0755 : 0644);
        if (archive_write_header(writer.get(), entry) != ARCHIVE_OK) {
            return readError(writer.get(), "cannot unpack " + name);
        }
        // Directories, links and empty files have no data to copy.
        if (archive_entry_size(entry) > 0) {
            if (auto failure = copyData(reader.get(), writer.get(), bytes, limits.maximumBytes)) {
                return failure;
            }
        }
        if (archive_write_finish_entry(writer.get()) != ARCHIVE_OK) {
            return readError(writer.get(), "cannot unpack " + name);
        }
        // Progress is the share of the archive file read so far (filter -1 is the raw input),
        // capped at 1. Reading 40 KiB of a 160 KiB file gives 0.25.
        if (progress && archiveBytes > 0) {
            const auto read = static_cast<double>(archive_filter_bytes(reader.get(), -1));
            progress(std::min(1.0, read / static_cast<double>(archiveBytes)));
        }
    }
    // An archive without entries is refused.
    if (entries == 0) {
        return "the archive is empty";
    }
    if (progress) {
        progress(1.0);
    }
    return std::nullopt;
}

}  // namespace mw
