// The start-up object on the real boot: once per process, a second one removed silently, and
// both endings of the social network's initialisation.
#include "startup/sdk_integration.h"

#include <gtest/gtest.h>

#include "platform/scene/scene.h"
#include "platform/services/analytics.h"
#include "platform/services/social_sdk.h"
#include "startup_fixture.h"

namespace openhouse {
namespace {

// Compared with whole log messages by CountLogged and by the loop below, so one changed character
// would make the count 0.
const char* const kFailure = "Failed to Initialize the Facebook SDK";

TEST(SDKIntegration, InitialisationEndsOnALaterFrameOnlineOrOffline) {
    struct Case {
        bool offline;
        int32_t activations;
        int failureLines;
    };
    // Online gives one activation and no failure line; offline gives no activation and one failure
    // line. The fixture is built inside the loop, so the start-up classes' static state is reset
    // between the two cases.
    for (const Case& c : {Case{false, 1, 0}, Case{true, 0, 1}}) {
        SCOPED_TRACE(c.offline ? "offline" : "online");
        testing::StartupFixture s(c.offline);
        ASSERT_TRUE(s.Boot());
        SDKIntegration* sdk = SDKIntegration::Instance();
        ASSERT_NE(sdk, nullptr);
        // Being in the persistent scene is what lets the object outlive the scene loads further
        // down.
        EXPECT_EQ(sdk->gameObject()->scene(), &SceneManager::PersistentScene());
        EXPECT_TRUE(AnalyticsClient::IsInitialized());
        EXPECT_EQ(SocialSdk::InitCount(), 1);
        EXPECT_FALSE(SocialSdk::IsInitialized());  // the answer comes on a later frame
        s.f.Frames(2);
        EXPECT_EQ(SocialSdk::IsInitialized(), !c.offline);
        EXPECT_EQ(SocialSdk::ActivationCount(), c.activations);
        EXPECT_EQ(s.f.CountLogged(kFailure), c.failureLines);
        for (auto& line : s.f.logs) {
            if (line.message == kFailure) {
                EXPECT_EQ(line.level, LogLevel::Info);
            }
        }
        // The level's reloads keep it: still one, nothing started again.
        ASSERT_TRUE(s.FramesUntil([] { return SceneManager::GetSceneByName("Boot") == nullptr; }));
        SceneManager::LoadScene("SampleScene");
        s.f.Frames(2);
        EXPECT_EQ(SDKIntegration::Instance(), sdk);
        EXPECT_EQ(SocialSdk::InitCount(), 1);
        EXPECT_EQ(SocialSdk::ActivationCount(), c.activations);
    }
}

// The second object is gone as soon as AddComponent returns, with no frame stepped. From there
// only the Handle may be asked about it; `go` dangles.
TEST(SDKIntegration, ASecondOneRemovesItselfWithoutALogLine) {
    testing::StartupFixture s;
    ASSERT_TRUE(s.Boot());
    s.f.Frames(2);
    SDKIntegration* first = SDKIntegration::Instance();
    ASSERT_NE(first, nullptr);
    // Taken after two frames, when the first object's initialisation has already ended, so a line
    // added later counts against the second object.
    const size_t lines = s.f.logs.size();
    GameObject* go = SceneManager::GetActiveScene()->CreateObject("Another SDK start");
    Handle<GameObject> second = go;
    go->AddComponent<SDKIntegration>();
    EXPECT_FALSE(second);
    EXPECT_EQ(s.f.logs.size(), lines);
    EXPECT_EQ(SDKIntegration::Instance(), first);
    s.f.Frames(2);
    EXPECT_EQ(SocialSdk::InitCount(), 1);
    EXPECT_EQ(SocialSdk::ActivationCount(), 1);
}

TEST(SDKIntegration, AnSdkAlreadyUpIsOnlyToldOfTheActivation) {
    testing::StartupFixture s;
    ASSERT_TRUE(s.Boot());
    s.f.Frames(2);
    ASSERT_TRUE(SocialSdk::IsInitialized());
    // A fresh start-up object in the same process (its predecessor gone).
    Destroy(SDKIntegration::Instance()->gameObject());
    // The old object has to be gone before the next is added, or the new one would remove itself
    // as a duplicate, as in the test above.
    s.f.Frames(1);
    GameObject* go = SceneManager::GetActiveScene()->CreateObject("SDK again");
    go->AddComponent<SDKIntegration>();
    EXPECT_EQ(SDKIntegration::Instance(), go->GetComponent<SDKIntegration>());
    EXPECT_EQ(SocialSdk::InitCount(), 1);
    // One activation from the boot plus one from the new object, already counted when AddComponent
    // returns, while InitCount stays at 1.
    EXPECT_EQ(SocialSdk::ActivationCount(), 2);
}

}  // namespace
}  // namespace openhouse
