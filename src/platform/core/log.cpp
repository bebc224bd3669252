// Log lines fan out to stderr and to the registered sinks.
#include "platform/core/log.h"

#include <cstdio>
#include <vector>

namespace openhouse {

namespace {
struct SinkEntry {
    Log::Sink sink;
};
// A function-local static is built on first use, so a sink can be added even while other files'
// globals are being initialised.
std::vector<std::weak_ptr<SinkEntry>>& Sinks() {
    static std::vector<std::weak_ptr<SinkEntry>> sinks;
    return sinks;
}
bool g_quiet = false;
}  // namespace

void Log::Info(const std::string& message) {
    Write(LogLevel::Info, message);
}
void Log::Error(const std::string& message) {
    Write(LogLevel::Error, message);
}

void Log::Write(LogLevel level, const std::string& message) {
    if (!g_quiet) {
        std::fprintf(stderr, "%s%s\n", level == LogLevel::Error ? "error: " : "", message.c_str());
    }
    auto& sinks = Sinks();
    std::erase_if(sinks, [](const std::weak_ptr<SinkEntry>& w) { return w.expired(); });
    // Iterates over a copy, since a sink may log or add sinks and so change the list. A sink added
    // during the call first hears the next line.
    auto snapshot = sinks;
    for (auto& w : snapshot)
        if (auto s = w.lock()) s->sink(level, message);
}

std::shared_ptr<void> Log::AddSink(Sink sink) {
    auto entry = std::make_shared<SinkEntry>(SinkEntry{std::move(sink)});
    // The list keeps only a weak pointer. The returned token is the sole owner, and an expired
    // entry is swept out by the next Write.
    Sinks().push_back(entry);
    return entry;
}

void Log::SetQuiet(bool quiet) {
    g_quiet = quiet;
}

}  // namespace openhouse
