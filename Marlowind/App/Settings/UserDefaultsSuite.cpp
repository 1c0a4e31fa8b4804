/*
 * Resolves the suite name and folder from the bundle identifier and the environment, then opens a
 * JSON-file store there; shared() does this once per process.
 */
#include "Marlowind/App/Settings/UserDefaultsSuite.h"

#include "Foundation/Bundle/Bundle.h"
#include "Marlowind/App/Settings/JsonFileUserDefaults.h"

#include <cstdlib>

namespace mw {

std::string UserDefaultsSuite::suiteName(std::string_view bundleIdentifier) {
    return std::string(bundleIdentifier) + "-defaults";
}

std::filesystem::path UserDefaultsSuite::directory() {
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    // The XDG rule: a relative or empty value is ignored.
    if (configHome != nullptr && configHome[0] == '/') {
        return std::filesystem::path(configHome) / "marlowind";
    }
    const char* home = std::getenv("HOME");
    // With HOME unset or empty, the path falls back to the working folder, giving
    // ./.config/marlowind.
    const std::filesystem::path base = home != nullptr && home[0] != '\0' ? home : ".";
    return base / ".config" / "marlowind";
}

std::shared_ptr<UserDefaults> UserDefaultsSuite::shared() {
    // A function-local static, so the environment and the bundle are read only on the first call.
    // The language makes this first initialisation happen once, even when threads race to it.
    static const std::shared_ptr<UserDefaults> store =
        open(directory(), suiteName(fnd::Bundle::main().identifier));
    return store;
}

std::shared_ptr<UserDefaults> UserDefaultsSuite::open(const std::filesystem::path& directory,
                                                      const std::string& suite) {
    return std::make_shared<JsonFileUserDefaults>(directory, suite);
}

}  // namespace mw
