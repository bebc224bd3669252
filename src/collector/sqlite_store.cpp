// The embedded store: one SQLite file, written in WAL mode with a full sync per batch, so an
// acknowledged batch survives a power cut. One connection, one writer at a time.
#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <mutex>

#include "collector/event_store.h"

namespace openhouse::collector {

namespace {

// Stores event batches in a SQLite file and runs queries over it, all on one connection shared
// behind a mutex. Open sets up the connection, migrates the schema and only then prepares the
// insert, since preparing it needs the events table to exist. Insert reuses that statement for
// each row inside one transaction, while Select prepares and finalizes its own. Exec and Migrate
// take no lock themselves: Insert calls Exec with the mutex held, and Migrate runs during Open,
// before the store is handed out.
int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

class SqliteStore final : public EventStore {
public:
    // The statement goes first: sqlite3_close refuses to close a connection that still has an
    // unfinalized statement.
    ~SqliteStore() override {
        if (insert_) sqlite3_finalize(insert_);
        if (db_) sqlite3_close(db_);
    }

    bool Open(const std::string& path, std::string& why) {
        if (sqlite3_open_v2(path.c_str(), &db_,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                            nullptr) != SQLITE_OK) {
            // A failed open normally still leaves a handle, which carries the message and is
            // closed by the destructor.
            why = "cannot open the SQLite database " + path + ": " +
                  (db_ ? sqlite3_errmsg(db_) : "out of memory");
            return false;
        }
        // Another collector or a reader on the same file waits instead of failing at once.
        sqlite3_busy_timeout(db_, 10000);
        // Comes after the timeout because switching to WAL can itself meet another process's lock.
        if (!Exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL", why)) return false;
        if (!Migrate(why)) return false;
        if (sqlite3_prepare_v2(db_,
                               "INSERT INTO events (install, seq, time_ms, kind, status,"
                               " progression, level, design_id, value, body, received_ms)"
                               " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"
                               " ON CONFLICT (install, seq) DO NOTHING",
                               -1, &insert_, nullptr) != SQLITE_OK) {
            why = std::string("cannot prepare the insert: ") + sqlite3_errmsg(db_);
            return false;
        }
        return true;
    }

    const char* Kind() const override { return "sqlite"; }

    bool Insert(const std::vector<CollectedEvent>& events, InsertCounts& counts,
                std::string& why) override {
        std::lock_guard<std::mutex> lock(mutex_);
        counts = {};
        // Any wait for another writer happens here, before a row is touched, and a failure leaves
        // no transaction to roll back.
        if (!Exec("BEGIN IMMEDIATE", why)) return false;
        const int64_t now = NowMs();
        for (const CollectedEvent& e : events) {
            // A stepped statement must be reset before new values are bound. Reset keeps the old
            // bindings, so they are cleared too; otherwise an event without a level would inherit
            // the previous event's. Parameters left unbound are stored as NULL.
            sqlite3_reset(insert_);
            sqlite3_clear_bindings(insert_);
            auto text = [&](int i, const std::string& s, bool present) {
                // SQLITE_STATIC makes SQLite keep the pointer instead of copying, so `s` must
                // refer to a string that outlives the step. The event's own fields do; a temporary
                // would not.
                if (present) sqlite3_bind_text(insert_, i, s.c_str(), int(s.size()), SQLITE_STATIC);
            };
            text(1, e.install, true);
            sqlite3_bind_int64(insert_, 2, e.seq);
            sqlite3_bind_int64(insert_, 3, e.timeMs);
            text(4, e.kind, true);
            text(5, e.status, !e.status.empty());
            text(6, e.progression, e.kind == "progression");
            if (e.hasLevel) sqlite3_bind_int64(insert_, 7, e.level);
            text(8, e.designId, e.kind == "design");
            if (e.hasValue) sqlite3_bind_double(insert_, 9, e.value);
            text(10, e.line, true);
            sqlite3_bind_int64(insert_, 11, now);
            if (sqlite3_step(insert_) != SQLITE_DONE) {
                // Read before the reset and the rollback, since later calls on the connection
                // replace the message.
                why = std::string("insert failed: ") + sqlite3_errmsg(db_);
                sqlite3_reset(insert_);
                std::string ignored;
                Exec("ROLLBACK", ignored);
                return false;
            }
            // Zero changes means the conflict clause skipped the row, so a resent event counts as
            // a duplicate and the batch goes on.
            if (sqlite3_changes(db_) > 0)
                ++counts.stored;
            else
                ++counts.duplicates;
        }
        sqlite3_reset(insert_);
        if (!Exec("COMMIT", why)) {
            std::string ignored;
            Exec("ROLLBACK", ignored);
            // The rows counted above were not kept, so the totals go back to zero.
            counts = {};
            return false;
        }
        return true;
    }

protected:
    // Takes the mutex, which is not recursive, so it must not be called from code that already
    // holds it; Migrate can use it because Open does not lock.
    bool Select(const std::string& sql, Rows& rows, std::string& why) override {
        std::lock_guard<std::mutex> lock(mutex_);
        rows.clear();
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
            why = std::string("query failed: ") + sqlite3_errmsg(db_);
            return false;
        }
        int rc;
        // Ends on SQLITE_DONE or an error, and `rc` keeps which of the two for the checks after
        // the loop.
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                // The text belongs to the statement and lasts only until the next step, so it is
                // copied at once. SQL NULL gives a null pointer and becomes "".
                const unsigned char* t = sqlite3_column_text(st, c);
                row.emplace_back(t ? reinterpret_cast<const char*>(t) : "");
            }
            rows.push_back(std::move(row));
        }
        if (rc != SQLITE_DONE) why = std::string("query failed: ") + sqlite3_errmsg(db_);
        sqlite3_finalize(st);
        return rc == SQLITE_DONE;
    }

private:
    // Runs every statement in the string, stopping at the first that fails. The message is
    // allocated by SQLite and must be freed with sqlite3_free, which accepts null.
    bool Exec(const std::string& sql, std::string& why) {
        char* err = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) == SQLITE_OK) return true;
        why = err ? err : sqlite3_errmsg(db_);
        sqlite3_free(err);
        return false;
    }

    // BEGIN IMMEDIATE takes the write lock first, so two collectors opening one new file
    // cannot both apply a migration.
    bool Migrate(std::string& why) {
        if (!Exec("BEGIN IMMEDIATE", why)) return false;
        std::string ignored;
        // The rollback writes to `ignored`, leaving the first failure as the one reported.
        auto fail = [&](const std::string& what) {
            why = what;
            Exec("ROLLBACK", ignored);
            return false;
        };
        if (!Exec("CREATE TABLE IF NOT EXISTS collector_schema (version INTEGER PRIMARY KEY)", why))
            return fail("cannot create the schema table: " + why);
        Rows rows;
        if (!Select("SELECT COALESCE(MAX(version), 0) FROM collector_schema", rows, why))
            return fail(why);
        // An aggregate without GROUP BY yields exactly one row even from an empty table, so the
        // indexing holds; a new file reads 0.
        const int have = std::atoi(rows[0][0].c_str());
        for (const Migration& m : Migrations()) {
            if (m.version <= have) continue;
            if (!Exec(m.sql, why))
                return fail("migration " + std::to_string(m.version) + " failed: " + why);
            // Recorded in the same transaction as the change itself. SQLite rolls back schema
            // changes too, so a failure at version 3 also undoes a version 2 applied in this run.
            if (!Exec("INSERT INTO collector_schema (version) VALUES (" +
                          std::to_string(m.version) + ")",
                      why))
                return fail(why);
        }
        return Exec("COMMIT", why) || fail(why);
    }

    sqlite3* db_ = nullptr;
    sqlite3_stmt* insert_ = nullptr;
    std::mutex mutex_;  // the prepared insert and each transaction are one thread's at a time
};

}  // namespace

// On failure the store is destroyed here, which closes any handle already opened, and the caller
// gets null with the reason in `why`.
std::unique_ptr<EventStore> OpenSqliteStore(const std::string& path, std::string& why) {
    auto store = std::make_unique<SqliteStore>();
    if (!store->Open(path, why)) return nullptr;
    return store;
}

}  // namespace openhouse::collector
