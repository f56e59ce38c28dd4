// SPDX-License-Identifier: GPL-2.0-or-later
#include "prf/profile_file.h"

#include "base/uniquefd.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sqlite3.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace os2::prf {
namespace {

// Long enough for another program's short transaction, short enough that
// the user does not wait long for a profile that stays locked: a read at
// start keeps the window from showing while it waits.
constexpr int kReadBusyMs = 100;
constexpr int kWriteBusyMs = 2000;

constexpr const char* kCreateTable = "CREATE TABLE profile(app TEXT, key TEXT, value BLOB, PRIMARY KEY(app, key))";

struct CloseDatabase {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
struct FinalizeStatement {
    void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
struct CloseBlob {
    void operator()(sqlite3_blob* blob) const { sqlite3_blob_close(blob); }
};
using Database = std::unique_ptr<sqlite3, CloseDatabase>;
using Statement = std::unique_ptr<sqlite3_stmt, FinalizeStatement>;

std::string errorOf(sqlite3* db)
{
    return sqlite3_errmsg(db);
}

Result<Database, std::string> open(const std::filesystem::path& path, int flags)
{
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
    Database db(raw);
    if (rc != SQLITE_OK)
        return Failure { raw ? errorOf(raw) : std::string(sqlite3_errstr(rc)) };
    return db;
}

Result<Statement, std::string> prepare(sqlite3* db, const char* sql)
{
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK)
        return Failure { errorOf(db) };
    return Statement(raw);
}

Step exec(sqlite3* db, const char* sql)
{
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        return Failure { errorOf(db) };
    return Done {};
}

bool bindText(sqlite3_stmt* stmt, int index, std::string_view text)
{
    return sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) == SQLITE_OK;
}

// Rolls back an open transaction unless it was committed.
class Transaction {
public:
    explicit Transaction(sqlite3* db)
        : db_(db)
    {
    }
    ~Transaction()
    {
        if (db_)
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    Step commit()
    {
        OS2_TRY(exec(db_, "COMMIT"));
        db_ = nullptr;
        return Done {};
    }

private:
    sqlite3* db_;
};

// A new profile file is created with mode 0600 before SQLite opens it, since
// SQLite would create it readable for everyone. SQLite gives its journal the
// database file's mode.
Step createPrivate(const std::filesystem::path& path)
{
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!fd && errno != EEXIST)
        return Failure { path.string() + ": " + std::error_code(errno, std::generic_category()).message() };
    return Done {};
}

Result<bool, std::string> hasNoTables(sqlite3* db)
{
    Statement stmt = OS2_TRY(prepare(db, "SELECT count(*) FROM sqlite_schema"));
    if (sqlite3_step(stmt.get()) != SQLITE_ROW)
        return Failure { errorOf(db) };
    return sqlite3_column_int(stmt.get(), 0) == 0;
}

Step upsert(sqlite3* db, std::string_view app, std::string_view key, std::span<const unsigned char> value)
{
    Statement stmt = OS2_TRY(prepare(db,
        "INSERT INTO profile(app, key, value) VALUES(?1, ?2, ?3) "
        "ON CONFLICT(app, key) DO UPDATE SET value = excluded.value"));
    // An empty value is stored as a zero-length blob, not as NULL.
    static const unsigned char kEmpty = 0;
    const unsigned char* bytes = value.empty() ? &kEmpty : value.data();
    if (!bindText(stmt.get(), 1, app) || !bindText(stmt.get(), 2, key)
        || sqlite3_bind_blob(stmt.get(), 3, bytes, static_cast<int>(value.size()), SQLITE_TRANSIENT) != SQLITE_OK
        || sqlite3_step(stmt.get()) != SQLITE_DONE)
        return Failure { errorOf(db) };
    return Done {};
}

} // namespace

ProfileFile::ProfileFile(std::filesystem::path path)
    : path_(std::move(path))
{
}

ProfileFile::~ProfileFile()
{
    sqlite3_close(db_);
}

