/*
 * Wraps one prepared statement. The bind methods return the statement so that calls can chain,
 * step walks the result rows, and the column readers read the current row. Every failure becomes a
 * SqliteError that carries the connection's extended error code, so callers can test isConstraint.
 */
#include "ReferenceService/Core/Storage/SqliteStatement.h"

namespace mws {

SqliteError::SqliteError(const std::string& message, int code)
    : std::runtime_error(message), code_(code) {}

SqliteStatement::SqliteStatement(sqlite3* db, std::string_view sql) : db_(db) {
    sqlite3_stmt* raw = nullptr;
    int result = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &raw, nullptr);
    // The statement is stored before check runs, so one that was partly prepared is still
    // finalized when check throws.
    statement_.reset(raw);
    check(result, "prepare");
}

SqliteStatement& SqliteStatement::bind(int index, std::int64_t value) {
    check(sqlite3_bind_int64(statement_.get(), index, value), "bind");
    return *this;
}

SqliteStatement& SqliteStatement::bind(int index, std::string_view value) {
    // SQLITE_TRANSIENT makes SQLite copy the text, so the view may point at a temporary that dies
    // right after the call.
    check(sqlite3_bind_text(statement_.get(), index, value.data(), static_cast<int>(value.size()),
                            SQLITE_TRANSIENT),
          "bind");
    return *this;
}

SqliteStatement& SqliteStatement::bind(int index, const std::optional<std::string>& value) {
    // An absent value binds SQL NULL rather than an empty string.
    return value ? bind(index, std::string_view(*value)) : bindNull(index);
}

SqliteStatement& SqliteStatement::bindNull(int index) {
    check(sqlite3_bind_null(statement_.get(), index), "bind");
    return *this;
}

bool SqliteStatement::step() {
    int result = sqlite3_step(statement_.get());
    if (result == SQLITE_ROW) {
        return true;
    }
    if (result == SQLITE_DONE) {
        return false;
    }
    // The error code of the connection is the extended one (for example a UNIQUE violation).
    throw SqliteError(std::string("sqlite step: ") + sqlite3_errmsg(db_),
                      sqlite3_extended_errcode(db_));
}

void SqliteStatement::run() {
    // Steps until SQLITE_DONE, skipping any rows the statement returns.
    while (step()) {
    }
}

std::int64_t SqliteStatement::columnInt64(int column) const {
    return sqlite3_column_int64(statement_.get(), column);
}

std::string SqliteStatement::columnText(int column) const {
    const unsigned char* text = sqlite3_column_text(statement_.get(), column);
    // The byte count is read after sqlite3_column_text, so it measures the text form. A NULL
    // column yields an empty string, which is why the optional readers check the column type
    // first.
    int size = sqlite3_column_bytes(statement_.get(), column);
    return text ? std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(size))
                : std::string();
}

std::optional<std::string> SqliteStatement::columnOptionalText(int column) const {
    if (sqlite3_column_type(statement_.get(), column) == SQLITE_NULL) {
        return std::nullopt;
    }
    return columnText(column);
}

std::optional<std::int64_t> SqliteStatement::columnOptionalInt64(int column) const {
    if (sqlite3_column_type(statement_.get(), column) == SQLITE_NULL) {
        return std::nullopt;
    }
    return columnInt64(column);
}

void SqliteStatement::check(int result, const char* what) const {
    if (result != SQLITE_OK) {
        throw SqliteError(std::string("sqlite ") + what + ": " + sqlite3_errmsg(db_),
                          sqlite3_extended_errcode(db_));
    }
}

}  // namespace mws
