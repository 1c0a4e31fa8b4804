/*
 * Receives one chunk of a resumable file upload per PUT request. ChunkUpload handles a single
 * request: run refuses bad framing before reading anything, finds the upload by the SHA-256 of the
 * token in the address, checks that it belongs to the recording in the address and consults the
 * fault plan. receive then takes the per-upload guard, rereads the record and lets ChunkRules
 * choose to refuse, report, append or compare. The stored receivedBytes and the file on disk are
 * the shared state, and answers report progress through answerHeld.
 */
#include "ReferenceService/Core/Http/UploadRoutes.h"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "ReferenceService/Core/Http/FaultResponder.h"
#include "ReferenceService/Core/Http/HttpSupport.h"
#include "ReferenceService/Core/Http/ServiceContext.h"
#include "ReferenceService/Core/Security/Sha256.h"
#include "ReferenceService/Core/Upload/ChunkRules.h"
#include "ReferenceService/Core/Upload/ChunkSink.h"
#include "ReferenceService/Core/Upload/UniqueFd.h"

namespace mws {
namespace {

using httplib::ContentReader;
using httplib::Request;
using httplib::Response;

// Reads and drops the body, so that the connection stays usable for the next request.
bool drain(const ContentReader& reader) {
    // The consumer accepts every piece, so this returns false only when reading the body fails.
    return reader([](const char*, size_t) { return true; });
}

void answerHeld(Response& response, const UploadRecord& upload) {
    bool complete = upload.isComplete();
    if (upload.receivedBytes > 0) {
        // The header names the bytes held: 1000 received gives "bytes=0-999"; none is sent while
        // nothing is held.
        response.set_header("Range", "bytes=0-" + std::to_string(upload.receivedBytes - 1));
    }
    HttpSupport::sendJson(response, complete ? 200 : 308,
                          {{"complete", complete}, {"receivedBytes", upload.receivedBytes}});
}

std::optional<std::int64_t> chunkNumberOf(const Request& request) {
    if (!request.has_header("Content-Range")) {
        return std::nullopt;
    }
    std::optional<ContentRange> range =
        ContentRange::parse(request.get_header_value("Content-Range"));
    if (!range || !range->span) {
        return std::nullopt;
    }
    // The chunk number passed to the fault plan is the range's first byte divided by
    // ChunkRules::maxChunkBytes, rounded down.
    return static_cast<std::int64_t>(range->span->first / ChunkRules::maxChunkBytes);
}

class ChunkUpload {
public:
    ChunkUpload(ServiceContext& context, const Request& request, Response& response,
                const ContentReader& reader)
        : context_(context), request_(request), response_(response), reader_(reader) {}

    void run() {
        // Without a length the body cannot be read safely, and an oversized one is not read
        // at all; both answers close the connection.
        if (request_.get_header_value("Transfer-Encoding").find("chunked") != std::string::npos) {
            return refuseUnread(411, "send each chunk with a Content-Length");
        }
        contentLength_ = HttpSupport::contentLength(request_);
        if (!contentLength_) {
            return refuseUnread(411, "Content-Length is required");
        }
        if (*contentLength_ > ChunkRules::maxChunkBytes) {
            return refuseUnread(413, "a chunk carries at most 8388608 bytes");
        }
        std::optional<UploadRecord> upload =
            context_.store.findUploadByTokenHash(Sha256::hex(std::string(request_.matches[2])));
        if (!upload) {
            return refuseDrained(404, "unknown upload address");
        }
        if (upload->recordingUid != std::string(request_.matches[1])) {
            return refuseDrained(403, "this upload address belongs to another recording");
        }
        // The fault is looked up only after the upload is known to belong to this recording.
        std::optional<FaultRule> fault = context_.fault(
            FaultRequest{FaultEndpoint::upload, chunkNumberOf(request_), upload->filename});
        // An instead rule drains the body and answers with the fault alone, storing nothing.
        if (fault && fault->apply == FaultRule::Apply::instead) {
            drain(reader_);
            FaultResponder::apply(*fault, response_, context_);
            return;
        }
        receive(upload->id);
        // Other rules are applied after the chunk has been handled.
        if (fault) {
            FaultResponder::apply(*fault, response_, context_);
        }
    }

private:
    // Closing is needed because the unread body would otherwise be taken as the start of the next
    // request.
    void refuseUnread(int status, const std::string& message) {
        HttpSupport::sendError(response_, status, message);
        HttpSupport::closeAfterAnswer(response_);
    }

    void refuseDrained(int status, const std::string& message) {
        // The connection is kept only when the whole body could be read and dropped.
        if (!drain(reader_)) {
            HttpSupport::closeAfterAnswer(response_);
        }
        HttpSupport::sendError(response_, status, message);
    }

