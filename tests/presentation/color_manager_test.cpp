// The palette's single-instance rule.
#include "presentation/color_manager.h"

#include <gtest/gtest.h>

#include "support/engine_fixture.h"

namespace openhouse {
namespace {

// The instance is registered as soon as the component is added, with no frame in between. A second
// palette logs the message and takes its whole GameObject down, while the first stays registered.
TEST(Palette, FirstRegistersAndASecondRemovesItself) {
    testing::EngineFixture f;
    GameObject* first = f.CodeScene().CreateObject("palette");
    ColorManager* palette = first->AddComponent<ColorManager>();
    EXPECT_EQ(ColorManager::Instance(), palette);
    EXPECT_FALSE(f.Logged("Tried to create a second instance of this singleton!"));

    GameObject* second = f.CodeScene().CreateObject("palette again");
    second->AddComponent<ColorManager>();
    EXPECT_TRUE(f.Logged("Tried to create a second instance of this singleton!"));
    EXPECT_FALSE(second->IsAlive());
    EXPECT_TRUE(first->IsAlive());
    EXPECT_EQ(ColorManager::Instance(), palette);
}

TEST(Palette, DestroyedPaletteLetsTheNextOneRegister) {
    testing::EngineFixture f;
    GameObject* first = f.CodeScene().CreateObject("palette");
    first->AddComponent<ColorManager>();
    // Destroying the owner clears the instance at once. If the old pointer stayed, the next
    // palette would count as a duplicate and remove itself.
    Destroy(first);
    EXPECT_EQ(ColorManager::Instance(), nullptr);
    ColorManager* next = f.CodeScene().CreateObject("next")->AddComponent<ColorManager>();
    EXPECT_EQ(ColorManager::Instance(), next);
    // The log stays clean because the replacement is not treated as a second instance.
    EXPECT_FALSE(f.Logged("Tried to create a second instance of this singleton!"));
}

}  // namespace
}  // namespace openhouse
