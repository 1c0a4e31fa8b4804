#pragma once

#include <string>

#include "Foundation/Concurrency/MainLoop.h"
#include "Marlowind/Update/Framework/ArchiveDownloader.h"

namespace mw {

// Downloads over https with libcurl as the service client does (https only, certificates
// always verified against `caFile` or the system's store, no redirects followed), on a thread
// of its own per download. The file is created private (0600) and must not exist. A transfer
// that breaks off after some bytes continues with a Range request from where it stopped
// (up to kMaximumResumes times) when the server allows; a server that answers a Range request
// with the whole file starts it over. More bytes than announced fail the download.
//
// THREADING CONTRACT: as ArchiveDownloader; the main loop must outlive every download.
class CurlArchiveDownloader final : public ArchiveDownloader {
public:
    static constexpr int kMaximumResumes = 3;

    struct Configuration {
        std::string caFile;  // PEM file of trusted authorities; empty for the system's
        long connectTimeoutSeconds = 30;
        long idleTimeoutSeconds = 60;
    };

    CurlArchiveDownloader(fnd::MainLoop& mainLoop, Configuration configuration);

    std::unique_ptr<ArchiveDownload> start(const std::string& url,
                                           const std::filesystem::path& file,
                                           std::optional<std::uint64_t> expectedLength,
                                           Handlers handlers) override;

private:
    fnd::MainLoop& mainLoop_;
    Configuration configuration_;
};

}  // namespace mw
