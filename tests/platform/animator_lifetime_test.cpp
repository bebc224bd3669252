// An animator outliving its controller: the controller is gone, the animator must not read it.
#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/engine/engine.h"
#include "platform/scene/animator.h"
#include "platform/scene/scene.h"

namespace openhouse {
namespace {

TEST(AnimatorLifetime, DisablingAfterTheControllerIsGoneTouchesNothingOfIt) {
    Log::SetQuiet(true);
    std::vector<std::string> errors;
    auto controller = ParseAnimatorController(
        R"({ "parameters": [ { "name": "Happy", "type": "trigger" }, { "name": "Level", "type": "int", "default": 3 } ],
             "layers": [ { "name": "Base", "states": [ { "name": "Idle" } ] } ] })",
        "data/animations/lifetime.json", errors);
    ASSERT_TRUE(controller);
    Engine engine{EngineOptions{}};  // the animators' registry, the scenes' home
    Scene scene("animator_lifetime", 0);
    GameObject* go = scene.CreateObject("Customer");
    auto* anim = go->AddComponent<Animator>();
    anim->controller = controller.get();
    anim->SetTrigger("Happy");  // builds its run-time state from the controller
    EXPECT_EQ(anim->GetInteger("Level"), 3);

    // Test fixtures and unloads may release a controller before the objects that played it;
    // disabling then resets parameters, which must not read the freed controller (ASan).
    controller.reset();
    go->SetActive(false);
    go->SetActive(true);
    EXPECT_EQ(anim->CurrentStateName(), "");
}

}  // namespace
}  // namespace openhouse
