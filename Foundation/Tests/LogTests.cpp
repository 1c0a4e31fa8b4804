/*
 * Covers the logging front end and its sinks. Log drops every message unless its category is
 * switched on or it carries a named category, and it asks the sink's isEnabled before writing.
 * StderrLogSink formats one line per record and filters by a minimum level. JournalLogSink turns a
 * record into journal fields. LogSink::makeSystemDefault picks the journal only when its path is a
 * socket. The shared sink is swapped in for one test and restored afterwards.
 */
#include "Foundation/Bundle/Bundle.h"
#include "Foundation/Logging/JournalLogSink.h"
#include "Foundation/Logging/Log.h"
#include "Foundation/Logging/MemoryLogSink.h"
#include "Foundation/Logging/StderrLogSink.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using fnd::Log;
using fnd::LogLevel;
using fnd::MemoryLogSink;

// One category with the raw name it must report and whether its messages reach the sink.
struct SwitchCase {
    Log::Category category;
    const char* rawValue;
    bool written;
};

TEST(Log, OnlyTheNetworkCategoryIsWritten) {
    const SwitchCase cases[] = {
        {Log::Category::application, "application", false},
        {Log::Category::coordinator, "coordinator", false},
        {Log::Category::settings, "settings", false},
        {Log::Category::fileSystem, "fileSystem", false},
        {Log::Category::action, "action", false},
        {Log::Category::window, "window", false},
        {Log::Category::mouse, "mouse", false},
        {Log::Category::recorder, "recorder", false},  // no entry in the switch
        {Log::Category::network, "network", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rawValue);
        auto sink = std::make_shared<MemoryLogSink>();
        const Log log(c.category, sink);
        EXPECT_EQ(log.category().rawValue(), c.rawValue);
        EXPECT_EQ(Log::isSwitchedOn(c.category), c.written);
        log.debug("d");
        log.info("i");
        log.error("e");
        if (c.written) {
            const std::string subsystem(fnd::Bundle::main().identifier);
            // Each entry carries the bundle identifier as subsystem and the category's raw name,
            // in the order the three calls were made.
            EXPECT_EQ(sink->entries(), (std::vector<MemoryLogSink::Entry>{
                                           {LogLevel::debug, subsystem, "network", "d"},
                                           {LogLevel::info, subsystem, "network", "i"},
                                           {LogLevel::error, subsystem, "network", "e"},
                                       }));
        } else {
            EXPECT_TRUE(sink->entries().empty());
        }
    }
}

TEST(Log, NamedLibraryCategoryIsWrittenUnderItsName) {
    auto sink = std::make_shared<MemoryLogSink>();
    const Log log(Log::Category::named("CursorTracker"), sink);
    EXPECT_FALSE(log.category().known().has_value());
    log.debug("CURSOR TRACKER STOPPED");
    ASSERT_EQ(sink->entries().size(), 1u);
    EXPECT_EQ(sink->entries()[0].category, "CursorTracker");
    EXPECT_EQ(sink->messages(), (std::vector<std::string>{"CURSOR TRACKER STOPPED"}));
    // A named category that happens to spell an application category is still that name.
    EXPECT_EQ(Log::Category::named("network"), Log::Category::network);
    EXPECT_FALSE(Log::Category::named("network").known().has_value());
}

// A sink that takes errors only, as a destination filtering by level would.
class ErrorsOnlySink final : public fnd::LogSink {
public:
    // Log is expected to call isEnabled first, so only error records should arrive here.
    void write(const fnd::LogRecord& record) override { memory.write(record); }
    bool isEnabled(LogLevel level) const override { return level == LogLevel::error; }
    MemoryLogSink memory;
};

TEST(Log, LevelsTheSinkDoesNotTakeAreDropped) {
    auto sink = std::make_shared<ErrorsOnlySink>();
    const Log log(Log::Category::network, sink);
    log.debug("quiet");
    log.info("quiet");
    log.error("loud");
    EXPECT_EQ(sink->memory.messages(), (std::vector<std::string>{"loud"}));
}