    void receive(std::int64_t uploadId) {
        ActiveUploads::Guard guard(context_.activeUploads, uploadId);
        // Only one request at a time may write an upload; a second one is drained and answered
        // 409.
        if (!guard.isHeld()) {
            return refuseDrained(409, "another request is writing this file");
        }
        // Read again under the guard: a request that just finished may have added bytes.
        std::optional<UploadRecord> upload =
            context_.store.findUploadByTokenHash(Sha256::hex(std::string(request_.matches[2])));
        if (!upload) {
            return refuseDrained(404, "unknown upload address");
        }
        std::optional<std::string_view> range;
        std::string rangeText = request_.get_header_value("Content-Range");
        // The view points into rangeText, which lives to the end of this method; it stays absent
        // only when the header is missing.
        if (request_.has_header("Content-Range")) {
            range = rangeText;
        }
        ChunkDecision decision = ChunkRules::decide(
            contentLength_, range, static_cast<std::uint64_t>(upload->declaredBytes),
            static_cast<std::uint64_t>(upload->receivedBytes));
        switch (decision.action) {
            case ChunkDecision::Action::refuse:
                // On 416 the Range header tells the client where the held bytes end, so it can
                // resume from there.
                if (decision.status == 416 && upload->receivedBytes > 0) {
                    response_.set_header("Range",
                                         "bytes=0-" + std::to_string(upload->receivedBytes - 1));
                }
                return refuseDrained(decision.status, decision.message);
            case ChunkDecision::Action::report:
                drain(reader_);
                return answerHeld(response_, *upload);
            case ChunkDecision::Action::append:
                // The disk is checked before any byte is read; the 507 leaves the body unread and
                // closes the connection.
                if (!diskHolds(*contentLength_)) {
                    context_.log.error("the disk is too full for a chunk of recording " +
                                       upload->recordingUid);
                    return refuseUnread(507, "the service's disk cannot hold this chunk");
                }
                return append(*upload);
            case ChunkDecision::Action::compare:
                return compare(*upload, decision.offset);
        }
    }

    // Whether the chunk fits on the disk and leaves the configured space free.
    bool diskHolds(std::uint64_t bytes) const {
        struct statvfs disk {};
        // A failed statvfs counts as a disk too full for the chunk.
        if (::statvfs(context_.recordingsDirectory.c_str(), &disk) != 0) {
            return false;
        }
        const std::uint64_t free = static_cast<std::uint64_t>(disk.f_bavail) * disk.f_frsize;
        // free >= bytes is tested first so the subtraction cannot wrap: 600 MiB free, an 8 MiB
        // chunk and a 512 MiB minimum leave 592 MiB, which is enough.
        return free >= bytes && free - bytes >= context_.config.minFreeDiskBytes;
    }

    // Takes the record by value so it can advance receivedBytes for the answer.
    void append(UploadRecord upload) {
        std::filesystem::path path = context_.fileOf(upload.recordingUid, upload.filename);
        // O_CREAT lets the first chunk create the file with mode 0600.
        UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
        const auto held = static_cast<off_t>(upload.receivedBytes);
        // Bytes past what the records hold are from a chunk that never completed.
        if (!fd || ::ftruncate(fd.get(), held) != 0) {
            context_.log.error("cannot open a file of recording " + upload.recordingUid);
            return refuseDrained(500, "the file cannot be written");
        }
        context_.log.info("receiving " + upload.filename + " of recording " + upload.recordingUid +
                          " from byte " + std::to_string(upload.receivedBytes));
        ChunkSink sink(fd.get(), ChunkSink::Mode::append, upload.receivedBytes, *contentLength_);
        bool received =
            reader_([&sink](const char* data, size_t size) { return sink.consume(data, size); });
        // The data is synced before the record is advanced, so receivedBytes never counts bytes
        // that did not reach the disk.
        bool stored = sink.finish() && ::fdatasync(fd.get()) == 0;
        if (!received || !stored || sink.bytesSeen() != *contentLength_) {
            // A cut-off or unwritable chunk leaves the file as it was.
            [[maybe_unused]] int ignored = ::ftruncate(fd.get(), held);
            // The body may be only partly read, so the connection cannot carry another request.
            HttpSupport::closeAfterAnswer(response_);
            if (!stored) {
                context_.log.error("cannot write a file of recording " + upload.recordingUid);
                return HttpSupport::sendError(response_, 500, "the chunk could not be stored");
            }
            return HttpSupport::sendError(response_, 400, "the chunk was cut off");
        }
        // Appending 500 bytes to 1000 held records 1500 and answers with Range bytes=0-1499.
        upload.receivedBytes += static_cast<std::int64_t>(sink.bytesSeen());
        context_.store.setReceivedBytes(upload.id, upload.receivedBytes);
        answerHeld(response_, upload);
    }

    // Compares a resent chunk against the bytes already stored from offset, writing nothing.
    void compare(const UploadRecord& upload, std::uint64_t offset) {
        std::filesystem::path path = context_.fileOf(upload.recordingUid, upload.filename);
        UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        if (!fd) {
            return refuseDrained(500, "the file cannot be read");
        }
        ChunkSink sink(fd.get(), ChunkSink::Mode::compare, offset, *contentLength_);
        // The consumer always returns true so the whole body is read even after a mismatch,
        // keeping the connection usable for the 409.
        bool received = reader_([&sink](const char* data, size_t size) {
            sink.consume(data, size);
            return true;
        });
        if (!received || sink.tooLong() || sink.bytesSeen() != *contentLength_) {
            HttpSupport::closeAfterAnswer(response_);
            return HttpSupport::sendError(response_, 400, "the chunk was cut off");
        }
        if (!sink.matches()) {
            return HttpSupport::sendError(response_, 409,
                                          "the chunk differs from the bytes stored there");
        }
        answerHeld(response_, upload);
    }

    ServiceContext& context_;
    const Request& request_;
    Response& response_;
    const ContentReader& reader_;
    std::optional<std::uint64_t> contentLength_;
};

}  // namespace

void UploadRoutes::install(httplib::Server& server, ServiceContext& context) {
    // The handler takes a ContentReader, so the body is read only when ChunkUpload asks for it.
    // The first capture is the recording uid, the second the upload token.
    server.Put(R"(/api/upload/([^/]{1,128})/([A-Za-z0-9_-]{1,128}))",
               [&context](const Request& request, Response& response, const ContentReader& reader) {
                   ChunkUpload(context, request, response, reader).run();
               });
}

}  // namespace mws
