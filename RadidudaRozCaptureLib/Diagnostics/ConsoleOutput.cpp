#include "RadidudaRozCaptureLib/Diagnostics/ConsoleOutput.h"

#include <algorithm>
#include <cstdio>

namespace rrc {

namespace {

std::mutex& outputMutex() {
    static std::mutex mutex;
    return mutex;
}

ConsoleOutput::Capture*& currentCapture() {
    static ConsoleOutput::Capture* capture = nullptr;
    return capture;
}

}  // namespace

void ConsoleOutput::printLine(std::string_view line) {
    const std::lock_guard lock(outputMutex());
    if (Capture* capture = currentCapture()) {
        capture->append(line);
        return;
    }
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

ConsoleOutput::Capture::Capture() {
    const std::lock_guard lock(outputMutex());
    outer_ = currentCapture();
    currentCapture() = this;
}

ConsoleOutput::Capture::~Capture() {
    const std::lock_guard lock(outputMutex());
    currentCapture() = outer_;
}

void ConsoleOutput::Capture::append(std::string_view line) {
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
