// A PostgreSQL server of the test's own: a fresh cluster in a temporary folder, on a Unix
// socket in that folder (no port is taken), stopped and removed with the object.
//
//   PostgresCluster pg;
//   if (!pg.Started()) GTEST_SKIP() << pg.Why();
//   std::string db = pg.NewDatabase();     // "postgresql:///t1?host=/tmp/...&user=openhouse"
//
// Debian's postgresql package provides the server (scripts/install-deps installs it). The
// server refuses to run as root, so a root test (CI) runs it as the package's own "postgres"
// user through runuser. Skipped, with the reason, only when no server can be had at all.
#pragma once

#include <libpq-fe.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/engine_fixture.h"

namespace openhouse::testing {

class PostgresCluster {
public:
    // `durable`: the server flushes every commit as a real one would (benchmarks); tests
    // skip the flushes, their cluster does not outlive them.
    explicit PostgresCluster(bool durable = false) {
        namespace fs = std::filesystem;
        std::error_code ec;
        std::string bin;
        if (fs::is_directory("/usr/lib/postgresql", ec))
            for (const auto& v : fs::directory_iterator("/usr/lib/postgresql", ec))
                if (fs::exists(v.path() / "bin" / "initdb") && v.path().string() > bin)
                    bin = v.path().string();
        if (bin.empty()) {
            why_ = "no PostgreSQL server (Debian's postgresql package; scripts/install-deps)";
            return;
        }
        bin += "/bin/";
        dir_ = MakeTempDir("pg");
        std::string as;
        if (::geteuid() == 0) {
            const passwd* pw = ::getpwnam("postgres");
            if (!pw) {
                why_ = "running as root and there is no postgres user to run the server as";
                return;
            }
            if (::chown(dir_.c_str(), pw->pw_uid, pw->pw_gid) != 0) {
                why_ = "cannot hand " + dir_ + " to the postgres user";
                return;
            }
            as = "runuser -u postgres -- ";
        }
        // The setup's output is this process's file; the server writes its own log.
        const std::string log = dir_ + "/setup.log";
        if (!Run(as + bin + "initdb -D " + dir_ + "/data -U openhouse --auth=trust -E UTF8 " +
                 "--no-sync >" + log + " 2>&1") ||
            !Run(as + bin + "pg_ctl -D " + dir_ + "/data -w -l " + dir_ + "/data/server.log" +
                 " -o \"-k " + dir_ + " -c listen_addresses= -p 5432 -c fsync=" +
                 (durable ? "on" : "off") + " -c max_connections=200\" start >>" + log + " 2>&1")) {
            why_ = "the test's PostgreSQL server did not start; see " + log;
            return;
        }
        stop_ = as + bin + "pg_ctl -D " + dir_ + "/data -m immediate -w stop >/dev/null 2>&1";
        started_ = true;
    }
    ~PostgresCluster() {
        if (!stop_.empty()) Run(stop_);
        if (!dir_.empty() && started_) std::filesystem::remove_all(dir_);
    }
    PostgresCluster(const PostgresCluster&) = delete;
    PostgresCluster& operator=(const PostgresCluster&) = delete;

    bool Started() const { return started_; }
    const std::string& Why() const { return why_; }

    std::string Address(const std::string& db) const {
        return "postgresql:///" + db + "?host=" + dir_ + "&port=5432&user=openhouse";
    }
    // An empty database of its own for each caller.
    std::string NewDatabase() {
        const std::string name = "t" + std::to_string(++databases_);
        PGconn* c = PQconnectdb(Address("postgres").c_str());
        PGresult* r = PQexec(c, ("CREATE DATABASE " + name).c_str());
        PQclear(r);
        PQfinish(c);
        return Address(name);
    }

private:
    static bool Run(const std::string& cmd) { return std::system(cmd.c_str()) == 0; }
    std::string dir_, why_, stop_;
    bool started_ = false;
    int databases_ = 0;
};

}  // namespace openhouse::testing
