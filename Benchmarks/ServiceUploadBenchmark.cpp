// Upload time and peak memory of the service client's chunked upload of one large file (1 GiB
// by default) to the reference service over HTTPS on loopback, beside the theoretical time of
// the upload's pacing: the raw transfer time of the same chunks sent back to back with plain
// libcurl, plus 0.5 s after every chunk. Run by hand:
//   service_upload_benchmark [--size-mib N] [--folder DIR]

#include <curl/curl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Foundation/Concurrency/RealMainLoop.h"
#include "Foundation/Logging/Log.h"
#include "Foundation/Logging/MemoryLogSink.h"
#include "Marlowind/Service/Http/curl/CurlHttpSession.h"
#include "Marlowind/Service/Keychain/InMemorySecretStore.h"
#include "Marlowind/Service/Keychain/KeychainManager.h"
#include "Marlowind/Service/Session/SessionCallback.h"
#include "Marlowind/Service/Tests/Support/ReferenceServiceProcess.h"
#include "Marlowind/Service/Upload/ChunkPlan.h"
#include "Marlowind/Service/Upload/ChunkReader.h"
#include "Marlowind/Service/Upload/UploadService.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The process's peak resident set so far, from the kernel's high-water mark.
long peakRssKib() {
    // The VmHWM line holds the peak resident size in kB. stol skips the spaces after the tag and
    // stops at " kB". Returns -1 if the line is missing.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::stol(line.substr(6));
        }
    }
    return -1;
}

void writeFile(const std::filesystem::path& path, std::int64_t sizeBytes) {
    // A fixed seed gives the same content on every run. 2^17 words of 8 bytes make a 1 MiB block,
    // so memory stays at one block for any file size.
    std::mt19937_64 generator(42);
    std::vector<std::uint64_t> block(1 << 17);  // 1 MiB, written again and again
    for (auto& word : block) {
        word = generator();
    }
    std::ofstream file(path, std::ios::binary);
    for (std::int64_t written = 0; written < sizeBytes;) {
        // Writes whole 1 MiB blocks, and only the last write may be shorter. 1.5 MiB becomes 1 MiB
        // plus 0.5 MiB.
        const auto count = std::min<std::int64_t>(sizeBytes - written, 1 << 20);
        block[0] = generator();  // no two blocks alike
        file.write(reinterpret_cast<const char*>(block.data()), count);
        written += count;
    }
}

// Accepts and drops each response body, so libcurl neither prints nor keeps it.
std::size_t discardBody(char*, std::size_t size, std::size_t count, void*) {
    return size * count;
}

// The same chunks with plain libcurl, one after another without any pause.
double rawTransferSeconds(const std::string& uploadUrl, const std::string& caFile,
                          const std::filesystem::path& path, std::int64_t sizeBytes) {
    CURL* curl = curl_easy_init();
    const auto start = Clock::now();
    for (const auto& range : mw::ChunkPlan::ranges(sizeBytes)) {
        const auto bytes = mw::ChunkReader::read(path, range);
        curl_slist* headers = nullptr;
        for (const auto& [name, value] : mw::ChunkPlan::headers(range, sizeBytes)) {
            headers = curl_slist_append(headers, (name + ": " + value).c_str());
        }
        // An "Expect:" header with no value removes libcurl's Expect: 100-continue, so each PUT
        // sends its body without waiting for the server's go-ahead.
        headers = curl_slist_append(headers, "Expect:");
        curl_easy_setopt(curl, CURLOPT_URL, uploadUrl.c_str());
        curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.c_str());
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "PUT");
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, bytes->data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(bytes->size()));
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &discardBody);
        const CURLcode result = curl_easy_perform(curl);
        curl_slist_free_all(headers);
        if (result != CURLE_OK) {
            std::fprintf(stderr, "raw transfer failed: %s\n", curl_easy_strerror(result));
            break;
        }
    }
    curl_easy_cleanup(curl);
    return secondsSince(start);
}

}  // namespace

