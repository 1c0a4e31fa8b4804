#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace mws {

// A failed SQLite call, with SQLite's message. `isConstraint` tells a broken UNIQUE or foreign
// key rule (a duplicate e-mail, for example) from an I/O or programming fault.
class SqliteError : public std::runtime_error {
public:
    SqliteError(const std::string& message, int code);
    int code() const { return code_; }
    bool isConstraint() const { return (code_ & 0xff) == SQLITE_CONSTRAINT; }

private:
    int code_;
};

// One prepared statement. Parameters are numbered from 1 as in SQLite; columns from 0.
//
// THREADING CONTRACT: not thread-safe; used under the lock of the connection that made it.
class SqliteStatement {
public:
    SqliteStatement(sqlite3* db, std::string_view sql);

    SqliteStatement& bind(int index, std::int64_t value);
    SqliteStatement& bind(int index, std::string_view value);
    SqliteStatement& bind(int index, const std::optional<std::string>& value);
    SqliteStatement& bindNull(int index);

    // Advances to the next row: true while there is one, false when done.
    bool step();
    // Runs a statement that returns no rows.
    void run();

    std::int64_t columnInt64(int column) const;
    std::string columnText(int column) const;
    std::optional<std::string> columnOptionalText(int column) const;
    std::optional<std::int64_t> columnOptionalInt64(int column) const;

private:
    struct Finalizer {
        void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
    };

    void check(int result, const char* what) const;

    sqlite3* db_;
    std::unique_ptr<sqlite3_stmt, Finalizer> statement_;
};

}  // namespace mws
