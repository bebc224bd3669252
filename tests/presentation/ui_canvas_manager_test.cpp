// The canvas registry: exact-class lookup, the one-or-two-level type guard, activation.
#include "presentation/ui_canvas_manager.h"

#include <gtest/gtest.h>

#include "customers/customer_profile_panel.h"
#include "platform/core/type_builder.h"
#include "support/engine_fixture.h"

namespace openhouse {
namespace {

// Canvases that count their calls. Deep sits three levels below the base: outside the guard.
class CountingCanvas : public UICanvasElement {
public:
    int activations = 0, deactivations = 0;
    void Activate() override { ++activations; }
    void Deactivate() override { ++deactivations; }
};
class PanelA : public CountingCanvas {
    OPENHOUSE_TYPE(PanelA)
};
class PanelB : public CountingCanvas {
    OPENHOUSE_TYPE(PanelB)
};
class PanelAChild : public PanelA {
    OPENHOUSE_TYPE(PanelAChild)
};
class PanelAGrandchild : public PanelAChild {
    OPENHOUSE_TYPE(PanelAGrandchild)
};
}  // namespace

// PanelA and PanelB sit one level below the base: CountingCanvas is not registered, so their
// registered base is UICanvasElement itself.
OPENHOUSE_REGISTER(PanelA, UICanvasElement) {}
OPENHOUSE_REGISTER(PanelB, UICanvasElement) {}
OPENHOUSE_REGISTER(PanelAChild, PanelA) {}
OPENHOUSE_REGISTER(PanelAGrandchild, PanelAChild) {}

namespace {

class CanvasRegistry : public ::testing::Test {
protected:
    template <class T>
    T* Add(const char* name) {
        GameObject* go = f.CodeScene().CreateObject(name);
        T* c = go->AddComponent<T>();
        registry->allCanvases.push_back(c);
        return c;
    }
    void SetUp() override {
        registry = f.CodeScene().CreateObject("registry")->AddComponent<UICanvasManager>();
    }
    testing::EngineFixture f;
    UICanvasManager* registry = nullptr;
};

TEST_F(CanvasRegistry, FindsOnlyTheExactClass) {
    PanelAChild* child = Add<PanelAChild>("child");
    EXPECT_EQ(registry->GetCanvasOfType<PanelA>(), nullptr);  // a derived class is not its base
    EXPECT_EQ(registry->GetCanvasOfType<PanelAChild>(), child);
    PanelA* a = Add<PanelA>("a");
    EXPECT_EQ(registry->GetCanvasOfType<PanelA>(), a);
}

TEST_F(CanvasRegistry, SetActiveDeactivatesEveryOtherClass) {
    PanelA* a = Add<PanelA>("a");
    PanelB* b = Add<PanelB>("b");
    PanelAChild* child = Add<PanelAChild>("child");
    EXPECT_EQ(registry->SetActiveCanvas<PanelB>(), b);
    EXPECT_EQ(b->activations, 1);
    EXPECT_EQ(b->deactivations, 0);
    EXPECT_EQ(a->deactivations, 1);
    EXPECT_EQ(child->deactivations, 1);
    // Activating the active canvas again calls Activate again.
    registry->SetActiveCanvas<PanelB>();
    EXPECT_EQ(b->activations, 2);
}

TEST_F(CanvasRegistry, TwoOfAClassOnlyTheFirstCounts) {
    PanelA* first = Add<PanelA>("first");
    PanelA* second = Add<PanelA>("second");
    EXPECT_EQ(registry->SetActiveCanvas<PanelA>(), first);
    EXPECT_EQ(first->activations, 1);
    EXPECT_EQ(second->activations + second->deactivations, 0);  // the ignored class is untouched
}

TEST_F(CanvasRegistry, UnregisteredClassStillDeactivatesEverything) {
    PanelA* a = Add<PanelA>("a");
    EXPECT_EQ(registry->SetActiveCanvas<PanelB>(), nullptr);
    EXPECT_EQ(a->deactivations, 1);
}

TEST_F(CanvasRegistry, TypeGuardLimitsTheDepth) {
    PanelAChild* child = Add<PanelAChild>("child");
    PanelAGrandchild* deep = Add<PanelAGrandchild>("deep");
    // Three levels down: outside the guard, nothing is touched.
    EXPECT_EQ(registry->GetCanvasOfType<PanelAGrandchild>(), nullptr);
    EXPECT_EQ(registry->SetActiveCanvas<PanelAGrandchild>(), nullptr);
    EXPECT_EQ(child->deactivations + deep->deactivations, 0);
    // Deactivation accepts one level only: two levels down it does nothing, yet lookup finds it.
    registry->DeactivateCanvas<PanelAChild>();
    EXPECT_EQ(child->deactivations, 0);
    EXPECT_EQ(registry->GetCanvasOfType<PanelAChild>(), child);
}

TEST_F(CanvasRegistry, DeactivateTouchesOnlyItsClass) {
    PanelA* a = Add<PanelA>("a");
    PanelB* b = Add<PanelB>("b");
    registry->DeactivateCanvas<PanelA>();
    EXPECT_EQ(a->deactivations, 1);
    EXPECT_EQ(b->deactivations, 0);
}

TEST_F(CanvasRegistry, DestroyedCanvasCountsAsNone) {
    PanelA* a = Add<PanelA>("a");
    Destroy(a->gameObject());
    EXPECT_EQ(registry->GetCanvasOfType<PanelA>(), nullptr);
    EXPECT_EQ(registry->SetActiveCanvas<PanelA>(), nullptr);
}

TEST_F(CanvasRegistry, DestroyedFirstOfAClassHidesTheLaterOne) {
    // Built as a scene load builds it: the list is filled before the registry wakes.
    GameObject* go = f.CodeScene().CreateObject("loaded registry", nullptr, /*woken=*/false);
    auto* loaded = go->AddComponent<UICanvasManager>();
    PanelA* first = f.CodeScene().CreateObject("first")->AddComponent<PanelA>();
    PanelA* second = f.CodeScene().CreateObject("second")->AddComponent<PanelA>();
    loaded->allCanvases = {first, second};
    AwakenObjects({go});
    const int secondCalls = second->activations + second->deactivations;

    Destroy(first->gameObject());
    EXPECT_EQ(loaded->GetCanvasOfType<PanelA>(), nullptr);
    EXPECT_EQ(loaded->SetActiveCanvas<PanelA>(), nullptr);
    loaded->DeactivateCanvas<PanelA>();
    EXPECT_EQ(second->activations + second->deactivations, secondCalls);
}

TEST_F(CanvasRegistry, InstanceFindsTheSceneRegistry) {
    UICanvasManager::SetInstance(nullptr);
    EXPECT_EQ(UICanvasManager::Instance(), registry);
}

// The authored first screen's class is activated at creation, every other class goes off;
// without one, the customer profile panel is the first screen.
TEST_F(CanvasRegistry, CreationActivatesTheAuthoredFirstCanvas) {
    PanelA* a = Add<PanelA>("a");
    PanelB* b = Add<PanelB>("b");
    registry->firstCanvas = b;
    registry->Awake();
    EXPECT_EQ(b->activations, 1);
    EXPECT_EQ(a->deactivations, 1);
    EXPECT_EQ(a->activations, 0);

    auto* profile = Add<CustomerProfilePanel>("profile");
    profile->gameObject()->SetActive(false);
    registry->firstCanvas = {};
    registry->Awake();
    EXPECT_TRUE(profile->gameObject()->activeSelf());
    EXPECT_EQ(b->activations, 1);
    EXPECT_EQ(b->deactivations, 1);
    EXPECT_EQ(a->deactivations, 2);
}

}  // namespace
}  // namespace openhouse
