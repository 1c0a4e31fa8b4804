#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace rrc {

// One of the tracker's output files, opened for writing (created or replaced). Writes are
// passed straight to the file (no buffering in this process), so what has been recorded is on
// disk even if the process ends abruptly.
//
// THREADING CONTRACT: used by one thread at a time (the tracker serializes its calls).
class TrackingDataFile {
public:
    // Absent handle when the file cannot be created.
    static std::unique_ptr<TrackingDataFile> create(const std::string& path);

    // False when the bytes could not all be written.
    bool write(std::string_view text);

private:
    struct Closer {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    explicit TrackingDataFile(std::FILE* file) : file_(file) {}

    std::unique_ptr<std::FILE, Closer> file_;
};

}  // namespace rrc
