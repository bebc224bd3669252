// openhouse-collector: the analytics collector the game uploads to, with its dashboard.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "collector/collector_server.h"
#include "collector/event_store.h"

using namespace openhouse::collector;

namespace {

// Reads the options, opens the store, binds the server and then serves until a stop signal
// arrives. Exit status 2 means an option was refused, 1 that the store or the port could not be
// opened, and 0 a normal stop or --help. Signals are blocked before the store and the server
// exist, because a new thread inherits the mask of the one that starts it. The store is declared
// before the server that refers to it, so it is destroyed after it.
const char* kUsage =
    "usage: openhouse-collector [options]\n"
    "  --listen HOST:PORT   where to take requests (default 127.0.0.1:8787; port 0: any free\n"
    "                       port, said on the first line printed)\n"
    "  --db PATH            a SQLite file, made when missing (default openhouse-events.db)\n"
    "  --db postgresql://USER@HOST/DB   a PostgreSQL database, shared by several collectors\n"
    "  --key KEY            the build key every batch must carry (default: none asked)\n"
    "  --max-events N       events a batch may hold (default 1000)\n"
    "  --max-bytes N        bytes a batch may hold (default 1048576)\n"
    "  --help\n";

// Accepts whole numbers from 1 to 2^30 and leaves `out` alone otherwise, so the default stays.
// Text after the digits fails through `end` ("10k" stops at the k); -5 wraps to a huge value and
// an overflow yields the maximum, and both exceed the bound.
bool Count(const char* text, size_t& out) {
    char* end = nullptr;
    const unsigned long long v = std::strtoull(text, &end, 10);
    if (!*text || *end || v == 0 || v > (1ull << 30)) return false;
    out = static_cast<size_t>(v);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string listen = "127.0.0.1:8787", db = "openhouse-events.db", key;
    BatchLimits limits;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // An option given last without its value matches no branch that needs one and ends as a
        // bad option.
        const bool hasValue = i + 1 < argc;
        if (a == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (a == "--listen" && hasValue) {
            listen = argv[++i];
        } else if (a == "--db" && hasValue) {
            db = argv[++i];
        } else if (a == "--key" && hasValue) {
            key = argv[++i];
        } else if (a == "--max-events" && hasValue && Count(argv[i + 1], limits.maxEvents)) {
            // Count has only looked at the next argument; it is stepped over here, once accepted.
            ++i;
        } else if (a == "--max-bytes" && hasValue && Count(argv[i + 1], limits.maxBytes)) {
            ++i;
        } else {
            std::fprintf(stderr, "openhouse-collector: bad option %s\n%s", a.c_str(), kUsage);
            return 2;
        }
    }
    std::string host, why;
    int port = 0;
    if (!ParseListen(listen, host, port)) {
        std::fprintf(stderr, "openhouse-collector: --listen wants HOST:PORT, not %s\n",
                     listen.c_str());
        return 2;
    }
    if (db.empty()) {
        std::fprintf(stderr, "openhouse-collector: --db wants a path or a postgresql:// address\n");
        return 2;
    }

    // SIGINT and SIGTERM are taken by one thread that stops the server; blocked before any
    // other thread starts, so none of them is interrupted.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    auto store = EventStore::Open(db, why);
    if (!store) {
        std::fprintf(stderr, "openhouse-collector: %s\n", why.c_str());
        return 1;
    }
    CollectorServer server(*store, key, limits);
    if (!server.Bind(host, port, why)) {
        std::fprintf(stderr, "openhouse-collector: %s\n", why.c_str());
        return 1;
    }
    const bool v6 = host.find(':') != std::string::npos;
    // The database's address is not printed: it may carry a password.
    std::printf("openhouse-collector: listening on http://%s%s%s:%d/ (%s, %s)\n", v6 ? "[" : "",
                host.c_str(), v6 ? "]" : "", server.Port(), store->Kind(),
                DescribeLimits(limits).c_str());
    // Output to a pipe is block-buffered, so without the flush a parent process waiting to learn
    // the port would not see the line.
    std::fflush(stdout);
    std::thread stopper([&] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        server.Stop();
    });
    // Detached, not joined: should Serve return without a signal, this thread would still sit in
    // sigwait and a join would never end.
    stopper.detach();
    server.Serve();
    return 0;
}
