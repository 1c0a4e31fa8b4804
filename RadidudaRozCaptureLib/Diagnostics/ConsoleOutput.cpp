#include "RadidudaRozCaptureLib/Diagnostics/ConsoleOutput.h"

#include <algorithm>
#include <cstdio>

namespace rrc {

namespace {

std::mutex& outputMutex() {
    static std::mutex mutex;
    return mutex;
}

ConsoleOutput::LineSink*& currentSink() {
    static ConsoleOutput::LineSink* sink = nullptr;
    return sink;
}

}  // namespace

void ConsoleOutput::printLine(std::string_view line) {
    const std::lock_guard lock(outputMutex());
    if (LineSink* sink = currentSink()) {
        sink->writeLine(line);
        return;
    }
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void ConsoleOutput::StreamSink::writeLine(std::string_view line) {
    out_ << line << std::endl;
}

ConsoleOutput::Route::Route(LineSink& sink) {
    const std::lock_guard lock(outputMutex());
    outer_ = currentSink();
    currentSink() = &sink;
}

ConsoleOutput::Route::~Route() {
    const std::lock_guard lock(outputMutex());
    currentSink() = outer_;
}

void ConsoleOutput::Capture::writeLine(std::string_view line) {
    const std::lock_guard lock(mutex_);
    lines_.emplace_back(line);
}
std::vector<std::string> ConsoleOutput::Capture::lines() const {
    const std::lock_guard lock(mutex_);
    return lines_;
}

bool ConsoleOutput::Capture::contains(std::string_view line) const {
    const std::lock_guard lock(mutex_);
    return std::find(lines_.begin(), lines_.end(), line) != lines_.end();
}

bool ConsoleOutput::Capture::containsPrefix(std::string_view prefix) const {
    const std::lock_guard lock(mutex_);
    return std::any_of(lines_.begin(), lines_.end(),
                       [prefix](const std::string& l) { return l.starts_with(prefix); });
}

}  // namespace rrc
