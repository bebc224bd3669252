// The shared store: PostgreSQL through libpq, a small pool of connections for the server's
// threads. Several collectors may use one database; the primary key (install, seq) makes a
// resent event a duplicate wherever it arrives, and migrations take an advisory lock.
#include <libpq-fe.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "collector/event_store.h"

namespace openhouse::collector {

namespace {

// Writes event batches to PostgreSQL and returns query results as rows of text. Open connects,
// migrates the schema on that connection and leaves it in the pool; after that, Insert and Select
// each borrow a connection with Take, run one statement and hand it back with Give. The mutex
// guards the pool's bookkeeping only and is not held while a statement runs, so threads can query
// side by side. Failures come back as false with the reason in `why`.
constexpr int64_t kMigrationLock = 0x0e9e4c011ec7;  // any number, the same in every collector
constexpr size_t kPoolSize = 8;
constexpr int kColumns = 11;

// Wall-clock milliseconds since the Unix epoch, by this machine's clock rather than the
// database's.
int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// libpq ends its messages with a newline, trimmed here so they fit into a longer line. The text
// belongs to the connection, so it must be read before PQfinish or another command.
std::string Error(PGconn* c) {
    std::string e = c ? PQerrorMessage(c) : "out of memory";
    while (!e.empty() && (e.back() == '\n' || e.back() == ' ')) e.pop_back();
    return e;
}

// A command without rows and a query, even one that finds none, succeed with different codes. A
// null result reads as a fatal error, so it fails here too.
bool Ok(PGresult* r) {
    const ExecStatusType s = PQresultStatus(r);
    return s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK;
}

class PostgresStore final : public EventStore {
public:
    // Closes only connections that are back in the pool, so borrowers must have returned theirs
    // before the store is destroyed.
    ~PostgresStore() override {
        for (PGconn* c : idle_) PQfinish(c);
    }

    bool Open(const std::string& conninfo, std::string& why) {
        conninfo_ = conninfo;
        PGconn* c = Connect(why);
        if (!c) return false;
        const bool migrated = Migrate(c, why);
        // Given back even when the migration failed, so that the destructor closes it.
        Give(c);
        return migrated;
    }

    const char* Kind() const override { return "postgresql"; }

    bool Insert(const std::vector<CollectedEvent>& events, InsertCounts& counts,
                std::string& why) override {
        counts = {};
        PGconn* c = Take(why);
        if (!c) return false;
        // One statement for the whole batch: it commits alone, so the batch is all or nothing.
        std::string sql =
            "INSERT INTO events (install, seq, time_ms, kind, status, progression, level,"
            " design_id, value, body, received_ms) VALUES ";
        // Values live in `values` (reserved, so the pointers stay put); absent ones are NULL.
        std::vector<std::string> values;
        std::vector<const char*> params;
        values.reserve(events.size() * kColumns);
        params.reserve(events.size() * kColumns);
        // An absent value still adds an empty string and a null pointer, which keeps eleven
        // parameters per event in step with the placeholders.
        auto add = [&](std::string v, bool present) {
            values.push_back(std::move(v));
            params.push_back(present ? values.back().c_str() : nullptr);
        };
        const std::string now = std::to_string(NowMs());
        int n = 0;
        for (size_t i = 0; i < events.size(); ++i) {
            const CollectedEvent& e = events[i];
            sql += i ? ", (" : "(";
            // Numbering runs on through the batch: the first event takes $1 to $11, the second $12
            // to $22.
            for (int k = 0; k < kColumns; ++k) sql += (k ? ", $" : "$") + std::to_string(++n);
            sql += ")";
            char value[64];
            // Seventeen significant digits bring any finite double back unchanged when the text is
            // parsed.
            std::snprintf(value, sizeof value, "%.17g", e.value);
            add(e.install, true);
            add(std::to_string(e.seq), true);
            add(std::to_string(e.timeMs), true);
            add(e.kind, true);
            add(e.status, !e.status.empty());
            // Presence follows the kind, not the text: a progression event with an empty
            // progression stores an empty string, while an empty status above becomes NULL.
            add(e.progression, e.kind == "progression");
            add(std::to_string(e.level), e.hasLevel);
            add(e.designId, e.kind == "design");
            add(value, e.hasValue);
            add(e.line, true);
            add(now, true);
        }
        // Also covers a pair repeated within the same batch: the first row is stored and the later
        // one skipped.
        sql += " ON CONFLICT (install, seq) DO NOTHING";
        PGresult* r = PQexecParams(c, sql.c_str(), static_cast<int>(params.size()), nullptr,
                                   params.data(), nullptr, nullptr, 0);
        const bool ok = Ok(r);
        if (ok) {
            // The server counts only rows really inserted: ten events with three already known
            // give 7 stored and 3 duplicates.
            counts.stored = std::strtoll(PQcmdTuples(r), nullptr, 10);
            counts.duplicates = static_cast<int64_t>(events.size()) - counts.stored;
        } else {
            why = "insert failed: " + Error(c);
        }
        PQclear(r);
        Give(c);
        return ok;
    }

protected:
    // NULL and an empty string both arrive as "", so a query that must tell them apart has to do
    // so in its SQL.
    bool Select(const std::string& sql, Rows& rows, std::string& why) override {
        rows.clear();
        PGconn* c = Take(why);
        if (!c) return false;
        PGresult* r = PQexec(c, sql.c_str());
        const bool ok = Ok(r);
        if (ok) {
            for (int i = 0; i < PQntuples(r); ++i) {
                std::vector<std::string> row;
                for (int k = 0; k < PQnfields(r); ++k)
                    row.emplace_back(PQgetisnull(r, i, k) ? "" : PQgetvalue(r, i, k));
                rows.push_back(std::move(row));
            }
        } else {
            why = "query failed: " + Error(c);
        }
        PQclear(r);
        Give(c);
        return ok;
    }

private:
    // The caller owns the connection returned. A failed attempt usually still yields an object,
    // which holds the message and has to be finished.
    PGconn* Connect(std::string& why) {
        PGconn* c = PQconnectdb(conninfo_.c_str());
        if (!c || PQstatus(c) != CONNECTION_OK) {
            why = "cannot connect to PostgreSQL: " + Error(c);
            if (c) PQfinish(c);
            return nullptr;
        }
        return c;
    }

