// Analytics queue file writing.
#include "platform/services/analytics.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <nlohmann/json.hpp>

#include "platform/core/game_time.h"
#include "platform/core/log.h"
#include "platform/services/trace.h"

namespace openhouse {

namespace {
std::string g_path;
bool g_initialized = false;
bool g_appendFailing = false;

const char* StatusName(ProgressionStatus s) {
    switch (s) {
        case ProgressionStatus::Start:
            return "start";
        case ProgressionStatus::Complete:
            return "complete";
        case ProgressionStatus::Fail:
            return "fail";
    }
    return "?";
}
const char* ActionName(AdAction a) {
    switch (a) {
        case AdAction::Show:
            return "show";
        case AdAction::Clicked:
            return "clicked";
        case AdAction::RewardReceived:
            return "reward_received";
    }
    return "?";
}
const char* AdTypeName(AdType t) {
    switch (t) {
        case AdType::Banner:
            return "banner";
        case AdType::Interstitial:
            return "interstitial";
        case AdType::RewardedVideo:
            return "rewarded_video";
    }
    return "?";
}

void Append(nlohmann::json event) {
    event["initialized"] = g_initialized;
    event["time"] = Time::realtimeSinceStartup();
    if (g_path.empty()) return;
    std::string line = event.dump() + "\n";
    auto failed = [](const std::string& why) {
        // Once until an append works again, not once per event.
        if (!g_appendFailing)
            Log::Error("Could not queue analytics events in " + g_path + ": " + why);
        g_appendFailing = true;
    };
    int fd = ::open(g_path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return failed(std::strerror(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        failed(std::strerror(errno));
        ::close(fd);
        return;
    }
    // One write of the whole line with O_APPEND: a crash leaves whole lines only. A short
    // write (a full disk) is cut back off, so the file stays as it was.
    ssize_t n = ::write(fd, line.data(), line.size());
    if (n != static_cast<ssize_t>(line.size())) {
        failed(n < 0 ? std::strerror(errno) : "short write, the disk may be full");
        if (n > 0 && ::ftruncate(fd, st.st_size) != 0)
            Log::Error("Could not cut a torn line off " + g_path + ": " + std::strerror(errno));
        ::close(fd);
        return;
    }
    ::fsync(fd);
    ::close(fd);
    g_appendFailing = false;
}
}  // namespace

void AnalyticsClient::SetQueueFolder(const std::string& saveDir) {
    g_path = saveDir.empty() ? std::string() : saveDir + "/analytics-queue.jsonl";
}

void AnalyticsClient::Initialize() {
    g_initialized = true;
}
bool AnalyticsClient::IsInitialized() {
    return g_initialized;
}

void AnalyticsClient::Progression(ProgressionStatus status, const std::string& progression) {
    Trace::Write(
        "analytics",
        {{"kind", "progression"}, {"status", StatusName(status)}, {"progression", progression}});
    Append({{"kind", "progression"}, {"status", StatusName(status)}, {"progression", progression}});
}

void AnalyticsClient::Design(const std::string& eventId) {
    Trace::Write("analytics", {{"kind", "design"}, {"id", eventId}});
    Append({{"kind", "design"}, {"id", eventId}});
}

void AnalyticsClient::Design(const std::string& eventId, float value) {
    Trace::Write("analytics", {{"kind", "design"}, {"id", eventId}, {"value", value}});
    Append({{"kind", "design"}, {"id", eventId}, {"value", value}});
}

void AnalyticsClient::Ad(AdAction action, AdType type, const std::string& sdkName,
                         const std::string& placement) {
    Trace::Write("analytics", {{"kind", "ad"},
                               {"action", ActionName(action)},
                               {"type", AdTypeName(type)},
                               {"sdk", sdkName},
                               {"placement", placement}});
    Append({{"kind", "ad"},
            {"action", ActionName(action)},
            {"type", AdTypeName(type)},
            {"sdk", sdkName},
            {"placement", placement}});
}

void AnalyticsClient::Reset() {
    g_initialized = false;
    g_appendFailing = false;
    g_path.clear();
}

}  // namespace openhouse
