// Where the collector keeps events: embedded SQLite (a file) or PostgreSQL (a server shared
// by several collectors), with one schema and one set of migrations for both.
//
//   std::string why;
//   auto store = EventStore::Open("events.db", why);          // or "postgresql://host/db"
//   if (!store) fail(why);
//   InsertCounts n;  store->Insert(events, n, why);
//   Json summary;    store->Summarize(summary, why);
//
// Open applies the migrations the database lacks (each once, under a lock, so collectors that
// start together do not race). An event's key is (install, seq): Insert stores the events not
// stored before and counts the rest as duplicates, all in one transaction, so a batch is kept
// whole or not at all. Nothing the answers depend on is kept in memory: any collector on the
// same database answers the same. A store is used by many server threads at once.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "collector/event_batch.h"
#include "platform/core/json.h"

namespace openhouse::collector {

struct InsertCounts {
    int64_t stored = 0;
    int64_t duplicates = 0;
};

// The schema's migrations, oldest first; a database records the versions it has.
struct Migration {
    int version;
    const char* sql;  // statements separated by ';'
};
const std::vector<Migration>& Migrations();

class EventStore {
public:
    virtual ~EventStore() = default;
    static std::unique_ptr<EventStore> Open(const std::string& db, std::string& why);

    virtual const char* Kind() const = 0;  // "sqlite" or "postgresql"
    virtual bool Insert(const std::vector<CollectedEvent>& events, InsertCounts& counts,
                        std::string& why) = 0;
    // {"installs", "events", "progression": {...}, "funnel", "completionsPerDay", "endings",
    //  "budgetSpent", "dialogue", ...}: see the README's collector section.
    bool Summarize(Json& out, std::string& why);
    // The highest migration applied.
    bool SchemaVersion(int& version, std::string& why);

protected:
    using Rows = std::vector<std::vector<std::string>>;  // NULL reads as ""
    virtual bool Select(const std::string& sql, Rows& rows, std::string& why) = 0;
};

std::unique_ptr<EventStore> OpenSqliteStore(const std::string& path, std::string& why);
std::unique_ptr<EventStore> OpenPostgresStore(const std::string& conninfo, std::string& why);

}  // namespace openhouse::collector
