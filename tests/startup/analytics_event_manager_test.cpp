// The analytics facade: each operation sends exactly one event, with the fields its table row
// gives, into the client's queue.
#include "startup/analytics_event_manager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/services/analytics.h"
#include "support/engine_fixture.h"

namespace openhouse {
namespace {

// Reads the queue file afresh on each call, one JSON value per line, so the caller sees what is on
// disk at that moment. A file that cannot be opened gives an empty list. With exceptions turned
// off in the parser, a malformed line becomes a discarded value and still counts as a line, so it
// shows up in the size and comparison checks instead of throwing out of the test.
std::vector<nlohmann::json> QueueLines() {
    std::vector<nlohmann::json> out;
    std::ifstream in(AnalyticsClient::QueuePath());
    std::string line;
    while (std::getline(in, line)) out.push_back(nlohmann::json::parse(line, nullptr, false));
    return out;
}

TEST(AnalyticsEventManager, LevelsAreWrittenWithAtLeastFiveDigits) {
    // The minus sign is not one of the five digits: -42 gives "-00042", six characters. Longer
    // numbers are kept whole, never cut. INT32_MIN is here because its magnitude, 2147483648, does
    // not fit in an int32_t, so padding the plain negated value would overflow.
    const std::pair<int32_t, const char*> cases[] = {{0, "00000"},
                                                     {42, "00042"},
                                                     {123456, "123456"},
                                                     {-42, "-00042"},
                                                     {-7, "-00007"},
                                                     {-123456, "-123456"},
                                                     {INT32_MAX, "2147483647"},
                                                     {INT32_MIN, "-2147483648"}};
    for (auto& [level, text] : cases) EXPECT_EQ(AnalyticsEventManager::FormatLevel(level), text);
}

TEST(AnalyticsEventManager, EveryOperationSendsExactlyItsOneEvent) {
    Engine engine{EngineOptions{}};  // the client, and the trace every event is written to
    const std::string dir = testing::MakeTempDir("facade");
    // Must come before the first QueueLines call, which asks the client for its current queue
    // path.
    AnalyticsClient::SetQueueFolder(dir);
    using J = nlohmann::json;
    struct Case {
        const char* name;
        std::function<void()> call;
        J expected;  // the event's own fields
    };
    // The int overloads pad the level while the text overloads pass it on as given: 7 is expected
    // as "00007" but the text "7" stays "7". The value 2.5 is exact in binary, so the float
    // argument equals the double expected here; one such as 0.1f would not.
    const Case cases[] = {
        {"StartLevel(int)",
         [] { AnalyticsEventManager::StartLevel(7); },
         {{"kind", "progression"}, {"status", "start"}, {"progression", "00007"}}},
        {"WinLevel(int)",
         [] { AnalyticsEventManager::WinLevel(7); },
         {{"kind", "progression"}, {"status", "complete"}, {"progression", "00007"}}},
        {"FailLevel(int)",
         [] { AnalyticsEventManager::FailLevel(123456); },
         {{"kind", "progression"}, {"status", "fail"}, {"progression", "123456"}}},
        {"StartLevel(text)",
         [] { AnalyticsEventManager::StartLevel(std::string("tutorial")); },
         {{"kind", "progression"}, {"status", "start"}, {"progression", "tutorial"}}},
        {"WinLevel(text)",
         [] { AnalyticsEventManager::WinLevel(std::string("7")); },
         {{"kind", "progression"}, {"status", "complete"}, {"progression", "7"}}},
        {"FailLevel(text)",
         [] { AnalyticsEventManager::FailLevel(std::string("boss")); },
         {{"kind", "progression"}, {"status", "fail"}, {"progression", "boss"}}},
        {"DesignEvent with a value",
         [] { AnalyticsEventManager::DesignEvent("cart:full", 2.5f); },
         {{"kind", "design"}, {"id", "cart:full"}, {"value", 2.5}}},
        {"DesignEvent",
         [] { AnalyticsEventManager::DesignEvent("menu:open"); },
         {{"kind", "design"}, {"id", "menu:open"}}},
        {"BannerADShownEvent",
         [] { AnalyticsEventManager::BannerADShownEvent(); },
         {{"kind", "ad"},
          {"action", "show"},
          {"type", "banner"},
          {"sdk", "//TANSYKIT"},
          {"placement", "General"}}},
        {"InterstitialADShownEvent",
         [] { AnalyticsEventManager::InterstitialADShownEvent("end"); },
         {{"kind", "ad"},
          {"action", "show"},
          {"type", "interstitial"},
          {"sdk", "//TANSYKIT"},
          {"placement", "end"}}},
        {"InterstitialADClickedEvent",
         [] { AnalyticsEventManager::InterstitialADClickedEvent("end"); },
         {{"kind", "ad"},
          {"action", "clicked"},
          {"type", "interstitial"},
          {"sdk", "//TANSYKIT"},
          {"placement", "end"}}},
        {"RewardedADShownEvent",
         [] { AnalyticsEventManager::RewardedADShownEvent("bonus"); },
         {{"kind", "ad"},
          {"action", "show"},
          {"type", "rewarded_video"},
          {"sdk", "//TANSYKIT"},
          {"placement", "bonus"}}},
        {"RewardedADCompletedEvent",
         [] { AnalyticsEventManager::RewardedADCompletedEvent("bonus"); },
         {{"kind", "ad"},
          {"action", "reward_received"},
          {"type", "rewarded_video"},
          {"sdk", "//TANSYKIT"},
          {"placement", "bonus"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one queue that keeps growing, so each measures its own effect against
        // the count just before its call.
        const size_t before = QueueLines().size();
        c.call();
        const std::vector<J> lines = QueueLines();
        // Fatal on a mismatch, since back() below needs at least one line.
        ASSERT_EQ(lines.size(), before + 1);
        J got = lines.back();
        // Sequence numbers start at 1 and follow the line count: the first case has 0 lines before
        // it and expects 1, the thirteenth has 12 and expects 13.
        EXPECT_EQ(got["seq"], static_cast<int64_t>(before + 1));
        // These fields are stripped so that the rest can be compared as a whole object, where a
        // surplus field fails as surely as a missing one.
        for (const char* added : {"seq", "time", "initialized"}) got.erase(added);
        EXPECT_EQ(got, c.expected);
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace openhouse
