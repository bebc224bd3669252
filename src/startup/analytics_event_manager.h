// The game's analytics facade: progression, design and ad events, one event per call.
//
//   AnalyticsEventManager::StartLevel(GameManager::GlobalLevel());   // "00003"
//   AnalyticsEventManager::WinLevel("tutorial");                     // text as given
//
// Levels given as numbers are sent with at least five digits. Nothing is returned or awaited.
#pragma once

#include <cstdint>
#include <string>

namespace openhouse {

class AnalyticsEventManager {
public:
    static void StartLevel(int32_t level);
    static void WinLevel(int32_t level);
    static void FailLevel(int32_t level);
    static void StartLevel(const std::string& level);
    static void WinLevel(const std::string& level);
    static void FailLevel(const std::string& level);
    static void DesignEvent(const std::string& designEventString, float score);
    static void DesignEvent(const std::string& designEventString);
    static void BannerADShownEvent();
    static void InterstitialADShownEvent(const std::string& placement);
    static void InterstitialADClickedEvent(const std::string& placement);
    static void RewardedADShownEvent(const std::string& placement);
    static void RewardedADCompletedEvent(const std::string& placement);
    // "00000" formatting: decimal digits, at least five after any sign, zero-padded
    // (-42 reads "-00042").
    static std::string FormatLevel(int32_t level);
};

}  // namespace openhouse