    // An idle connection, or a new one while fewer than kPoolSize are out; a broken one is
    // reset first, so a restarted database server is taken up again without a restart here.
    PGconn* Take(std::string& why) {
        std::unique_lock<std::mutex> lock(mutex_);
        freed_.wait(lock, [&] { return !idle_.empty() || open_ < kPoolSize; });
        PGconn* c = nullptr;
        if (!idle_.empty()) {
            c = idle_.back();
            idle_.pop_back();
        } else {
            // The slot is claimed before connecting, while the lock is held, so other threads
            // count it during the slow part.
            ++open_;
        }
        // Resetting or connecting may wait on the network; holding the lock meanwhile would stall
        // every Take and Give.
        lock.unlock();
        if (c && PQstatus(c) != CONNECTION_OK) PQreset(c);
        if (c && PQstatus(c) == CONNECTION_OK) return c;
        if (c) PQfinish(c);
        c = Connect(why);
        if (!c) {
            // The claimed slot is released and one waiter woken, which may then try to connect
            // itself.
            std::lock_guard<std::mutex> relock(mutex_);
            --open_;
            freed_.notify_one();
        }
        return c;
    }

    // Takes a connection back in whatever state it is; Take checks its status before the next use.
    void Give(PGconn* c) {
        std::lock_guard<std::mutex> lock(mutex_);
        idle_.push_back(c);
        freed_.notify_one();
    }

    // Parameterless PQexec accepts several statements in one string, so a migration may be a whole
    // script.
    bool Exec(PGconn* c, const std::string& sql, std::string& why) {
        PGresult* r = PQexec(c, sql.c_str());
        const bool ok = Ok(r);
        if (!ok) why = Error(c);
        PQclear(r);
        return ok;
    }

    // Applies the missing migrations and records their versions in one transaction, so a failure
    // undoes both. With version 2 recorded and migrations 1 to 3 listed, only 3 runs.
    bool Migrate(PGconn* c, std::string& why) {
        std::string ignored;
        // The rollback reports into `ignored`, so its own outcome cannot overwrite the reason
        // being returned.
        auto fail = [&](const std::string& what) {
            why = what;
            Exec(c, "ROLLBACK", ignored);
            return false;
        };
        if (!Exec(c, "BEGIN", why)) return fail(why);
        // Held to the end of the transaction: collectors that start together migrate in turn.
        if (!Exec(c, "SELECT pg_advisory_xact_lock(" + std::to_string(kMigrationLock) + ")", why))
            return fail(why);
        if (!Exec(c, "CREATE TABLE IF NOT EXISTS collector_schema (version INTEGER PRIMARY KEY)",
                  why))
            return fail("cannot create the schema table: " + why);
        // MAX over an empty table is NULL, turned into 0 here, so a new database gets every
        // migration with a version above zero.
        PGresult* r = PQexec(c, "SELECT COALESCE(MAX(version), 0) FROM collector_schema");
        if (!Ok(r)) {
            PQclear(r);
            // The message is copied as the argument, before the rollback inside `fail` replaces it
            // on the connection.
            return fail(Error(c));
        }
        const int have = std::atoi(PQgetvalue(r, 0, 0));
        PQclear(r);
        for (const Migration& m : Migrations()) {
            if (m.version <= have) continue;
            if (!Exec(c, m.sql, why))
                return fail("migration " + std::to_string(m.version) + " failed: " + why);
            if (!Exec(c,
                      "INSERT INTO collector_schema (version) VALUES (" +
                          std::to_string(m.version) + ")",
                      why))
                return fail(why);
        }
        return Exec(c, "COMMIT", why) || fail(why);
    }

    std::string conninfo_;
    std::mutex mutex_;
    std::condition_variable freed_;
    std::vector<PGconn*> idle_;
    size_t open_ = 0;  // connections made and not finished, idle or in use
};

}  // namespace

// Returns null with `why` set on failure; the half-opened store is destroyed on the way out,
// closing its pooled connection.
std::unique_ptr<EventStore> OpenPostgresStore(const std::string& conninfo, std::string& why) {
    auto store = std::make_unique<PostgresStore>();
    if (!store->Open(conninfo, why)) return nullptr;
    return store;
}

}  // namespace openhouse::collector
