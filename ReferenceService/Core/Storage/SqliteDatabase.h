#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>

#include "ReferenceService/Core/Storage/SqliteStatement.h"

namespace mws {

// One SQLite connection in WAL mode with foreign keys on and a busy time-out, so that the
// seeding commands can write while a service runs on the same file.
//
// THREADING CONTRACT: not thread-safe; the owner serializes every use (ServiceStore holds a
// mutex).
class SqliteDatabase {
public:
    explicit SqliteDatabase(const std::filesystem::path& path);

    void execute(std::string_view sql);
    SqliteStatement prepare(std::string_view sql);
    std::int64_t lastInsertRowId() const;

private:
    struct Closer {
        void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
    };

    std::unique_ptr<sqlite3, Closer> db_;
};

// BEGIN IMMEDIATE ... COMMIT; rolls back when left without commit() (an exception).
//
// THREADING CONTRACT: as its database.
class SqliteTransaction {
public:
    explicit SqliteTransaction(SqliteDatabase& database);
    ~SqliteTransaction();
    SqliteTransaction(const SqliteTransaction&) = delete;
    SqliteTransaction& operator=(const SqliteTransaction&) = delete;

    void commit();

private:
    SqliteDatabase& database_;
    bool committed_ = false;
};

}  // namespace mws
