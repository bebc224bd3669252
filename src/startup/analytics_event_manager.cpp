// Each facade call sends exactly one event to the analytics client.
#include "startup/analytics_event_manager.h"

#include <cstdio>

#include "platform/services/analytics.h"

namespace openhouse {

namespace {
// The ad network's name as the analytics dashboard knows it.
const char* const kAdSdkName = "//TANSYKIT";
}  // namespace

std::string AnalyticsEventManager::FormatLevel(int32_t level) {
    char buf[16];
    // Five digits after the sign: printf's own zero-padding would count the sign as one of
    // them (-42 would read "-0042"). Widened first, as -INT32_MIN does not fit 32 bits.
    const long long wide = level;
    std::snprintf(buf, sizeof buf, "%s%05lld", wide < 0 ? "-" : "", wide < 0 ? -wide : wide);
    return buf;
}

void AnalyticsEventManager::StartLevel(int32_t level) {
    // FormatLevel returns a std::string, which selects the text overload below instead of calling
    // this one again.
    StartLevel(FormatLevel(level));
}
void AnalyticsEventManager::WinLevel(int32_t level) {
    WinLevel(FormatLevel(level));
}
void AnalyticsEventManager::FailLevel(int32_t level) {
    FailLevel(FormatLevel(level));
}

void AnalyticsEventManager::StartLevel(const std::string& level) {
    AnalyticsClient::Progression(ProgressionStatus::Start, level);
}
void AnalyticsEventManager::WinLevel(const std::string& level) {
    // A win is reported with the status Complete.
    AnalyticsClient::Progression(ProgressionStatus::Complete, level);
}
void AnalyticsEventManager::FailLevel(const std::string& level) {
    AnalyticsClient::Progression(ProgressionStatus::Fail, level);
}
void AnalyticsEventManager::DesignEvent(const std::string& id, float score) {
    AnalyticsClient::Design(id, score);
}
void AnalyticsEventManager::DesignEvent(const std::string& id) {
    // No score is passed on; a caller with a figure to report uses the overload above.
    AnalyticsClient::Design(id);
}
void AnalyticsEventManager::BannerADShownEvent() {
    // Banner calls carry no placement, so the fixed text "General" fills that argument.
    AnalyticsClient::Ad(AdAction::Show, AdType::Banner, kAdSdkName, "General");
}
void AnalyticsEventManager::InterstitialADShownEvent(const std::string& placement) {
    AnalyticsClient::Ad(AdAction::Show, AdType::Interstitial, kAdSdkName, placement);
}
void AnalyticsEventManager::InterstitialADClickedEvent(const std::string& placement) {
    AnalyticsClient::Ad(AdAction::Clicked, AdType::Interstitial, kAdSdkName, placement);
}
void AnalyticsEventManager::RewardedADShownEvent(const std::string& placement) {
    AnalyticsClient::Ad(AdAction::Show, AdType::RewardedVideo, kAdSdkName, placement);
}
void AnalyticsEventManager::RewardedADCompletedEvent(const std::string& placement) {
    // Completion is sent as RewardReceived, separate from the Show event, so one rewarded ad can
    // produce two events.
    AnalyticsClient::Ad(AdAction::RewardReceived, AdType::RewardedVideo, kAdSdkName, placement);
}

}  // namespace openhouse
