// The collector's tests run against both stores: a SQLite file and a PostgreSQL database on
// the test's own server. Lines of events are made here as the game makes them.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "collector/collector_server.h"
#include "collector/event_store.h"
#include "support/engine_fixture.h"
#include "support/postgres_cluster.h"

namespace openhouse::testing {

enum class StoreKind { Sqlite, Postgres };

inline std::string StoreName(const ::testing::TestParamInfo<StoreKind>& info) {
    return info.param == StoreKind::Sqlite ? "Sqlite" : "Postgres";
}

// One database per test; Reopen gives another collector on the same database.
class StoreFixture {
public:
    explicit StoreFixture(StoreKind kind) : kind_(kind) {
        if (kind == StoreKind::Sqlite) {
            dir_ = MakeTempDir("collector");
            address_ = dir_ + "/events.db";
        } else {
            pg_ = std::make_unique<PostgresCluster>();
            if (!pg_->Started()) return;
            address_ = pg_->NewDatabase();
        }
    }
    ~StoreFixture() {
        pg_.reset();
        if (!dir_.empty()) std::filesystem::remove_all(dir_);
    }
    // Empty when there is no database to be had, with the reason.
    std::string Unavailable() const {
        return address_.empty() ? (pg_ ? pg_->Why() : "no database") : std::string();
    }
    std::unique_ptr<collector::EventStore> Open() {
        std::string why;
        auto store = collector::EventStore::Open(address_, why);
        EXPECT_TRUE(store) << why;
        return store;
    }
    const std::string& Address() const { return address_; }

private:
    StoreKind kind_;
    std::string dir_, address_;
    std::unique_ptr<PostgresCluster> pg_;
};

// One event line as the uploader sends it.
inline std::string ProgressionLine(const std::string& install, int64_t seq, const char* status,
                                   const char* level, int64_t timeMs = 1798761600000) {
    return R"({"install":")" + install + R"(","seq":)" + std::to_string(seq) + R"(,"time":)" +
           std::to_string(timeMs) + R"(,"kind":"progression","status":")" + status +
           R"(","progression":")" + level + R"(","initialized":true})" + "\n";
}
inline std::string DesignLine(const std::string& install, int64_t seq, const std::string& id,
                              const std::string& value = "") {
    return R"({"install":")" + install + R"(","seq":)" + std::to_string(seq) +
           R"(,"time":1798761600000,"kind":"design","id":")" + id + "\"" +
           (value.empty() ? "" : ",\"value\":" + value) + "}\n";
}

}  // namespace openhouse::testing
