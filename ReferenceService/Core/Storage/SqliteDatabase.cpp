/*
 * Opens one SQLite connection and builds three helpers on it. execute runs SQL text that has no
 * bound values. prepare hands out SqliteStatement objects on the same handle. SqliteTransaction
 * wraps a group of writes in BEGIN IMMEDIATE and COMMIT, and its destructor rolls back when commit
 * was never reached. The constructor sets the connection up once, so every later call runs with
 * WAL journaling and foreign keys on.
 */
#include "ReferenceService/Core/Storage/SqliteDatabase.h"

#include <string>

namespace mws {

SqliteDatabase::SqliteDatabase(const std::filesystem::path& path) {
    sqlite3* raw = nullptr;
    int result =
        sqlite3_open_v2(path.c_str(), &raw,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    // The handle is owned before the result is checked, because sqlite3_open_v2 can hand back a
    // handle even when it fails. The Closer then releases it while the throw unwinds.
    db_.reset(raw);
    if (result != SQLITE_OK) {
        throw SqliteError(
            "cannot open " + path.string() + ": " + (raw ? sqlite3_errmsg(raw) : "out of memory"),
            result);
    }
    // A locked file is waited on for up to 5000 ms instead of failing at once with SQLITE_BUSY.
    sqlite3_busy_timeout(db_.get(), 5000);
    execute("PRAGMA journal_mode=WAL");
    execute("PRAGMA synchronous=NORMAL");
    execute("PRAGMA foreign_keys=ON");
}

void SqliteDatabase::execute(std::string_view sql) {
    std::string text(sql);
    char* message = nullptr;
    int result = sqlite3_exec(db_.get(), text.c_str(), nullptr, nullptr, &message);
    if (result != SQLITE_OK) {
        std::string what = message ? message : "unknown error";
        sqlite3_free(message);
        throw SqliteError("sqlite: " + what, sqlite3_extended_errcode(db_.get()));
    }
}

SqliteStatement SqliteDatabase::prepare(std::string_view sql) {
    return SqliteStatement(db_.get(), sql);
}

std::int64_t SqliteDatabase::lastInsertRowId() const {
    return sqlite3_last_insert_rowid(db_.get());
}

SqliteTransaction::SqliteTransaction(SqliteDatabase& database) : database_(database) {
    database_.execute("BEGIN IMMEDIATE");
}

SqliteTransaction::~SqliteTransaction() {
    if (!committed_) {
        try {
            database_.execute("ROLLBACK");
        } catch (const SqliteError&) {
            // Nothing more can be done; the connection rolls back on close.
        }
    }
}

void SqliteTransaction::commit() {
    database_.execute("COMMIT");
    committed_ = true;
}

}  // namespace mws
