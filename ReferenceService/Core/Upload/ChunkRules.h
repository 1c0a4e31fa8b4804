#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ReferenceService/Core/Upload/ContentRange.h"

namespace mws {

// What to do with one PUT to an upload address, decided from its headers and what is held,
// before any body byte is read.
//
// THREADING CONTRACT: plain values and a pure function; callable from any thread.
struct ChunkDecision {
    enum class Action {
        append,   // the chunk continues the file: write it at `offset`
        compare,  // the chunk lies inside what is held (a retried chunk): compare it at `offset`
        report,   // no body: answer with what is held
        refuse,   // answer `status` with `message`, store nothing
    };

    Action action = Action::refuse;
    std::uint64_t offset = 0;
    int status = 400;
    std::string message;
};

class ChunkRules {
public:
    // The largest body one PUT may carry: the client's chunk size.
    static constexpr std::uint64_t maxChunkBytes = 8ull * 1024 * 1024;

    // `contentLength`: the request's "Content-Length", absent when missing.
    // `contentRange`: the raw "Content-Range", absent when missing.
    static ChunkDecision decide(std::optional<std::uint64_t> contentLength,
                                std::optional<std::string_view> contentRange,
                                std::uint64_t declaredBytes, std::uint64_t heldBytes);
};

}  // namespace mws
