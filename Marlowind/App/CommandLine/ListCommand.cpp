/*
 * Implements "marlowind list": addTo registers the subcommands with CLI11 and run prints the one
 * chosen. Microphones are read from the sound server without touching X; displays and windows open
 * an X connection, read the shareable content once and print one line per item. Each frame is
 * converted by DesktopSpace into a size and a top-left position relative to a reference frame, the
 * primary display's for displays and the showing display's for windows. An X11Error is reported on
 * the error stream and ends with kUsageError.
 */
#include "Marlowind/App/CommandLine/ListCommand.h"

#include "Marlowind/Audio/ListMicrophonesCommand.h"

#include "Foundation/Geometry/DesktopSpace.h"
#include "RadidudaRozCaptureLib/Platform/x11/X11ShareableContent.h"

#include <cstdio>

namespace mw {

namespace {

// %g gives the shortest form for whole and simple values: 1920 prints as "1920" and 0.5 as "0.5".
std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// `frame` as it is printed: its size, and its top-left corner in points measured from the
// top-left corner of `origin`, y down, the way "record --area" takes a region.
std::string sizeAndPosition(const fnd::Rect& globalFrame, const fnd::Rect& origin) {
    const fnd::Rect frame = fnd::DesktopSpace::relativeToTopLeft(globalFrame, origin);
    return number(frame.width()) + "x" + number(frame.height()) + " points at " +
           number(frame.minX()) + "," + number(frame.minY());
}

// Lowercase hexadecimal without padding, the form window IDs are printed in.
std::string hexId(std::uint32_t id) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", id);
    return text;
}

}  // namespace

CLI::App* ListCommand::addTo(CLI::App& app) {
    CLI::App* list = app.add_subcommand("list", "List what can be recorded");
    // Exactly one of the subcommands must be given, so run sees only one.
    list->require_subcommand(1);
    list->add_subcommand("displays",
                         "The displays (the primary one first); positions in points from the "
                         "primary display's top-left corner");
    list->add_subcommand("windows",
                         "The on-screen windows, front to back; positions in points from the "
                         "top-left corner of the display named, as record --display N --area "
                         "X,Y,W,H takes them");
    list->add_subcommand("microphones", "The microphones: id<TAB>name");
    return list;
}

int ListCommand::run(const CLI::App& listCommand) {
    // Microphones come from the sound server; no X display is needed for them.
    if (listCommand.got_subcommand("microphones")) {
        return ListMicrophonesCommand::runOnSoundServer(out_, err_);
    }
    try {
        rrc::XcbConnection connection;
        rrc::X11ShareableContent reader(connection);
        const rrc::ShareableContent content = reader.read();
        if (listCommand.got_subcommand("displays")) {
            // The first display's frame is the reference for every position and it is the one
            // marked primary; with no displays the loop does nothing and front() is never reached.
            for (std::size_t i = 0; i < content.displays.size(); ++i) {
                const rrc::ShareableDisplay& display = content.displays[i];
                out_ << display.displayID << "  "
                     << sizeAndPosition(display.frame, content.displays.front().frame);
                if (display.currentMode) {
                    out_ << "  (" << display.currentMode->pixelWidth << "x"
                         << display.currentMode->pixelHeight << " pixels)";
                }
                out_ << (i == 0 ? "  primary" : "") << "\n";
            }
            return kSuccess;
        }
        // Reaching here means neither microphones nor displays was chosen, so with exactly one
        // subcommand required this is the windows listing.
        for (const rrc::ShareableWindow& window : content.windows) {
            const std::string application =
                window.owningApplication ? window.owningApplication->bundleIdentifier : "-";
            // The position is measured from the frame of the display that shows the window, which
            // is the display printed after "on display".
            const rrc::ShareableDisplay& display = content.displayShowing(window);
            out_ << hexId(window.windowID) << "  " << application << "  "
                 << sizeAndPosition(window.frame, display.frame) << " on display "
                 << display.displayID << "  \"" << window.title.value_or("") << "\"\n";
        }
        return kSuccess;
    } catch (const rrc::X11Error& error) {
        err_ << "marlowind list: " << error.what() << "\n";
        // An X failure exits with 2, the same code as a usage error.
        return kUsageError;
    }
}

}  // namespace mw
