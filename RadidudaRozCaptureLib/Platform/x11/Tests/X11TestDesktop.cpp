/*
 * Manages the helper programs of a test desktop running on the virtual display. showWindows starts
 * a new test client for each call and keeps it in clients_. It reads the client's stdout until
 * "ready", parsing each earlier line as a hexadecimal window id. command and lastClientPid always
 * address the most recent client. windowTree and frameOnRoot run xwininfo and parse its text
 * answer, for failure messages and for geometry that does not depend on the library's own window
 * tree.
 */
#include "RadidudaRozCaptureLib/Platform/x11/Tests/X11TestDesktop.h"

#include <stdexcept>

namespace rrc::testing {

namespace {

// The number after `label` on a line of xwininfo's answer ("  Width: 208").
long fieldOf(const std::string& answer, const std::string& label) {
    // Finds only the first occurrence of the label. "Width:" does not match inside "Border width:"
    // because the case differs.
    const auto at = answer.find(label);
    if (at == std::string::npos) {
        throw std::runtime_error("xwininfo gave no \"" + label + "\": " + answer);
    }
    // Base 0 reads both the hexadecimal window ids ("0x200003") and the decimal sizes xwininfo
    // prints; leading spaces are skipped.
    return std::stol(answer.substr(at + label.size()), nullptr, 0);
}

}  // namespace

X11TestDesktop::X11TestDesktop(testsupport::VirtualDisplay::Options options) : display_(options) {}

std::string X11TestDesktop::windowTree() const {
    testsupport::ChildProcess::Options options;
    options.arguments = {"xwininfo", "-root", "-tree", "-display", display_.name()};
    return testsupport::runCommand(options).stdoutText;
}

PixelRect X11TestDesktop::frameOnRoot(std::uint32_t client) const {
    const auto xwininfo = [this](std::uint32_t window, const std::string& extra) {
        testsupport::ChildProcess::Options options;
        options.arguments = {"xwininfo", "-display", display_.name(), "-id",
                             std::to_string(window)};
        if (!extra.empty()) {
            options.arguments.push_back(extra);
        }
        return testsupport::runCommand(options).stdoutText;
    };
    // Climbs parent by parent until the parent is the root, so that `window` ends as the root's
    // child: the window manager's frame, or the client itself.
    std::uint32_t window = client;
    while (true) {
        const std::string tree = xwininfo(window, "-tree");
        const auto root = static_cast<std::uint32_t>(fieldOf(tree, "Root window id:"));
        const auto parent = static_cast<std::uint32_t>(fieldOf(tree, "Parent window id:"));
        if (parent == root) {
            break;
        }
        window = parent;
    }
    const std::string answer = xwininfo(window, "");
    const long border = fieldOf(answer, "Border width:");
    // xwininfo's absolute position lies inside the border, so the border is subtracted once from x
    // and y and added twice to the sizes; e.g. x 50, width 200, border 1 gives x 49, width 202.
    return PixelRect{static_cast<int>(fieldOf(answer, "Absolute upper-left X:") - border),
                     static_cast<int>(fieldOf(answer, "Absolute upper-left Y:") - border),
                     static_cast<int>(fieldOf(answer, "Width:") + 2 * border),
                     static_cast<int>(fieldOf(answer, "Height:") + 2 * border)};
}

std::vector<std::uint32_t> X11TestDesktop::showWindows(const std::vector<std::string>& specs) {
    testsupport::ChildProcess::Options options;
    options.arguments = {RRC_X11_TEST_CLIENT};
    for (const std::string& spec : specs) {
        options.arguments.push_back("--window");
        options.arguments.push_back(spec);
    }
    options.environment = display_.environment();
    // Stdin is piped so that command() can write to the client later.
    options.pipeStdin = true;
    clients_.push_back(std::make_unique<testsupport::ChildProcess>(options));
    std::vector<std::uint32_t> ids;
    while (true) {
        // A missing line means no answer came within 20 seconds. The error then reports the exit
        // status (if the client already exited), the client's output and the window tree.
        const auto line = clients_.back()->readStdoutLine(std::chrono::seconds(20));
        if (!line) {
            const auto status = clients_.back()->waitForExit(std::chrono::milliseconds(0));
            throw std::runtime_error(
                "the test client did not show its windows on " + display_.name() + " (" +
                (status ? "exit " + std::to_string(*status) : std::string("running")) + "): " +
                clients_.back()->stdoutText() + clients_.back()->stderrText() + windowTree());
        }
        if (*line == "ready") {
            return ids;
        }
        // Any line other than "ready" must be a hexadecimal id; anything else makes stoul throw.
        ids.push_back(static_cast<std::uint32_t>(std::stoul(*line, nullptr, 16)));
    }
}

void X11TestDesktop::command(const std::string& line) {
    clients_.back()->writeStdin(line + "\n");
    const auto answer = clients_.back()->readStdoutLine(std::chrono::seconds(10));
    // Throws on a timeout and on any answer other than "ok".
    if (!answer || *answer != "ok") {
        throw std::runtime_error("the test client did not take: " + line);
    }
}

}  // namespace rrc::testing
