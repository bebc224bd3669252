// The quality level: fixed choices hold, auto follows the frame times down and back up.
#include "platform/services/quality.h"

#include <gtest/gtest.h>

#include <string>

namespace openhouse {
namespace {

constexpr double kFast = 0.005, kSteady = 0.014, kSlow = 0.025, kCrawl = 0.05;

// Feeds `seconds` of frames that each take `frame`; true when any of them changed the level.
bool Feed(QualityGovernor& q, double frame, int seconds) {
    bool changed = false;
    for (int i = 0; i < seconds * QualityGovernor::kFramesPerJudgement; ++i)
        changed |= q.Observe(frame);
    return changed;
}

TEST(QualityGovernor, DropsWhenFramesRunLongAndComesBackWhenThereIsRoom) {
    QualityGovernor q(QualityChoice::Auto);
    EXPECT_EQ(q.level(), QualityLevel::High);
    EXPECT_EQ(q.Samples(), 4);
    EXPECT_FALSE(Feed(q, kSteady, 5));  // within the budget, without room to spare: stays
    EXPECT_EQ(q.level(), QualityLevel::High);

    EXPECT_EQ(q.Scale(), 1.0f);
    EXPECT_TRUE(Feed(q, kSlow, 1));
    EXPECT_EQ(q.level(), QualityLevel::Medium);
    EXPECT_EQ(q.Samples(), 2);
    EXPECT_LT(q.Scale(), 1.0f);
    const float mediumScale = q.Scale();
    Feed(q, kSlow, 1);
    EXPECT_EQ(q.level(), QualityLevel::Low);
    EXPECT_EQ(q.Samples(), 0);
    EXPECT_LT(q.Scale(), mediumScale);
    EXPECT_FALSE(Feed(q, kSlow, 2));  // nothing lower to go to
    EXPECT_EQ(q.level(), QualityLevel::Low);

    // Room for two seconds is not yet enough; a steady second in between starts over.
    Feed(q, kFast, 2);
    Feed(q, kSteady, 1);
    Feed(q, kFast, 2);
    EXPECT_EQ(q.level(), QualityLevel::Low);
    Feed(q, kFast, 1);
    EXPECT_EQ(q.level(), QualityLevel::Medium);
    EXPECT_EQ(q.Scale(), mediumScale);
    Feed(q, kFast, 3);
    EXPECT_EQ(q.level(), QualityLevel::High);
    EXPECT_EQ(q.Scale(), 1.0f);
    EXPECT_FALSE(Feed(q, kFast, 6));  // nothing higher
}

TEST(QualityGovernor, FramesSlowerThanASixtiethAreJudgedEverySecondNotEverySixty) {
    // A slow phone's first screen at a tenth of a second a frame: a second of it is enough.
    QualityGovernor q(QualityChoice::Auto);
    int frames = 0;
    while (q.level() == QualityLevel::High && frames < 60) {
        q.Observe(0.11);
        ++frames;
    }
    EXPECT_EQ(q.level(), QualityLevel::Low);
    EXPECT_EQ(frames, 10);  // 1.1 s of frames
    // But a second is never judged on a handful of frames alone.
    QualityGovernor stalls(QualityChoice::Auto);
    for (int i = 0; i < QualityGovernor::kFewestFramesPerJudgement - 1; ++i)
        EXPECT_FALSE(stalls.Observe(0.2));
}

TEST(QualityGovernor, AVerySlowFirstSecondDropsTwoLevels) {
    QualityGovernor q(QualityChoice::Auto);
    Feed(q, kCrawl, 1);
    EXPECT_EQ(q.level(), QualityLevel::Low);
}

TEST(QualityGovernor, StallsAndOccasionalSlowFramesDoNotLowerIt) {
    QualityGovernor q(QualityChoice::Auto);
    for (int i = 0; i < 600; ++i) {
        q.Observe(i % 20 == 0 ? kSlow : kSteady);  // one frame in twenty runs long
        if (i % 100 == 0) q.Observe(1.5);          // a load: not a drawing cost
    }
    EXPECT_EQ(q.level(), QualityLevel::High);
}

TEST(QualityGovernor, AFixedChoiceNeverChanges) {
    struct Case {
        const char* text;
        QualityLevel level;
        int samples;
        float scale;
    };
    for (const Case& c :
         {Case{"low", QualityLevel::Low, 0, 0.7f}, Case{"medium", QualityLevel::Medium, 2, 0.8f},
          Case{"high", QualityLevel::High, 4, 1.0f}}) {
        SCOPED_TRACE(c.text);
        QualityChoice choice = QualityChoice::Auto;
        ASSERT_TRUE(ParseQualityChoice(c.text, choice));
        QualityGovernor q(choice);
        EXPECT_FALSE(q.adapts());
        EXPECT_FALSE(Feed(q, kCrawl, 3));
        EXPECT_FALSE(Feed(q, kFast, 6));
        EXPECT_EQ(q.level(), c.level);
        EXPECT_EQ(q.Samples(), c.samples);
        EXPECT_EQ(q.Scale(), c.scale);
        EXPECT_STREQ(QualityLevelName(q.level()), c.text);
    }
    QualityChoice choice = QualityChoice::Low;
    EXPECT_TRUE(ParseQualityChoice("auto", choice));
    EXPECT_EQ(choice, QualityChoice::Auto);
    for (const char* bad : {"", "Low", "ultra", "high "})
        EXPECT_FALSE(ParseQualityChoice(bad, choice));
}

TEST(QualityGovernor, DenseScreensDrawTheSceneAtTwoPixelsAPointAtMost) {
    struct Case {
        float scale, pixelsPerPoint, drawn;
    };
    for (const Case& c :
         {Case{1.0f, 1.0f, 1.0f}, Case{1.0f, 2.0f, 1.0f}, Case{1.0f, 3.0f, 2.0f / 3},
          Case{1.0f, 4.0f, 0.5f}, Case{0.7f, 2.5f, 0.7f}, Case{0.7f, 4.0f, 0.5f},
          // Nonsense from a window without size draws at full scale.
          Case{0.0f, 1.0f, 1.0f}, Case{1.0f, 0.0f, 1.0f}}) {
        SCOPED_TRACE(std::to_string(c.scale) + " at " + std::to_string(c.pixelsPerPoint));
        EXPECT_FLOAT_EQ(CappedRenderScale(c.scale, c.pixelsPerPoint), c.drawn);
    }
}

}  // namespace
}  // namespace openhouse
