// The schema, its migrations and the summary's queries, shared by both databases.
#include "collector/event_store.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace openhouse::collector {

namespace {

// Select gives NULL as "", which counts as 0 here. That covers MAX and SUM over no rows.
int64_t Number(const std::string& s) {
    return s.empty() ? 0 : std::strtoll(s.c_str(), nullptr, 10);
}

// Days since 1970 to "YYYY-MM-DD" (the proleptic Gregorian calendar).
std::string CivilDay(int64_t days) {
    // Moves day 0 to 0000-03-01. With years starting in March the leap day comes last, so it does
    // not shift the months before it. Day 0 of 1970 becomes 719468: era 4, year 369 of the era,
    // day 306 of that year, which is month index 10, day 1, hence 1970-01-01.
    days += 719468;
    // Division truncates toward zero, so negative days are first lowered by 146096 to round down:
    // -1 belongs to era -1, not era 0.
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t doe = days - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t d = doy - (153 * mp + 2) / 5 + 1;
    const int64_t m = mp < 10 ? mp + 3 : mp - 9;
    // January and February close the March-based year, so they belong to the next calendar year.
    const int64_t y = yoe + era * 400 + (m <= 2);
    char buf[64];  // room for any 64-bit year, which the compiler cannot rule out
    std::snprintf(buf, sizeof buf, "%04lld-%02lld-%02lld", static_cast<long long>(y),
                  static_cast<long long>(m), static_cast<long long>(d));
    return buf;
}

constexpr int64_t kMaxFunnelLevels = 1000;  // a bogus level from one install cannot grow it
constexpr int64_t kMaxDays = 90;            // the most recent days with completions
constexpr int kBudgetBuckets = 10;          // 0-10 %, ..., 90-100 %, then over 100 %

}  // namespace

// Types both databases read the same: BIGINT and DOUBLE PRECISION are SQLite type names too.
const std::vector<Migration>& Migrations() {
    // The order matters: version 2 indexes the table that version 1 creates. The primary key
    // (install, seq) is what makes an event sent twice recognisable.
    static const std::vector<Migration> migrations = {
        {1,
         "CREATE TABLE events ("
         " install TEXT NOT NULL,"
         " seq BIGINT NOT NULL,"
         " time_ms BIGINT NOT NULL,"
         " kind TEXT NOT NULL,"
         " status TEXT,"
         " progression TEXT,"
         " level BIGINT,"
         " design_id TEXT,"
         " value DOUBLE PRECISION,"
         " body TEXT NOT NULL,"
         " received_ms BIGINT NOT NULL,"
         " PRIMARY KEY (install, seq))"},
        {2,
         "CREATE INDEX events_progression ON events (kind, status, level);"
         "CREATE INDEX events_design ON events (kind, design_id)"},
    };
    return migrations;
}

std::unique_ptr<EventStore> EventStore::Open(const std::string& db, std::string& why) {
    // rfind with position 0 matches only at the start, so this is a prefix test. Any other text is
    // taken as a SQLite path.
    if (db.rfind("postgresql://", 0) == 0 || db.rfind("postgres://", 0) == 0)
        return OpenPostgresStore(db, why);
    return OpenSqliteStore(db, why);
}

bool EventStore::SchemaVersion(int& version, std::string& why) {
    Rows rows;
    if (!Select("SELECT MAX(version) FROM collector_schema", rows, why)) return false;
    // MAX over an empty table still returns one row holding NULL, which reads as version 0.
    version = rows.empty() ? 0 : static_cast<int>(Number(rows[0][0]));
    return true;
}

