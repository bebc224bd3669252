// The analytics client: progression, design and ad events, queued locally and durably.
//
//   AnalyticsClient::Initialize();
//   AnalyticsClient::Progression(ProgressionStatus::Start, "00003");
//
// Every event is one JSON line appended to analytics-queue.jsonl in the save folder and
// flushed to disk before the call returns, so a crash loses nothing already sent; an append
// that fails or is cut short (a full disk) leaves the file as it was. Sending the
// queue to a remote collector is not done here. Events sent before Initialize() are still
// queued (and the client says so in the event). Each event is also written to the trace.
#pragma once

#include <string>

namespace openhouse {

enum class ProgressionStatus { Start, Complete, Fail };
enum class AdAction { Show, Clicked, RewardReceived };
enum class AdType { Banner, Interstitial, RewardedVideo };

class AnalyticsClient {
public:
    static void SetQueueFolder(const std::string& saveDir);  // engine, at start-up
    static void Initialize();
    static bool IsInitialized();
    static void Progression(ProgressionStatus status, const std::string& progression);
    static void Design(const std::string& eventId);
    static void Design(const std::string& eventId, float value);
    static void Ad(AdAction action, AdType type, const std::string& sdkName,
                   const std::string& placement);
    static void Reset();  // tests
};

}  // namespace openhouse