int main(int argc, char** argv) {
    std::int64_t sizeMib = 1024;
    std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                   ("mw-upload-benchmark-" + std::to_string(::getpid()));
    for (int index = 1; index + 1 < argc; index += 2) {
        if (std::strcmp(argv[index], "--size-mib") == 0) {
            sizeMib = std::stoll(argv[index + 1]);
        } else if (std::strcmp(argv[index], "--folder") == 0) {
            folder = argv[index + 1];
        }
    }
    // Converts MiB to bytes: the default of 1024 MiB is 1,073,741,824 bytes.
    const std::int64_t sizeBytes = sizeMib * 1024 * 1024;
    std::filesystem::create_directories(folder / "recording");
    // The file goes into the recording folder that uploadFiles is later given.
    writeFile(folder / "recording" / "capture.mp4", sizeBytes);
    // Peak RSS is read before the upload. It already includes the generated 1 MiB block.
    const long rssBeforeKib = peakRssKib();

    mw::test::ReferenceServiceProcess service(folder / "data");
    ::setenv("MW_API_HOST", service.host().c_str(), 1);
    ::unsetenv("MW_SERVER");
    std::ostringstream ignored;
    // Gets a session id through the reference service's sign-in callback. Any text this step
    // writes goes to a discarded stream.
    const auto sessionId =
        mw::SessionCallback::sessionId({service.signInCallbackAddress()}, ignored);

    fnd::RealMainLoop loop;
    auto session = std::make_shared<mw::CurlHttpSession>(
        loop, mw::CurlHttpSession::Configuration{service.caFile().string()});
    auto keychain =
        std::make_shared<mw::KeychainManager>(std::make_shared<mw::InMemorySecretStore>(), ignored);
    keychain->setSessionId(sessionId);
    auto uploadService =
        mw::UploadService::make(session, keychain, loop,
                                std::make_shared<fnd::Log>(fnd::Log::Category::network,
                                                           std::make_shared<fnd::MemoryLogSink>()));

    // One file entry, named like the generated file and of its exact size, describes the recording
    // to create.
    mw::UploadInfoDto info{"productHowTo",
                           "benchmark",
                           "6.1.0",
                           "0.1.0",
                           {{"capture.mp4", sizeBytes, "video", std::nullopt}}};
    std::vector<std::string> workspaceUids;
    std::optional<mw::UploadFilesInfoDto> recording;
    bool success = false;
    double uploadSeconds = 0;
    // Chains the steps: fetch workspaces, create a recording in the first one, upload the folder.
    // Each failure and the upload's end call quit, so loop.run returns in every case.
    loop.async([&] {
        uploadService->fetchWorkspaces([&](const auto& list) {
            if (!list || list->empty()) {
                loop.quit();
                return;
            }
            uploadService->createRecording(info, list->front().uid, [&](const auto& answer) {
                recording = answer;
                if (!answer) {
                    loop.quit();
                    return;
                }
                // The clock starts once the recording exists, so only uploadFiles is timed.
                const auto start = Clock::now();
                uploadService->uploadFiles(
                    folder / "recording", info, answer->uploads,
                    [&, start](bool result) {
                        success = result;
                        uploadSeconds = secondsSince(start);
                        loop.quit();
                    },
                    [](int) {});
            });
        });
    });
    loop.run();
    // The high-water mark now covers the whole upload, which the printout compares with the file's
    // size.
    const long rssAfterKib = peakRssKib();
    if (!recording || !success) {
        std::fprintf(stderr, "the upload failed\n");
        std::filesystem::remove_all(folder);
        return 1;
    }

    // A second recording for the raw transfer of the same bytes.
    std::optional<mw::UploadFilesInfoDto> second;
    // A second recording supplies another upload URL for the raw libcurl transfer of the same
    // bytes.
    loop.async([&] {
        uploadService->fetchWorkspaces([&](const auto& list) {
            uploadService->createRecording(info, list->front().uid, [&](const auto& answer) {
                second = answer;
                loop.quit();
            });
        });
    });
    loop.run();
    const double rawSeconds =
        rawTransferSeconds(second->uploads.front().uploadUrl, service.caFile().string(),
                           folder / "recording" / "capture.mp4", sizeBytes);

    // The theoretical time is raw transfer plus one pause per chunk, from
    // UploadService::kChunkPauseSeconds. With 8 MiB chunks and the 0.5 s the text names, 1 GiB
    // gives 128 chunks and 64 s of pauses.
    const auto chunks = static_cast<double>(mw::ChunkPlan::ranges(sizeBytes).size());
    const double pacingSeconds = chunks * mw::UploadService::kChunkPauseSeconds;
    std::printf("file                         %lld MiB in %.0f chunks of 8 MiB\n",
                static_cast<long long>(sizeMib), chunks);
    std::printf("upload (service client)      %8.2f s\n", uploadSeconds);
    std::printf(
        "theoretical (raw + pacing)   %8.2f s = %.2f s raw libcurl transfer + %.2f s "
        "pauses (0.5 s x %.0f) + 0.3 s final report\n",
        rawSeconds + pacingSeconds + 0.3, rawSeconds, pacingSeconds, chunks);
    std::printf(
        "peak RSS                     %8.1f MiB (%.1f MiB before the upload); reading "
        "the whole file first would hold at least %lld MiB\n",
        static_cast<double>(rssAfterKib) / 1024.0, static_cast<double>(rssBeforeKib) / 1024.0,
        static_cast<long long>(sizeMib));
    std::filesystem::remove_all(folder);
    return 0;
}
