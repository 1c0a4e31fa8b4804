#include "RadidudaRozCaptureLib/Media/FFmpegLogForwarding.h"

#include "RadidudaRozCaptureLib/Diagnostics/ConsoleOutput.h"

#include <atomic>
#include <cassert>
#include <cstdarg>
#include <cstdio>
#include <vector>

extern "C" {
#include <libavutil/log.h>
}

namespace rrc {

namespace {

// The threshold of the installed forwarding; read on FFmpeg's threads.
std::atomic<FFmpegLogForwarding::Threshold> installedThreshold{
    FFmpegLogForwarding::Threshold::warnings};
std::atomic<bool> installed{false};
// FFmpeg's level before the forwarding, given back at its end.
int levelBefore = AV_LOG_INFO;

// A message FFmpeg writes in pieces ("frame I:1 ", "Avg QP:..", "\n") waits here until its
// line break; one per thread, so encoder threads never mix their pieces.
struct PendingLine {
    std::string text;
    std::string contextName;
    int level = AV_LOG_INFO;
};
thread_local PendingLine pending;

std::string contextNameOf(void* context) {
    if (context == nullptr) {
        return {};
    }
    const AVClass* avClass = *static_cast<const AVClass* const*>(context);
    if (avClass == nullptr) {
        return {};
    }
    const char* name =
        avClass->item_name != nullptr ? avClass->item_name(context) : avClass->class_name;
    return name != nullptr ? name : "";
}

std::string formatted(const char* format, va_list arguments) {
    char buffer[512];
    va_list copy;
    va_copy(copy, arguments);
    const int length = std::vsnprintf(buffer, sizeof buffer, format, copy);
    va_end(copy);
    if (length < 0) {
        return {};
    }
    if (static_cast<std::size_t>(length) < sizeof buffer) {
        return std::string(buffer, static_cast<std::size_t>(length));
    }
    std::vector<char> large(static_cast<std::size_t>(length) + 1);
    std::vsnprintf(large.data(), large.size(), format, arguments);
    return std::string(large.data(), static_cast<std::size_t>(length));
}

void forward(void* context, int level, const char* format, va_list arguments) {
    // The upper bits carry a colour, not a level.
    const int plainLevel = level & 0xff;
    if (!FFmpegLogForwarding::passes(plainLevel, installedThreshold.load())) {
        return;
    }
    const std::string piece = formatted(format, arguments);
    if (pending.text.empty()) {
        pending.contextName = contextNameOf(context);
        pending.level = plainLevel;
    }
    pending.text += piece;
    // Every finished line goes out; an unfinished rest waits for its next piece.
    std::size_t lineEnd = 0;
    while ((lineEnd = pending.text.find('\n')) != std::string::npos) {
        const std::string line = pending.text.substr(0, lineEnd);
        pending.text.erase(0, lineEnd + 1);
        if (!line.empty()) {
            ConsoleOutput::printLine(
                FFmpegLogForwarding::lineFor(pending.level, pending.contextName, line));
        }
    }
}

const char* levelWord(int level) {
    if (level <= AV_LOG_ERROR) {
        return "error";
    }
    if (level <= AV_LOG_WARNING) {
        return "warning";
    }
    if (level <= AV_LOG_INFO) {
        return "info";
    }
    return "debug";
}

}  // namespace

FFmpegLogForwarding::FFmpegLogForwarding(Threshold threshold) {
    [[maybe_unused]] const bool wasInstalled = installed.exchange(true);
    assert(!wasInstalled && "one FFmpegLogForwarding at a time");
    installedThreshold.store(threshold);
    levelBefore = av_log_get_level();
    // FFmpeg's level only filters its default callback; ours filters by the threshold. It is
    // still set, so that FFmpeg skips building messages no one would read.
    switch (threshold) {
        case Threshold::warnings:
            av_log_set_level(AV_LOG_WARNING);
            break;
        case Threshold::information:
            av_log_set_level(AV_LOG_INFO);
            break;
        case Threshold::everything:
            av_log_set_level(AV_LOG_TRACE);
            break;
    }
    av_log_set_callback(forward);
}

FFmpegLogForwarding::~FFmpegLogForwarding() {
    av_log_set_callback(av_log_default_callback);
    av_log_set_level(levelBefore);
    installed.store(false);
}

bool FFmpegLogForwarding::passes(int level, Threshold threshold) {
    if (level < AV_LOG_PANIC) {
        return false;  // AV_LOG_QUIET: never shown
    }
    switch (threshold) {
        case Threshold::warnings:
            return level <= AV_LOG_WARNING;
        case Threshold::information:
            return level <= AV_LOG_INFO;
        case Threshold::everything:
            return true;
    }
    return false;
}

std::string FFmpegLogForwarding::lineFor(int level, std::string_view contextName,
                                         std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    std::string line = "FFmpeg ";
    if (!contextName.empty()) {
        line.append(contextName).append(" ");
    }
    line.append(levelWord(level)).append(": ").append(text);
    return line;
}

}  // namespace rrc
