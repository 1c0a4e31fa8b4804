// The settings file as another program (or a damaged disk) may have left it.

#include <filesystem>
#include <fstream>
#include <string>

#include "Fuzz/Targets/FuzzInput.h"
#include "Marlowind/App/Settings/JsonFileUserDefaults.h"

namespace {

const std::filesystem::path& folder() {
    static const std::filesystem::path path = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "mw-fuzz-settings-XXXXXX").string();
        return std::filesystem::path(::mkdtemp(pattern.data()));
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A fresh folder each time: a damaged file is moved aside, never deleted.
    std::filesystem::remove_all(folder());
    std::filesystem::create_directories(folder());
    {
        std::ofstream file(folder() / "suite.json", std::ios::binary);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    mw::JsonFileUserDefaults defaults(folder(), "suite", [](const std::string&) {});
    defaults.object("countdown");
    defaults.dictionaryRepresentation();
    // Whatever the file held, a value set can be read back.
    if (defaults.set("countdown", 5)) {
        fuzz::require(defaults.object("countdown") == nlohmann::json(5));
    }
    return 0;
}
