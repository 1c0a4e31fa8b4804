// The file keychain's file as another program (or a damaged disk) may have left it.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "Fuzz/Targets/FuzzInput.h"
#include "Marlowind/Service/Keychain/FileSecretStore.h"

namespace {

// One temporary directory per process, created once by mkdtemp; the store's file lies in a
// "marlowind" subfolder inside it.
const std::filesystem::path& folder() {
    static const std::filesystem::path path = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "mw-fuzz-secrets-XXXXXX").string();
        return std::filesystem::path(::mkdtemp(pattern.data())) / "marlowind";
    }();
    return path;
}

void writeFile(const std::filesystem::path& path, std::string_view bytes) {
    // O_TRUNC makes each input replace the previous file completely, and mode 0600 keeps it
    // readable by the owner only.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd >= 0) {
        [[maybe_unused]] const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        ::close(fd);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ::mkdir(folder().c_str(), 0700);
    const std::filesystem::path file = folder() / "keychain.json";
    writeFile(file, std::string_view(reinterpret_cast<const char*>(data), size));
    mw::FileSecretStore store(file);
    // The result is ignored: only a crash or a sanitizer report on the damaged file matters here.
    store.lookup("com.marlowind.recorder-session", "session_id");
    // A change always leaves a store that gives back what was written.
    if (store.store("com.marlowind.recorder-session", "session_id", "label", "sid")) {
        fuzz::require(store.lookup("com.marlowind.recorder-session", "session_id") == "sid");
    }
    // Removing a different account exercises rewriting the file while the written entry stays.
    store.remove("com.marlowind.recorder-session", "current_user");
    return 0;
}