Result<sqlite3*, std::string> ProfileFile::connection()
{
    struct stat st;
    if (::stat(path_.c_str(), &st) != 0)
        return Failure { path_.string() + ": " + std::error_code(errno, std::generic_category()).message() };
    if (db_ && st.st_dev == device_ && st.st_ino == inode_)
        return db_;
    sqlite3_close(db_);
    db_ = nullptr;
    // Read-write, though perhaps only read: a writer killed in its
    // transaction leaves a journal that the next reader must roll back.
    // Without SQLITE_OPEN_CREATE a missing file stays missing.
    Database db = OS2_TRY(open(path_, SQLITE_OPEN_READWRITE));
    db_ = db.release();
    device_ = st.st_dev;
    inode_ = st.st_ino;
    return db_;
}

QueryResult ProfileFile::query(std::string_view app, std::string_view key, size_t limit)
{
    QueryResult result;
    // No file yet is the first start, not a failure worth a reason.
    std::error_code ec;
    if (!std::filesystem::exists(path_, ec))
        return result;
    Result<sqlite3*, std::string> connected = connection();
    if (!connected) {
        result.error = connected.error();
        return result;
    }
    sqlite3* db = *connected;
    sqlite3_busy_timeout(db, kReadBusyMs);
    // The error code tells another program's lock from other failures.
    auto failed = [&result, db] {
        int code = sqlite3_errcode(db);
        result.locked = code == SQLITE_BUSY || code == SQLITE_LOCKED;
        result.error = errorOf(db);
    };
    // Only the row's id and the value's type are taken here, and a value
    // that is neither bytes nor text (a number or NULL of another program,
    // short): bytes and text, whatever their size, are read below no further
    // than asked.
    Result<Statement, std::string> prepared = prepare(db,
        "SELECT rowid, typeof(value) IN ('blob', 'text'), "
        "CASE WHEN typeof(value) IN ('blob', 'text') THEN NULL ELSE value END "
        "FROM profile WHERE app = ?1 AND key = ?2");
    if (!prepared) {
        failed();
        return result;
    }
    Statement stmt = std::move(*prepared);
    if (!bindText(stmt.get(), 1, app) || !bindText(stmt.get(), 2, key)) {
        failed();
        return result;
    }
    int rc = sqlite3_step(stmt.get());
    if (rc != SQLITE_ROW) {
        if (rc != SQLITE_DONE)
            failed();
        return result;
    }
    sqlite3_int64 row = sqlite3_column_int64(stmt.get(), 0);
    if (!sqlite3_column_int(stmt.get(), 1)) {
        auto bytes = static_cast<const unsigned char*>(sqlite3_column_blob(stmt.get(), 2));
        result.size = static_cast<size_t>(sqlite3_column_bytes(stmt.get(), 2));
        result.value.emplace(bytes, bytes + std::min(result.size, limit));
        return result;
    }
    sqlite3_blob* rawBlob = nullptr;
    if (sqlite3_blob_open(db, "main", "profile", "value", row, 0, &rawBlob) != SQLITE_OK) {
        failed();
        sqlite3_blob_close(rawBlob);
        return result;
    }
    std::unique_ptr<sqlite3_blob, CloseBlob> blob(rawBlob);
    result.size = static_cast<size_t>(sqlite3_blob_bytes(blob.get()));
    std::vector<unsigned char> value(std::min(result.size, limit));
    if (!value.empty() && sqlite3_blob_read(blob.get(), value.data(), static_cast<int>(value.size()), 0) != SQLITE_OK) {
        failed();
        return result;
    }
    result.value = std::move(value);
    return result;
}

Step ProfileFile::write(std::string_view app, std::string_view key, std::span<const unsigned char> value)
{
    OS2_TRY(createPrivate(path_));
    sqlite3* db = OS2_TRY(connection());
    sqlite3_busy_timeout(db, kWriteBusyMs);
    OS2_TRY(exec(db, "BEGIN IMMEDIATE"));
    Transaction transaction(db);

    // Only a database without any table becomes a profile; one that holds
    // other tables belongs to someone else and is not touched.
    bool fresh = OS2_TRY(hasNoTables(db));
    if (fresh) {
        OS2_TRY(exec(db, kCreateTable));
    }
    OS2_TRY(upsert(db, app, key, value));
    return transaction.commit();
}

} // namespace os2::prf