bool EventStore::Summarize(Json& out, std::string& why) {
    Rows rows;
    // The sections are filled in turn, so after a failed query `out` holds only the earlier ones;
    // use it only when this returns true.
    out = Json::object();
    if (!Select("SELECT COUNT(DISTINCT install), COUNT(*) FROM events", rows, why)) return false;
    out["installs"] = Number(rows[0][0]);
    out["events"] = Number(rows[0][1]);

    // GROUP BY returns no row for a kind without events. Starting from zeros keeps each key in the
    // answer; the same is done for progression and endings below.
    Json kinds = {{"progression", 0}, {"design", 0}, {"ad", 0}};
    if (!Select("SELECT kind, COUNT(*) FROM events GROUP BY kind", rows, why)) return false;
    for (auto& r : rows) kinds[r[0]] = Number(r[1]);
    out["kinds"] = kinds;

    Json progression = {{"start", 0}, {"complete", 0}, {"fail", 0}};
    if (!Select("SELECT status, COUNT(*) FROM events WHERE kind = 'progression' GROUP BY status",
                rows, why))
        return false;
    for (auto& r : rows) progression[r[0]] = Number(r[1]);
    out["progression"] = progression;

    // Installs reaching level n: every install counts for each level up to its highest start.
    if (!Select("SELECT top, COUNT(*) FROM (SELECT MAX(level) AS top FROM events"
                " WHERE kind = 'progression' AND status = 'start' AND level IS NOT NULL"
                " GROUP BY install) AS reached GROUP BY top ORDER BY top",
                rows, why))
        return false;
    Json funnel = Json::array();
    if (!rows.empty()) {
        // Rows come ordered by level, so the last one holds the highest. The array is sized from
        // it but stops at index 999, and installs with a higher level are counted in that last
        // slot.
        const int64_t top = std::min(Number(rows.back()[0]), kMaxFunnelLevels - 1);
        std::vector<int64_t> reaching(static_cast<size_t>(top + 1), 0);
        for (auto& r : rows) {
            const int64_t level = std::min(Number(r[0]), top);
            if (level >= 0) reaching[static_cast<size_t>(level)] += Number(r[1]);
        }
        // Adds up from the top down. Installs whose highest starts are 1, 3 and 3 give 0, 1, 0, 2
        // and then 3, 3, 2, 2: all three reached level 1, two reached level 3.
        for (int64_t l = top - 1; l >= 0; --l)
            reaching[static_cast<size_t>(l)] += reaching[static_cast<size_t>(l + 1)];
        for (int64_t n : reaching) funnel.push_back(n);
    }
    out["funnel"] = funnel;

    // Whole-number division turns milliseconds into days since 1970 in UTC: 86400000 gives day 1,
    // 1970-01-02. Descending order with the limit keeps the newest days.
    if (!Select("SELECT time_ms / 86400000 AS day, COUNT(*) FROM events"
                " WHERE kind = 'progression' AND status = 'complete'"
                " GROUP BY day ORDER BY day DESC LIMIT " +
                    std::to_string(kMaxDays),
                rows, why))
        return false;
    Json days = Json::array();
    // Read backwards, so the answer runs from oldest to newest. Days without completions have no
    // entry.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        days.push_back({{"day", CivilDay(Number((*it)[0]))}, {"complete", Number((*it)[1])}});
    out["completionsPerDay"] = days;

    Json endings = {{"happy", 0}, {"angry", 0}};
    if (!Select("SELECT design_id, COUNT(*) FROM events WHERE kind = 'design'"
                " AND design_id IN ('ending:happy', 'ending:angry') GROUP BY design_id",
                rows, why))
        return false;
    for (auto& r : rows) endings[r[0] == "ending:happy" ? "happy" : "angry"] = Number(r[1]);
    out["endings"] = endings;

    // The share of the design budget spent, in percent, counted in steps of ten.
    std::string buckets;
    // Each bucket becomes one SUM column, so a single pass over the events counts them all. Bucket
    // 3 tests 30 <= value < 40; bucket 9 also takes exactly 100, so bucket 10 starts strictly
    // above it.
    for (int b = 0; b <= kBudgetBuckets; ++b) {
        const std::string lo = std::to_string(b * 10), hi = std::to_string(b * 10 + 10);
        std::string test = b == kBudgetBuckets       ? "value > 100"
                           : b == kBudgetBuckets - 1 ? "value >= " + lo + " AND value <= 100"
                                                     : "value >= " + lo + " AND value < " + hi;
        // The first bucket has no lower bound, so a negative value is counted there and not lost.
        if (b == 0) test = "value < 10";
        buckets += std::string(b ? ", " : "") + "SUM(CASE WHEN " + test + " THEN 1 ELSE 0 END)";
    }
    if (!Select("SELECT " + buckets +
                    " FROM events WHERE kind = 'design' AND value IS NOT NULL"
                    " AND design_id IN ('ending:happy', 'ending:angry')",
                rows, why))
        return false;
    Json spent = Json::array();
    for (int b = 0; b <= kBudgetBuckets; ++b) {
        const std::string label = b == kBudgetBuckets
                                      ? "over 100"
                                      : std::to_string(b * 10) + "-" + std::to_string(b * 10 + 10);
        // Columns come back in the order they were built, so column b belongs to label b. Without
        // matching events each SUM is NULL and reads as 0.
        spent.push_back({{"percent", label},
                         {"count", rows.empty() ? 0 : Number(rows[0][static_cast<size_t>(b)])}});
    }
    out["budgetSpent"] = spent;

    // "dialogue:step2:right" and "dialogue:step2:wrong", one a pick.
    if (!Select("SELECT design_id, COUNT(*) FROM events WHERE kind = 'design'"
                " AND design_id LIKE 'dialogue:step%' GROUP BY design_id ORDER BY design_id",
                rows, why))
        return false;
    Json dialogue = Json::array();
    for (int step = 1; step <= 3; ++step) {
        const std::string prefix = "dialogue:step" + std::to_string(step) + ":";
        int64_t right = 0, wrong = 0;
        // The query's LIKE is wider than needed; the exact comparison here picks out the two ids
        // of this step. Steps without picks still appear, with zeros.
        for (auto& r : rows) {
            if (r[0] == prefix + "right") right = Number(r[1]);
            if (r[0] == prefix + "wrong") wrong = Number(r[1]);
        }
        dialogue.push_back({{"step", step}, {"right", right}, {"wrong", wrong}});
    }
    out["dialogue"] = dialogue;
    out["store"] = Kind();
    return true;
}

}  // namespace openhouse::collector
