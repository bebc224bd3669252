// The collector's HTTP face: the game's batches in, the summary and the dashboard out.
//
//   CollectorServer server(*store, key, BatchLimits{});
//   if (!server.Bind("127.0.0.1", 0, why)) fail(why);   // 0: any free port
//   server.Serve();                                     // until Stop(), from any thread
//
//   POST /v1/events   JSON lines (see event_batch.h); 200 {"stored", "duplicates"} once the
//                     batch is in the database, the game's acknowledgement. 400 malformed,
//                     401 wrong or missing build key (when one is configured), 413 too large,
//                     422 unknown event kind, 503 the database is away: nothing stored.
//   GET /v1/summary   the counts as JSON (EventStore::Summarize) with the batch limits.
//   GET /             the dashboard, drawn in the page from the summary.
//
// The answers are also reachable without a socket (HandleEvents, HandleSummary) for tests and
// benchmarks. The server keeps nothing between requests: every collector on one database
// answers the same. Browsers may post from the game's page: the answers allow any origin
// (the build key is the game's own, shipped with it, not a secret).
#pragma once

#include <memory>
#include <string>

#include "collector/event_batch.h"
#include "collector/event_store.h"

namespace httplib {
class Server;
}

namespace openhouse::collector {

struct Answer {
    int status = 200;
    std::string body;  // JSON
};

class CollectorServer {
public:
    CollectorServer(EventStore& store, std::string key, BatchLimits limits);
    ~CollectorServer();
    CollectorServer(const CollectorServer&) = delete;
    CollectorServer& operator=(const CollectorServer&) = delete;

    // `key` is the X-Openhouse-Key header's value ("" when absent).
    Answer HandleEvents(const std::string& key, const std::string& body) const;
    Answer HandleSummary() const;

    bool Bind(const std::string& host, int port, std::string& why);
    int Port() const { return port_; }
    void Serve();          // returns after Stop()
    bool Serving() const;  // Serve has started taking connections
    void Stop();

private:
    EventStore& store_;
    std::string key_;  // empty: any key, or none, is taken
    BatchLimits limits_;
    std::unique_ptr<httplib::Server> http_;
    int port_ = 0;
};

// "127.0.0.1:8787", "[::1]:8787", "0.0.0.0:80"; false when it is none of those.
bool ParseListen(const std::string& text, std::string& host, int& port);

}  // namespace openhouse::collector
