/*
 * Creates an Ed25519 key pair, keeping the secret half in a new file and returning the public
 * half, and turns a secret key file and an archive into the signature attributes of a feed item.
 * signatureLine reads the single base64 line that generateKey writes.
 */
#include "ReferenceService/Core/Release/ReleaseSigning.h"

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "Marlowind/Update/Framework/Ed25519.h"

namespace mws {

std::string ReleaseSigning::generateKey(const std::filesystem::path& secretKeyFile) {
    const mw::Ed25519::KeyPair pair = mw::Ed25519::generateKeyPair();
    // O_EXCL makes open fail if the path exists and O_NOFOLLOW if it is a symlink, so no existing
    // file is replaced; the umask can narrow the 0600 mode further.
    const int fd =
        ::open(secretKeyFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        throw std::runtime_error("cannot create " + secretKeyFile.string() +
                                 " (it must not exist yet)");
    }
    const std::string line = pair.secretKeyBase64 + "\n";
    // A short write counts as failure; on any failure the partial file is removed, so a later run
    // is not refused by O_EXCL.
    const bool written = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        std::filesystem::remove(secretKeyFile);
        throw std::runtime_error("cannot write " + secretKeyFile.string());
    }
    return pair.publicKeyBase64;
}

std::string ReleaseSigning::signatureLine(const std::filesystem::path& secretKeyFile,
                                          const std::filesystem::path& archive) {
    std::ifstream keyStream(secretKeyFile);
    std::string secretKey;
    if (!keyStream || !std::getline(keyStream, secretKey)) {
        throw std::runtime_error("cannot read the key " + secretKeyFile.string());
    }
    const std::optional<std::string> signature = mw::Ed25519::signFile(archive, secretKey);
    if (!signature) {
        throw std::runtime_error("cannot sign " + archive.string() +
                                 " (is the key a secret key made by \"release keygen\"?)");
    }
    std::ostringstream line;
    line << "mw:edSignature=\"" << *signature << "\" length=\""
         << std::filesystem::file_size(archive) << "\"";
    return line.str();
}

}  // namespace mws
