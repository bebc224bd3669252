// The analytics client: progression, design and ad events, queued locally and durably.
//
//   AnalyticsClient::Initialize();
//   AnalyticsClient::Progression(ProgressionStatus::Start, "00003");
//
// Every event is one JSON line appended to analytics-queue.jsonl in the save folder and made
// durable (fsync) before the call returns, so a crash loses nothing already sent. Each line
// starts with "seq", a number that rises by one per event over the queue's whole life (it
// goes on across runs), and "time" (milliseconds since 1970, UTC): a sender that remembers
// the last seq it delivered resumes after it, and a gap in the numbers is what the size
// limit rotated out. At start-up (SetQueueFolder) a last line cut short by a crash is dropped
// and the rest kept. A failed append leaves the file as it was. When the file would grow past
// its limit, the oldest whole lines go first (the file is rewritten beside and renamed over).
// Sending the queue to a collector is the uploader's (analytics_upload.h): it reads the
// file, and once a batch is acknowledged removes it with RemoveThrough. Events sent before
// Initialize() are still queued (and the event says so). Each event is also written to the trace.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace openhouse {

class Service;

enum class ProgressionStatus { Start, Complete, Fail };
enum class AdAction { Show, Clicked, RewardReceived };
enum class AdType { Banner, Interstitial, RewardedVideo };

class AnalyticsClient {
public:
    static constexpr size_t kDefaultQueueLimitBytes = 1024 * 1024;

    // Engine, at start-up: the queue's folder (empty: events are traced but not queued);
    // recovers the file left by the last run.
    static void SetQueueFolder(const std::string& saveDir);
    static void SetQueueLimit(size_t bytes);  // tests
    static const std::string& QueuePath();
    static int64_t NextSequence();
    static void Initialize();
    static bool IsInitialized();
    static void Progression(ProgressionStatus status, const std::string& progression);
    static void Design(const std::string& eventId);
    static void Design(const std::string& eventId, float value);
    static void Ad(AdAction action, AdType type, const std::string& sdkName,
                   const std::string& placement);
    // The engine's: the client of one run, with no queue until SetQueueFolder.
    static std::unique_ptr<Service> MakeService();

    // The uploader's side. Drops every line numbered `seq` or lower (delivered), keeping the
    // rest as they are; the file is replaced at once, so a crash leaves the old or the new.
    static bool RemoveThrough(int64_t seq);
    // The numbering goes on after `seq` even when the file no longer shows it (it was
    // emptied by RemoveThrough): a number once delivered is never given out again.
    static void ContinueAfter(int64_t seq);
};

}  // namespace openhouse
