// The quality level: fixed choices hold, auto follows the frame times down and back up.
#include "platform/services/quality.h"

#include <gtest/gtest.h>

#include <string>

namespace openhouse {
namespace {

constexpr double kFast = 0.005, kSteady = 0.014, kSlow = 0.025, kCrawl = 0.05;

// Feeds `seconds` of frames that each take `frame`; true when any of them changed the level.
bool Feed(QualityGovernor& q, double frame, double seconds) {
    bool changed = false;
    for (int i = 0; i < static_cast<int>(seconds / frame + 0.5); ++i) changed |= q.Observe(frame);
    return changed;
}

TEST(QualityGovernor, DropsWhenFramesRunLongAndComesBackWhenThereIsRoom) {
    QualityGovernor q(QualityChoice::Auto);
    EXPECT_EQ(q.level(), QualityLevel::High);
    EXPECT_EQ(q.Samples(), 4);
    EXPECT_FALSE(Feed(q, kSteady, 5));  // within the budget, without room to spare: stays
    EXPECT_EQ(q.level(), QualityLevel::High);

    EXPECT_EQ(q.Scale(), 1.0f);
    EXPECT_TRUE(Feed(q, kSlow, 0.25));  // a quarter second of slow frames is enough
    EXPECT_EQ(q.level(), QualityLevel::Medium);
    EXPECT_EQ(q.Samples(), 2);
    EXPECT_LT(q.Scale(), 1.0f);
    const float mediumScale = q.Scale();
    Feed(q, kSlow, 0.3);  // the first frame at the new level is not judged
    EXPECT_EQ(q.level(), QualityLevel::Low);
    EXPECT_EQ(q.Samples(), 0);
    EXPECT_LT(q.Scale(), mediumScale);
    EXPECT_FALSE(Feed(q, kSlow, 2));  // nothing lower to go to
    EXPECT_EQ(q.level(), QualityLevel::Low);

    // Room for two seconds is not yet enough; a steady second in between starts over. (The
    // quarter second that holds the last steady frames and the first fast ones has no room:
    // three seconds of room end a quarter later.)
    Feed(q, kFast, 2);
    Feed(q, kSteady, 1);
    Feed(q, kFast, 3);
    EXPECT_EQ(q.level(), QualityLevel::Low);
    Feed(q, kFast, 0.25);
    EXPECT_EQ(q.level(), QualityLevel::Medium);
    EXPECT_EQ(q.Scale(), mediumScale);
    Feed(q, kFast, 3.1);
    EXPECT_EQ(q.level(), QualityLevel::High);
    EXPECT_EQ(q.Scale(), 1.0f);
    EXPECT_FALSE(Feed(q, kFast, 6));  // nothing higher
}

// However long each frame takes, the level answers within a quarter of a second of frames.
TEST(QualityGovernor, ReactsWithinAQuarterOfASecond) {
    for (double frame : {kSlow, 0.04, 0.08}) {
        SCOPED_TRACE(frame);
        QualityGovernor q(QualityChoice::Auto);
        int frames = 0;
        while (!q.Observe(frame) && frames < 100) ++frames;
        EXPECT_LE(frames * frame, QualityGovernor::kJudgementSeconds);
        EXPECT_NE(q.level(), QualityLevel::High);
    }
}

// Auto starts where it last settled, and says when it has settled: once per level it holds.
TEST(QualityGovernor, StartsWhereItSettledAndSaysWhenItSettlesAgain) {
    QualityGovernor q(QualityChoice::Auto, QualityLevel::Medium);
    EXPECT_EQ(q.level(), QualityLevel::Medium);
    QualityLevel settled = QualityLevel::High;
    Feed(q, kSteady, 1.9);
    EXPECT_FALSE(q.Settled(settled)) << "not two seconds yet";
    Feed(q, kSteady, 0.3);
    ASSERT_TRUE(q.Settled(settled));
    EXPECT_EQ(settled, QualityLevel::Medium);
    Feed(q, kSteady, 3);
    EXPECT_FALSE(q.Settled(settled)) << "said once";
    Feed(q, kSlow, 0.3);
    ASSERT_EQ(q.level(), QualityLevel::Low);
    Feed(q, kSteady, 2.3);
    ASSERT_TRUE(q.Settled(settled));
    EXPECT_EQ(settled, QualityLevel::Low);
    // A fixed choice has nothing to settle on, and ignores where auto settled.
    QualityGovernor fixed(QualityChoice::High, QualityLevel::Low);
    EXPECT_EQ(fixed.level(), QualityLevel::High);
    Feed(fixed, kSteady, 5);
    EXPECT_FALSE(fixed.Settled(settled));
}

// On a software rasteriser auto draws without multisampling at every level; a level asked for
// keeps its samples.
TEST(QualityGovernor, AutoNeverMultisamplesOnASoftwareRenderer) {
    for (const char* name : {"llvmpipe (LLVM 15.0.6, 256 bits)", "softpipe",
                             "ANGLE (Google, Vulkan 1.3.0 (SwiftShader Device (Subzero)), "
                             "SwiftShader driver)",
                             "Google SwiftShader"})
        EXPECT_TRUE(IsSoftwareRenderer(name)) << name;
    for (const char* name :
         {"Mali-G78", "Apple GPU", "AMD Radeon RX 6600 (radeonsi, navi23)", "WebKit WebGL", ""})
        EXPECT_FALSE(IsSoftwareRenderer(name)) << name;
    QualityGovernor q(QualityChoice::Auto);
    q.SetSoftwareRenderer(true);
    EXPECT_EQ(q.level(), QualityLevel::High);
    EXPECT_EQ(q.Samples(), 0);
    EXPECT_EQ(q.Scale(), 1.0f);
    QualityGovernor asked(QualityChoice::High);
    asked.SetSoftwareRenderer(true);
    EXPECT_EQ(asked.Samples(), 4);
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
