/*
 * Gives each log level the lowercase word that StderrLogSink puts into its lines.
 */
#include "Foundation/Logging/LogLevel.h"

namespace fnd {

std::string_view logLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::debug:
            return "debug";
        case LogLevel::info:
            return "info";
        case LogLevel::error:
            return "error";
    }
    // A level outside the three reads as info.
    return "info";
}

}  // namespace fnd