TEST(Log, SharedSinkCanBeReplacedAndIsUsedByDefault) {
    // The original sink is kept so it can be put back before the assertion; otherwise the swapped
    // sink would leak into later tests.
    const auto original = fnd::LogSink::shared();
    ASSERT_NE(original, nullptr);
    auto sink = std::make_shared<MemoryLogSink>();
    fnd::LogSink::setShared(sink);
    // This Log is built without a sink, so it must pick up the shared sink set just above.
    const Log log(Log::Category::network);
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t) {
        writers.emplace_back([&] {
            for (int i = 0; i < 100; ++i) {
                log.info("message");
            }
        });
    }
    for (auto& writer : writers) {
        writer.join();
    }
    fnd::LogSink::setShared(original);
    // Four threads times 100 messages gives 400 entries; any lost write under concurrent use would
    // lower this count.
    EXPECT_EQ(sink->entries().size(), 400u);
}

TEST(StderrLogSink, WritesOneLinePerMessage) {
    std::FILE* stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    fnd::StderrLogSink sink(stream);
    sink.write({LogLevel::error, "com.example.app", "network", "request failed: 500"});
    // The percent sign must come through literally, which shows the message is not used as a
    // format string.
    sink.write({LogLevel::debug, "com.example.app", "CursorTracker", "100% done"});
    std::rewind(stream);
    char buffer[256] = {};
    const size_t length = std::fread(buffer, 1, sizeof(buffer) - 1, stream);
    std::fclose(stream);
    EXPECT_EQ(std::string(buffer, length),
              "com.example.app[network] error: request failed: 500\n"
              "com.example.app[CursorTracker] debug: 100% done\n");
}

TEST(StderrLogSink, LeavesOutLevelsBelowItsMinimum) {
    std::FILE* stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    // The minimum is applied inside write itself, since the test calls write directly without
    // going through Log.
    fnd::StderrLogSink sink(stream, LogLevel::info);
    EXPECT_FALSE(sink.isEnabled(LogLevel::debug));
    EXPECT_TRUE(sink.isEnabled(LogLevel::error));
    sink.write({LogLevel::debug, "com.example.app", "network", "progress 0.5"});
    sink.write({LogLevel::info, "com.example.app", "network", "finished upload"});
    std::rewind(stream);
    char buffer[256] = {};
    const size_t length = std::fread(buffer, 1, sizeof(buffer) - 1, stream);
    std::fclose(stream);
    EXPECT_EQ(std::string(buffer, length), "com.example.app[network] info: finished upload\n");
}

TEST(JournalLogSink, FieldsCarryIdentifierCategoryAndPriority) {
    const fnd::LogRecord record{LogLevel::debug, "com.example.app", "network", "line1\nline2"};
    // Field order is message, priority, identifier, category; the embedded newline stays inside
    // MESSAGE instead of splitting the record.
    EXPECT_EQ(fnd::JournalLogSink::fields(record),
              (std::vector<std::string>{"MESSAGE=line1\nline2", "PRIORITY=7",
                                        "SYSLOG_IDENTIFIER=com.example.app", "CATEGORY=network"}));
    // Priorities follow syslog numbering: debug 7, info 6, error 3.
    EXPECT_EQ(fnd::JournalLogSink::fields({LogLevel::info, "a", "b", "c"})[1], "PRIORITY=6");
    EXPECT_EQ(fnd::JournalLogSink::fields({LogLevel::error, "a", "b", "c"})[1], "PRIORITY=3");
}

TEST(LogSink, SystemDefaultPicksTheJournalOnlyWhenItsSocketExists) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("marlowind-log-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string socketPath = (dir / "socket").string();
    const std::string plainFile = (dir / "file").string();
    std::fclose(std::fopen(plainFile.c_str(), "w"));

    const int fd = ::socket(AF_UNIX, SOCK_DGRAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address was zero-initialized, so a path shorter than sun_path leaves a terminating nul
    // after the copy.
    ASSERT_LT(socketPath.size(), sizeof(address.sun_path));
    socketPath.copy(address.sun_path, socketPath.size());
    // Binding creates the socket file on disk, which is what makeSystemDefault inspects.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);

    EXPECT_NE(dynamic_cast<fnd::JournalLogSink*>(fnd::LogSink::makeSystemDefault(socketPath).get()),
              nullptr);
    EXPECT_NE(dynamic_cast<fnd::StderrLogSink*>(fnd::LogSink::makeSystemDefault(plainFile).get()),
              nullptr);
    EXPECT_NE(dynamic_cast<fnd::StderrLogSink*>(
                  fnd::LogSink::makeSystemDefault((dir / "missing").string()).get()),
              nullptr);
    ::close(fd);
    std::filesystem::remove_all(dir);
}

}  // namespace
