// The analytics queue file: numbered durable lines, crash recovery and the size limit.
#include "platform/services/analytics.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/core/json.h"
#include "platform/core/json_text.h"
#include "platform/core/log.h"
#include "platform/core/service.h"
#include "platform/services/durable_file.h"
#include "platform/services/save_sync.h"
#include "platform/services/trace.h"

namespace openhouse {

namespace {

// The queue is kept near its size limit; a file far past it is not one of ours.
constexpr size_t kMaxQueueFileBytes = size_t{64} << 20;
// Numbers past this are not ours: no queue gives out that many, JSON readers that hold numbers
// as doubles could no longer tell two apart, and one more would run past 64 bits.
constexpr int64_t kMaxSequence = (int64_t{1} << 53) - 1;

struct Queue final : ServiceState<Queue> {
    static constexpr const char* kName = "AnalyticsClient";
    std::string folder;
    std::string path;
    bool initialized = false;
    int64_t nextSeq = 1;
    size_t size = 0;  // bytes of whole lines in the file
    size_t limit = AnalyticsClient::kDefaultQueueLimitBytes;
    bool appendFailing = false;  // said once until an append works again, not once per event
};
Queue& Q() {
    return Queue::Current();
}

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

int64_t NowMilliseconds() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

bool WriteAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

void SyncFolder(const std::string& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Replaces the queue with `text` at once: a crash leaves the old file or the new one.
bool ReplaceQueue(const std::string& text) {
    Queue& q = Q();
    std::string why;
    if (!WriteFileDurably(q.path, text, why)) {
        Log::Error("Could not rewrite the analytics queue " + q.path + ": " + why);
        return false;
    }
    q.size = text.size();
    return true;
}

// The seq of one queue line, or -1 when the line is not one of ours.
int64_t SequenceOf(std::string_view line) {
    // Parsed as a string like every other JSON text: one parser in the program, not two.
    Json j = Json::parse(std::string(line), nullptr, false);
    if (j.is_discarded() || !j.is_object() || !j.contains("seq") || !j["seq"].is_number_integer())
        return -1;
    return j["seq"].get<int64_t>();
}

// Drops a last line that a crash cut short and finds where the numbering goes on.
void Recover() {
    Queue& q = Q();
    ::unlink((q.path + ".tmp").c_str());  // a rewrite that never reached its rename
    struct stat st {};
    if (::lstat(q.path.c_str(), &st) != 0 && errno == ENOENT) return;  // no queue yet
    std::string text, why;
    // Through the bounded reader: a FIFO or a device in its place neither blocks nor fills
    // memory, and appending to it could block or write through to a device.
    if (!ReadRegularFile(q.path, kMaxQueueFileBytes, text, why)) {
        Log::Error("Could not read the analytics queue " + q.path + " (" + why + "); not queueing");
        q.path.clear();
        return;
    }
    size_t whole = text.rfind('\n');
    whole = whole == std::string::npos ? 0 : whole + 1;
    if (whole < text.size()) {
        // Cut in place: the whole lines before it stay exactly as they were written.
        int fd = ::open(q.path.c_str(), O_WRONLY | O_CLOEXEC);
        const bool cut =
            fd >= 0 && ::ftruncate(fd, static_cast<off_t>(whole)) == 0 && ::fsync(fd) == 0;
        if (fd >= 0) ::close(fd);
        if (!cut) {
            // Appending after the cut line would glue an event onto it: queue nothing.
            Log::Error("Could not repair the analytics queue " + q.path + "; not queueing");
            q.path.clear();
            return;
        }
        Log::Info("Analytics queue: dropped a last line cut short (" +
                  std::to_string(text.size() - whole) + " bytes)");
        text.resize(whole);
    }
    q.size = text.size();
    // The highest number in the file is the last one given out.
    size_t begin = 0, pastTheEnd = 0;
    while (begin < text.size()) {
        size_t nl = text.find('\n', begin);
        int64_t seq = SequenceOf(std::string_view(text).substr(begin, nl - begin));
        if (seq > kMaxSequence)
            ++pastTheEnd;
        else if (seq >= q.nextSeq)
            q.nextSeq = seq + 1;
        begin = nl + 1;
    }
    if (pastTheEnd > 0)
        Log::Error("Analytics queue " + q.path + ": " + std::to_string(pastTheEnd) +
                   " line(s) numbered past " + std::to_string(kMaxSequence) +
                   ", left out of the numbering");
}

// Keeps the newest whole lines of the file that leave room for `incoming` bytes and a quarter
// of the limit more, so a full queue is rewritten once per many events, not for every one.
bool RotateFor(size_t incoming) {
    Queue& q = Q();
    std::string text, why;
    if (!ReadRegularFile(q.path, kMaxQueueFileBytes, text, why)) return false;
    const size_t keep = q.limit - q.limit / 4;
    size_t keepFrom = 0;
    while (keepFrom < text.size() && text.size() - keepFrom + incoming > keep) {
        size_t nl = text.find('\n', keepFrom);
        keepFrom = nl == std::string::npos ? text.size() : nl + 1;
    }
    return ReplaceQueue(text.substr(keepFrom));
}

void Append(const char* kind, Json fields) {
    Queue& q = Q();
    Json event;
    event["seq"] = q.nextSeq;
    event["time"] = NowMilliseconds();
    event["kind"] = kind;
    for (auto& [k, v] : fields.items()) event[k] = v;
    event["initialized"] = q.initialized;
    if (q.nextSeq > kMaxSequence) {
        // Unreachable but through a forged queue; the numbers must never repeat.
        if (!q.appendFailing)
            Log::Error("Analytics queue numbers have run out; not queueing any more events");
        q.appendFailing = true;
        return;
    }
    if (q.path.empty()) {
        ++q.nextSeq;
        return;
    }
    std::string line = event.dump() + "\n";
    if (q.size + line.size() > q.limit && q.size > 0 && !RotateFor(line.size()))
        Log::Error("Could not make room in the analytics queue " + q.path);
    auto failed = [&q](const char* why) {
        if (!q.appendFailing)
            Log::Error("Could not queue analytics events in " + q.path + ": " + why);
        q.appendFailing = true;
    };
    int fd = ::open(q.path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return failed(std::strerror(errno));
    // All of the line or none of it: a failed write (a full disk) is cut back to where the
    // file ended.
    errno = 0;
    if (!WriteAll(fd, line) || ::fsync(fd) != 0) {
        const int err = errno;
        if (::ftruncate(fd, static_cast<off_t>(q.size)) == 0) ::fsync(fd);
        ::close(fd);
        return failed(err ? std::strerror(err) : "short write, the disk may be full");
    }
    ::close(fd);
    q.appendFailing = false;
    if (q.size == 0) SyncFolder(q.folder);  // a new file's name is durable too
    q.size += line.size();
    ++q.nextSeq;
}

void TraceEvent(std::initializer_list<TraceField> fields) {
    Trace::Write("analytics", fields);
}
}  // namespace

void AnalyticsClient::SetQueueFolder(const std::string& saveDir) {
    Queue& q = Q();
    q.folder = saveDir;
    q.path = saveDir.empty() ? std::string() : saveDir + "/analytics-queue.jsonl";
    q.size = 0;
    q.nextSeq = 1;
    if (!q.path.empty()) Recover();
}

void AnalyticsClient::SetQueueLimit(size_t bytes) {
    Q().limit = bytes;
}
const std::string& AnalyticsClient::QueuePath() {
    return Q().path;
}
int64_t AnalyticsClient::NextSequence() {
    return Q().nextSeq;
}

void AnalyticsClient::Initialize() {
    Q().initialized = true;
}
bool AnalyticsClient::IsInitialized() {
    return Q().initialized;
}

void AnalyticsClient::Progression(ProgressionStatus status, const std::string& progression) {
    TraceEvent({{"kind", "progression"},
                {"status", StatusName(status)},
                {"progression", progression},
                {"seq", Q().nextSeq}});
    Append("progression", {{"status", StatusName(status)}, {"progression", progression}});
}

void AnalyticsClient::Design(const std::string& eventId) {
    TraceEvent({{"kind", "design"}, {"id", eventId}, {"seq", Q().nextSeq}});
    Append("design", {{"id", eventId}});
}

void AnalyticsClient::Design(const std::string& eventId, float value) {
    TraceEvent({{"kind", "design"}, {"id", eventId}, {"value", value}, {"seq", Q().nextSeq}});
    Append("design", {{"id", eventId}, {"value", value}});
}

void AnalyticsClient::Ad(AdAction action, AdType type, const std::string& sdkName,
                         const std::string& placement) {
    TraceEvent({{"kind", "ad"},
                {"action", ActionName(action)},
                {"type", AdTypeName(type)},
                {"sdk", sdkName},
                {"placement", placement},
                {"seq", Q().nextSeq}});
    Append("ad", {{"action", ActionName(action)},
                  {"type", AdTypeName(type)},
                  {"sdk", sdkName},
                  {"placement", placement}});
}

std::unique_ptr<Service> AnalyticsClient::MakeService() {
    return std::make_unique<Queue>();
}

bool AnalyticsClient::RemoveThrough(int64_t seq) {
    Queue& q = Q();
    if (q.path.empty()) return false;
    std::string text, why;
    if (!ReadRegularFile(q.path, kMaxQueueFileBytes, text, why)) return false;
    std::string kept;
    kept.reserve(text.size());
    size_t begin = 0;
    while (begin < text.size()) {
        size_t nl = text.find('\n', begin);
        if (nl == std::string::npos) break;  // not a whole line yet: appends are whole lines
        const std::string_view line = std::string_view(text).substr(begin, nl + 1 - begin);
        // A line that is not one of ours was never delivered either: it stays.
        const int64_t lineSeq = SequenceOf(line.substr(0, line.size() - 1));
        if (lineSeq < 0 || lineSeq > seq) kept.append(line);
        begin = nl + 1;
    }
    if (kept.size() == text.size()) return true;
    if (!ReplaceQueue(kept)) return false;
    SaveFolderChanged();
    return true;
}

void AnalyticsClient::ContinueAfter(int64_t seq) {
    if (seq >= Q().nextSeq) Q().nextSeq = seq + 1;
}

}  // namespace openhouse
