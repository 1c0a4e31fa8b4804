/*
 * Tests for the JSON-file store. Each case builds stores over a fresh folder for this process and
 * test, writes through set and remove, and checks what a new store, the file on disk or the
 * diagnostics callback sees. Stores come from makeStore, whose callback appends every diagnostic
 * line to the fixture. A test can therefore assert both that nothing was reported and exactly what
 * was.
 */
#include "Marlowind/App/Settings/JsonFileUserDefaults.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using mw::JsonFileUserDefaults;

std::string readFile(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const fs::path& path, const std::string& text) {
    std::ofstream(path) << text;
}

class JsonFileUserDefaultsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder name carries the process id and the test name, so parallel runs and different
        // tests do not share a file. Removing it first clears anything left by an earlier run that
        // did not tear down.
        directory = fs::temp_directory_path() /
                    ("mw-defaults-" + std::to_string(::getpid()) + "-" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(directory);
    }
    void TearDown() override { fs::remove_all(directory); }

    JsonFileUserDefaults makeStore() {
        return JsonFileUserDefaults(
            directory, "suite", [this](const std::string& line) { diagnostics.push_back(line); });
    }
    fs::path file() const { return directory / "suite.json"; }

    fs::path directory;
    std::vector<std::string> diagnostics;
};

TEST_F(JsonFileUserDefaultsTest, ANewStoreReadsWhatAnEarlierOneWrote) {
    {
        auto store = makeStore();
        EXPECT_FALSE(store.object("countdown").has_value());
        ASSERT_TRUE(store.set("countdown", 5.5));
        ASSERT_TRUE(store.set("hideDock", true));
        ASSERT_TRUE(store.set("gone", "x"));
        ASSERT_TRUE(store.remove("gone"));
        ASSERT_TRUE(store.remove("never-there"));
    }
    auto store = makeStore();
    EXPECT_EQ(store.doubleValue("countdown"), 5.5);
    EXPECT_EQ(store.boolValue("hideDock"), true);
    EXPECT_FALSE(store.object("gone").has_value());
    // Only the two surviving keys are on disk, so the removed key was dropped from the file and
    // not merely hidden in memory.
    EXPECT_EQ(nlohmann::json::parse(readFile(file())),
              (nlohmann::json{{"countdown", 5.5}, {"hideDock", true}}));
    EXPECT_TRUE(diagnostics.empty());
}

TEST_F(JsonFileUserDefaultsTest, TheFileIsPrivateAndNoTemporaryFilesRemain) {
    auto store = makeStore();
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(store.set("k" + std::to_string(i), i));
    }
    struct stat info {};
    ASSERT_EQ(::stat(file().c_str(), &info), 0);
    // 0600 is read and write for the owner only; the 0777 mask drops the file-type bits of
    // st_mode.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    // After five writes only the data file and its lock file are left, so no intermediate file
    // from a write is still there once set returns.
    EXPECT_EQ(names, (std::vector<std::string>{"suite.json", "suite.json.lock"}));
}

TEST_F(JsonFileUserDefaultsTest, ChangesByAnotherWriterAreSeenAndKept) {
    auto first = makeStore();
    auto second = makeStore();
    ASSERT_TRUE(first.set("a", 1));
    EXPECT_EQ(second.object("a"), nlohmann::json(1));
    // The second writer starts from the file, so it keeps the first writer's key.
    ASSERT_TRUE(second.set("b", 2));
    ASSERT_TRUE(first.set("c", 3));
    EXPECT_EQ(makeStore().dictionaryRepresentation(),
              (nlohmann::json{{"a", 1}, {"b", 2}, {"c", 3}}));
}

TEST_F(JsonFileUserDefaultsTest, ConcurrentWritersLoseNoKey) {
    auto shared = makeStore();
    auto other = makeStore();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            auto& store = t % 2 == 0 ? shared : other;
            for (int i = 0; i < 25; ++i) {
                store.set("t" + std::to_string(t) + "-" + std::to_string(i), i);
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    // Two stores share one file, and each is written by two threads, giving 4 × 25 = 100 distinct
    // keys. A fresh store must read all 100, so no write dropped another writer's keys.
    EXPECT_EQ(makeStore().dictionaryRepresentation().size(), 100u);
}

struct CorruptCase {
    const char* name;
    const char* text;
};

TEST_F(JsonFileUserDefaultsTest, ACorruptFileIsMovedAsideAndTheStoreStartsEmpty) {
    const CorruptCase cases[] = {
        {"truncated", R"({"countdown": 5)"},
        {"not an object", "[1, 2, 3]"},
        {"binary", "\x01\x02\xff"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        diagnostics.clear();
        fs::create_directories(directory);
        writeFile(file(), cases[i].text);
        auto store = makeStore();
        EXPECT_EQ(store.dictionaryRepresentation(), nlohmann::json::object());
        ASSERT_EQ(diagnostics.size(), 1u);
        // The damaged file is kept, never overwritten: .corrupt, then .corrupt.1, ...
        const std::string suffix = i == 0 ? ".corrupt" : ".corrupt." + std::to_string(i);
        const fs::path aside = directory / ("suite.json" + suffix);
        EXPECT_EQ(readFile(aside), cases[i].text);
        // The single diagnostic names the path the damaged text was moved to.
        EXPECT_NE(diagnostics[0].find(aside.string()), std::string::npos) << diagnostics[0];
        // The store works on from empty.
        ASSERT_TRUE(store.set("countdown", 1));
        EXPECT_EQ(makeStore().doubleValue("countdown"), 1.0);
        fs::remove(file());
    }
}

TEST_F(JsonFileUserDefaultsTest, AFailedWriteKeepsTheValuesAndSaysWhy) {
    // A folder that cannot be made: its parent is a plain file (root ignores permissions).
    fs::create_directories(directory);
    writeFile(directory / "plain-file", "x");
    // Creating the sub folder must fail because its parent is a plain file, so the first write
    // cannot be kept.
    JsonFileUserDefaults store(directory / "plain-file" / "sub", "suite",
                               [this](const std::string& line) { diagnostics.push_back(line); });
    EXPECT_FALSE(store.set("countdown", 5));
    // A failed set leaves the in-memory values as they were, so the key still reads as absent.
    EXPECT_FALSE(store.object("countdown").has_value());
    ASSERT_EQ(diagnostics.size(), 1u);
    EXPECT_NE(diagnostics[0].find("plain-file"), std::string::npos);
}

TEST_F(JsonFileUserDefaultsTest, TypedReadsAnswerNothingForOtherTypes) {
    auto store = makeStore();
    store.set("flag", "true");
    store.set("number", true);
    store.set("text", 3);
    // Each key holds a JSON type other than the one asked for, so the typed reads answer nothing.
    // A number still reads as a double, as the last check shows.
    EXPECT_FALSE(store.boolValue("flag").has_value());
    EXPECT_FALSE(store.doubleValue("number").has_value());
    EXPECT_FALSE(store.stringValue("text").has_value());
    EXPECT_EQ(store.doubleValue("text"), 3.0);
}

}  // namespace
