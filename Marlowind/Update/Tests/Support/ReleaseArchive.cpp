/*
 * Writes gzip-compressed tar archives from lists of ArchiveEntry through libarchive, and builds
 * the entry list of a well-formed release. writeTarGz opens one writer for the whole archive. For
 * each entry in order, it fills a header from the entry's kind, mode, name and target, writes that
 * header, and then writes the content for files only. Failing to open the file or to add a header
 * throws std::runtime_error. releaseEntries produces a list that writeTarGz consumes as is, and
 * tests append extra entries to it.
 */
#include "Marlowind/Update/Tests/Support/ReleaseArchive.h"

#include <archive.h>
#include <archive_entry.h>

#include <memory>
#include <stdexcept>

namespace mw::test {

void writeTarGz(const std::filesystem::path& archivePath,
                const std::vector<ArchiveEntry>& entries) {
    // The unique_ptr frees the writer on every path out of the function, including the throws
    // below.
    std::unique_ptr<archive, decltype(&archive_write_free)> writer(archive_write_new(),
                                                                   &archive_write_free);
    archive_write_set_format_pax_restricted(writer.get());
    // The format and the gzip filter must both be set before the archive is opened.
    archive_write_add_filter_gzip(writer.get());
    if (archive_write_open_filename(writer.get(), archivePath.c_str()) != ARCHIVE_OK) {
        throw std::runtime_error("cannot write " + archivePath.string());
    }
    for (const ArchiveEntry& each : entries) {
        std::unique_ptr<archive_entry, decltype(&archive_entry_free)> entry(archive_entry_new(),
                                                                            &archive_entry_free);
        archive_entry_set_pathname(entry.get(), each.name.c_str());
        archive_entry_set_perm(entry.get(), each.mode);
        switch (each.kind) {
            case ArchiveEntry::Kind::file:
                archive_entry_set_filetype(entry.get(), AE_IFREG);
                // The size goes into the header and bounds how many bytes archive_write_data may
                // write for this entry afterwards.
                archive_entry_set_size(entry.get(), static_cast<la_int64_t>(each.content.size()));
                break;
            case ArchiveEntry::Kind::directory:
                archive_entry_set_filetype(entry.get(), AE_IFDIR);
                break;
            case ArchiveEntry::Kind::symlink:
                archive_entry_set_filetype(entry.get(), AE_IFLNK);
                archive_entry_set_symlink(entry.get(), each.target.c_str());
                break;
            case ArchiveEntry::Kind::hardlink:
                // A hardlink has no size set, so the header carries no data and the check below
                // never writes any for it.
                archive_entry_set_filetype(entry.get(), AE_IFREG);
                archive_entry_set_hardlink(entry.get(), each.target.c_str());
                break;
            case ArchiveEntry::Kind::fifo:
                archive_entry_set_filetype(entry.get(), AE_IFIFO);
                break;
        }
        if (archive_write_header(writer.get(), entry.get()) != ARCHIVE_OK) {
            throw std::runtime_error(std::string("cannot add ") + each.name + ": " +
                                     archive_error_string(writer.get()));
        }
        // An empty file gets its header only; directories, links and fifos never get data.
        if (each.kind == ArchiveEntry::Kind::file && !each.content.empty()) {
            archive_write_data(writer.get(), each.content.data(), each.content.size());
        }
    }
    archive_write_close(writer.get());
}

std::vector<ArchiveEntry> releaseEntries(const std::string& version, const std::string& script) {
    const std::string top = "marlowind-" + version;
    using Kind = ArchiveEntry::Kind;
    // Each brace lists name, kind, content, mode and target in the field order of ArchiveEntry.
    return {
        {top, Kind::directory, "", 0755, ""},
        {top + "/bin", Kind::directory, "", 0755, ""},
        {top + "/bin/marlowind", Kind::file, script, 0755, ""},
        {top + "/lib", Kind::directory, "", 0755, ""},
        {top + "/lib/libmarlowind-support.so.1", Kind::file, "not really a library", 0644, ""},
        {top + "/lib/libmarlowind-support.so", Kind::symlink, "", 0777,
         "libmarlowind-support.so.1"},
        {top + "/share/applications/marlowind.desktop", Kind::file,
         "[Desktop Entry]\nName=Marlowind\nExec=marlowind\nType=Application\n", 0644, ""},
    };
}

}  // namespace mw::test
