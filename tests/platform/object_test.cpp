// Scene objects and components: lifecycle calls, activation, handles, searches, parenting and
// the end-of-frame release of destroyed objects.
#include "platform/core/object.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/type_builder.h"
#include "support/engine_fixture.h"

namespace openhouse {
namespace {

using Calls = std::vector<std::string>;

// Logs each lifecycle call as "<object>.<call>".
class LifeProbe : public Component {
    OPENHOUSE_TYPE(LifeProbe)
public:
    // Where new probes write: set by the fixture, as Awake runs inside AddComponent.
    static inline Calls* sharedLog = nullptr;
    // Copied when the probe is built, so it keeps logging after sharedLog is cleared. A probe
    // built while sharedLog is null stays silent.
    Calls* log = sharedLog;
    GameObject* destroyOnUpdate = nullptr;
    // A weak pointer does not keep the token alive, so its expiry shows when the destroyed object
    // is released.
    std::weak_ptr<LifeToken> victimLife;

    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void Update() override {
        Note("Update");
        if (destroyOnUpdate) {
            // The token is taken before Destroy, and the pointer is cleared afterwards so that
            // later updates do not destroy the same object again.
            victimLife = destroyOnUpdate->Life();
            Destroy(destroyOnUpdate);
            destroyOnUpdate = nullptr;
        }
    }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }

private:
    void Note(const char* what) {
        if (log) log->push_back(gameObject()->name + "." + what);
    }
};

// A second type, for searches that must skip other components.
class OtherProbe final : public Component {
    OPENHOUSE_TYPE(OtherProbe)
};

OPENHOUSE_REGISTER(LifeProbe, Component) {}
OPENHOUSE_REGISTER(OtherProbe, Component) {}

class ObjectTest : public ::testing::Test {
protected:
    GameObject* Make(const char* name, GameObject* parent = nullptr) {
        return f_.CodeScene().CreateObject(name, parent);
    }
    LifeProbe* MakeProbed(const char* name, GameObject* parent = nullptr) {
        // Set only around AddComponent, because Awake and OnEnable already log inside that call.
        // Clearing it afterwards keeps probes that a test adds directly out of this log.
        LifeProbe::sharedLog = &log_;
        auto* p = Make(name, parent)->AddComponent<LifeProbe>();
        LifeProbe::sharedLog = nullptr;
        return p;
    }
    Calls log_;  // before the engine: shutting it down still logs OnDisable and OnDestroy
    testing::EngineFixture f_;
};

TEST_F(ObjectTest, LifecycleRunsInOrderFromCreationToDestroy) {
    LifeProbe* p = MakeProbed("A");
    // No frame has run yet, so both calls come from AddComponent itself.
    EXPECT_EQ(log_, (Calls{"A.Awake", "A.OnEnable"}));
    f_.Frames(2);
    // Start waits for the first frame and runs once, just ahead of the first Update.
    EXPECT_EQ(log_, (Calls{"A.Awake", "A.OnEnable", "A.Start", "A.Update", "A.Update"}));
    log_.clear();
    Destroy(p->gameObject());
    EXPECT_EQ(log_, (Calls{"A.OnDisable", "A.OnDestroy"}));
    // The destroyed object is released during these frames, which must not report its end a second
    // time.
    f_.Frames(2);
    EXPECT_EQ(log_, (Calls{"A.OnDisable", "A.OnDestroy"}));
}

TEST_F(ObjectTest, ComponentOnAnInactiveObjectWakesWhenTheObjectIsShown) {
    GameObject* go = Make("A");
    go->SetActive(false);
    LifeProbe::sharedLog = &log_;
    go->AddComponent<LifeProbe>();
    LifeProbe::sharedLog = nullptr;
    f_.Frames(1);
    // Even Awake is held back while the object is inactive, and a frame passing does not bring it
    // on.
    EXPECT_EQ(log_, Calls{});
    go->SetActive(true);
    f_.Frames(1);
    EXPECT_EQ(log_, (Calls{"A.Awake", "A.OnEnable", "A.Start", "A.Update"}));
}

TEST_F(ObjectTest, SetActiveRunsEnableAndDisableDownTheTree) {
    LifeProbe* root = MakeProbed("Root");
    LifeProbe* mid = MakeProbed("Mid", root->gameObject());
    MakeProbed("Leaf", mid->gameObject());
    f_.Frames(1);
    struct Step {
        LifeProbe* who;
        bool active;
        Calls calls;
    };
    // The steps build on one another. Hiding Mid under a hidden Root logs nothing but is
    // remembered, so showing Root enables Root alone. Mid and Leaf follow only when Mid is shown
    // again.
    const Step steps[] = {
        {root, false, {"Root.OnDisable", "Mid.OnDisable", "Leaf.OnDisable"}},
        {mid, false, {}},  // already hidden by its parent
        {root, true, {"Root.OnEnable"}},
        {mid, true, {"Mid.OnEnable", "Leaf.OnEnable"}},
        {mid, true, {}},  // no change
    };
    for (const Step& s : steps) {
        log_.clear();
        s.who->gameObject()->SetActive(s.active);
        EXPECT_EQ(log_, s.calls) << s.who->gameObject()->name << " -> " << s.active;
    }
}

TEST_F(ObjectTest, InactiveObjectsAndDisabledComponentsDoNotUpdate) {
    LifeProbe* hidden = MakeProbed("Hidden");
    LifeProbe* child = MakeProbed("Child", hidden->gameObject());
    LifeProbe* off = MakeProbed("Off");
    LifeProbe* on = MakeProbed("On");
    f_.Frames(1);
    hidden->gameObject()->SetActive(false);
    off->SetEnabled(false);
    log_.clear();
    f_.Frames(2);
    EXPECT_EQ(log_, (Calls{"On.Update", "On.Update"}));
    // The child was never switched off itself; its hidden parent is enough to make this false.
    EXPECT_FALSE(child->isActiveAndEnabled());
    EXPECT_TRUE(on->isActiveAndEnabled());
}

TEST_F(ObjectTest, HandlesReadEmptyOnceTheirTargetIsDestroyed) {
    enum class Target { Root, Child, Component };
    for (Target t : {Target::Root, Target::Child, Target::Component}) {
        SCOPED_TRACE(static_cast<int>(t));
        GameObject* root = Make("Root");
        GameObject* child = Make("Child", root);
        Handle<GameObject> hRoot = root, hChild = child;
        Handle<LifeProbe> hRootProbe = root->AddComponent<LifeProbe>();
        Handle<LifeProbe> hChildProbe = child->AddComponent<LifeProbe>();
        Handle<Component> hAsBase = hChildProbe;
        // Destroying the root takes the child and both probes with it, destroying the child takes
        // its probe, and destroying the component takes only itself. The child's probe is
        // therefore gone in all three rounds, and the checks below follow from that.
        if (t == Target::Root) Destroy(root);
        if (t == Target::Child) Destroy(child);
        if (t == Target::Component) Destroy(hChildProbe.Get());

        EXPECT_EQ(hRoot.Get() == nullptr, t == Target::Root);
        EXPECT_EQ(hRootProbe.Get() == nullptr, t == Target::Root);
        EXPECT_EQ(hChild.Get() == nullptr, t != Target::Component);
        EXPECT_EQ(hChildProbe.Get(), nullptr);
        // A handle to the base type, copied from the typed one, must notice the same loss.
        EXPECT_FALSE(hAsBase);
        // Tells a handle whose target has died from one that never had a target, though both read
        // empty.
        EXPECT_TRUE(hChildProbe.WasSet());
        if (t == Target::Child) {
            EXPECT_EQ(root->FindChild("Child"), nullptr);
        }
        if (t == Target::Component) {
            EXPECT_EQ(child->GetComponent<LifeProbe>(), nullptr);
        }
        // In the Root round this destroys the same object a second time. No frame has ended since
        // the first, so its memory is still there.
        Destroy(root);
        f_.Frames(1);
        // Still empty once the objects are freed; a handle moved from reads empty too.
        EXPECT_EQ(hRoot.Get(), nullptr);
        EXPECT_EQ(hChildProbe.Get(), nullptr);
        Handle<GameObject> live = Make("Live");
        Handle<GameObject> taken = std::move(live);
        EXPECT_EQ(live.Get(), nullptr);  // NOLINT(bugprone-use-after-move): what is asked
        EXPECT_NE(taken.Get(), nullptr);
        Destroy(taken.Get());
    }
}

TEST_F(ObjectTest, GetComponentInChildrenSearchesItselfThenDepthFirst) {
    GameObject* root = Make("Root");
    GameObject* a = Make("A", root);
    GameObject* a1 = Make("A1", a);
    GameObject* b = Make("B", root);
    auto* pa1 = a1->AddComponent<LifeProbe>();
    auto* pb = b->AddComponent<LifeProbe>();
    a->AddComponent<OtherProbe>();

    // A1 lies deeper than B but comes first, because the whole branch under A is searched before
    // the next child.
    EXPECT_EQ(root->GetComponentInChildren<LifeProbe>(), pa1);
    EXPECT_EQ(root->GetComponentsInChildren<LifeProbe>(), (std::vector<LifeProbe*>{pa1, pb}));
    a->SetActive(false);
    // A is hidden, so its branch is passed over, and passing true brings it back into the search.
    EXPECT_EQ(root->GetComponentInChildren<LifeProbe>(), pb);
    EXPECT_EQ(root->GetComponentInChildren<LifeProbe>(true), pa1);
    // The rule holds for the starting object too: A is inactive, so nothing under it is found.
    EXPECT_EQ(a->GetComponentInChildren<LifeProbe>(), nullptr);
    auto* own = root->AddComponent<LifeProbe>();
    EXPECT_EQ(root->GetComponentInChildren<LifeProbe>(), own);
    // The only OtherProbe sits on the hidden A.
    EXPECT_EQ(root->GetComponentInChildren<OtherProbe>(), nullptr);
    EXPECT_NE(root->GetComponentInChildren<OtherProbe>(true), nullptr);
}

void ExpectNear(Vec3 got, Vec3 want) {
    EXPECT_NEAR(got.x, want.x, 1e-4f);
    EXPECT_NEAR(got.y, want.y, 1e-4f);
    EXPECT_NEAR(got.z, want.z, 1e-4f);
}

TEST_F(ObjectTest, SetParentKeepsTheWorldPoseOrTheLocalValues) {
    GameObject* parent = Make("Parent");
    parent->transform().localPosition = {10, 0, 0};
    parent->transform().localRotation = Quat::Euler(0, 90, 0);
    // The scale is the same on all axes so that the world pose can be kept exactly. Under an
    // uneven scale a turned child would need a shear, which position, rotation and scale cannot
    // express.
    parent->transform().localScale = {2, 2, 2};

    for (bool worldStays : {true, false}) {
        SCOPED_TRACE(worldStays);
        GameObject* child = Make("Child");
        child->transform().localPosition = {12, 1, 0};
        child->transform().localRotation = Quat::Euler(0, 0, 30);
        child->transform().localScale = {4, 4, 4};
        // Taken before the move; a point off the origin also catches errors in rotation and scale,
        // which the position alone would not.
        const Vec3 worldPoint = child->TransformPoint({1, 0, 0});

        child->SetParent(parent, worldStays);
        ASSERT_EQ(child->parent(), parent);
        if (worldStays) {
            ExpectNear(child->Position(), {12, 1, 0});
            ExpectNear(child->TransformPoint({1, 0, 0}), worldPoint);
            // The world scale of 4 is kept under a parent scaled by 2, so the local scale becomes
            // 4 / 2 = 2.
            ExpectNear(child->transform().localScale, {2, 2, 2});
        } else {
            ExpectNear(child->transform().localPosition, {12, 1, 0});
            // The same local numbers now mean another place: they are doubled to {24, 2, 0},
            // turned by 90 degrees and moved by 10.
            ExpectNear(child->Position(), parent->TransformPoint({12, 1, 0}));
        }
        const Vec3 before = child->TransformPoint({0, 1, 0});
        // Called without the second argument, this keeps the world pose, as the point compared
        // below shows.
        child->SetParent(nullptr);
        EXPECT_EQ(child->parent(), nullptr);
        ExpectNear(child->TransformPoint({0, 1, 0}), before);
        Destroy(child);
    }
}

// World matrices are kept between calls; writing any transform on the way up, directly as
// the game does, or moving the object under another parent, must show at once.
TEST_F(ObjectTest, KeptWorldMatrixFollowsEveryChangeAbove) {
    GameObject* grand = Make("Grand");
    GameObject* parent = Make("Parent", grand);
    GameObject* child = Make("Child", parent);
    GameObject* other = Make("Other");
    child->transform().localPosition = {1, 0, 0};
    ExpectNear(child->Position(), {1, 0, 0});

    parent->transform().localPosition = {0, 5, 0};
    ExpectNear(child->Position(), {1, 5, 0});
    grand->transform().localScale = {2, 2, 2};
    // Scaling two levels up doubles the whole sum of the offsets below, {1, 5, 0}, not only the
    // parent's part.
    ExpectNear(child->Position(), {2, 10, 0});
    grand->transform().localRotation = Quat::Euler(0, 0, 90);
    // Child and parent offsets add up to {1, 5, 0} in the grandparent's space, so its matrix alone
    // gives the expected point.
    ExpectNear(child->TransformPoint({0, 0, 0}), grand->TransformPoint({1, 5, 0}));
    child->transform().localPosition = {0, 0, 3};
    ExpectNear(child->Position(), grand->TransformPoint({0, 5, 3}));
    // The same values written again change nothing.
    const Mat4 kept = child->LocalToWorld();
    parent->transform().localPosition = {0, 5, 0};
    ExpectNear(child->LocalToWorld().TransformPoint({0, 0, 0}), kept.TransformPoint({0, 0, 0}));

    other->transform().localPosition = {100, 0, 0};
    child->SetParent(other, false);
    // The local {0, 0, 3} is kept and only the new parent counts. The old grandparent's scale and
    // turn must be gone.
    ExpectNear(child->Position(), {100, 0, 3});
    other->transform().localPosition = {-100, 0, 0};
    ExpectNear(child->Position(), {-100, 0, 3});
}

TEST_F(ObjectTest, SetParentUnderAHiddenParentDisablesTheChild) {
    GameObject* hidden = Make("Hidden");
    hidden->SetActive(false);
    LifeProbe* p = MakeProbed("Moved");
    p->gameObject()->SetParent(hidden);
    // The first two calls come from creation as an active root object. The move adds OnDisable at
    // once, without a frame.
    EXPECT_EQ(log_, (Calls{"Moved.Awake", "Moved.OnEnable", "Moved.OnDisable"}));
    EXPECT_FALSE(p->gameObject()->activeInHierarchy());
}

TEST_F(ObjectTest, DestroyedObjectsLeaveAtOnceButTheirMemoryLastsUntilTheFrameEnds) {
    // First in update order, so it destroys the victim before the victim's turn.
    LifeProbe* killer = MakeProbed("Killer");
    GameObject* parent = Make("Parent");
    LifeProbe* victim = MakeProbed("Victim", parent);
    // Gets Start and the first Update out of the way, so the log below holds only the frame of the
    // destruction.
    f_.Frames(1);
    log_.clear();
    killer->destroyOnUpdate = victim->gameObject();
    // Step is called without EndOfFrame, which opens the gap between destroying the object and
    // releasing it.
    f_.engine->Step(kHeadlessFrameSeconds);
    // The victim's own Update is missing although it was due later in this same step.
    EXPECT_EQ(log_, (Calls{"Killer.Update", "Victim.OnDisable", "Victim.OnDestroy"}));
    EXPECT_FALSE(killer->victimLife.expired());
    EXPECT_TRUE(parent->children().empty());
    f_.engine->EndOfFrame();
    EXPECT_TRUE(killer->victimLife.expired());
}

TEST_F(ObjectTest, DestroyedRootLeavesItsSceneAtOnce) {
    GameObject* a = Make("A");
    GameObject* b = Make("B");
    std::weak_ptr<LifeToken> life = a->Life();
    Destroy(a);
    ASSERT_EQ(f_.CodeScene().roots().size(), 1u);
    // B moves up to index 0 as soon as A is destroyed, while A's token lives on until the frame
    // ends.
    EXPECT_EQ(f_.CodeScene().roots()[0].get(), b);
    EXPECT_FALSE(life.expired());
    f_.Frames(1);
    EXPECT_TRUE(life.expired());
}

}  // namespace
}  // namespace openhouse
