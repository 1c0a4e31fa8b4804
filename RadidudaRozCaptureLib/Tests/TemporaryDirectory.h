/*
 * Gives each test its own scratch folder, created with mkdtemp so the trailing X's become a unique
 * name and the folder exists before use. The destructor deletes the folder recursively and ignores
 * any errors. Copying is disabled, so exactly one object removes each folder. The helpers join
 * names to the path. read returns an empty string when a file cannot be opened, and both writers
 * replace any existing contents.
 */
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace rrc::testing {

// A fresh directory under the system's temporary directory, removed with everything in it
// when the test ends.
//
// THREADING CONTRACT: used by the test's thread.
class TemporaryDirectory {
public:
    TemporaryDirectory() {
        std::string pattern = (std::filesystem::temp_directory_path() / "rrc-test-XXXXXX").string();
        // mkdtemp rewrites the buffer in place, which is why the pattern is a mutable string
        // copied into path_ afterwards.
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        path_ = pattern;
    }
    ~TemporaryDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

    void write(const std::string& name, const std::string& contents) const {
        std::ofstream(file(name), std::ios::binary) << contents;
    }
    std::string read(const std::string& name) const {
        std::ifstream in(file(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    bool exists(const std::string& name) const { return std::filesystem::exists(file(name)); }

    static void writeFile(const std::string& path, const std::string& contents) {
        std::ofstream(path, std::ios::binary) << contents;
    }

private:
    std::string path_;
};

}  // namespace rrc::testing
