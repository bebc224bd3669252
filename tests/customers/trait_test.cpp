// The dash-and-text label.
#include "customers/trait.h"

#include <gtest/gtest.h>

#include "support/engine_fixture.h"

namespace openhouse {
namespace {

TEST(TraitLabel, PutsADashAndASpaceBeforeTheBody) {
    testing::EngineFixture f;
    GameObject* go = f.CodeScene().CreateObject("trait");
    Trait* trait = go->AddComponent<Trait>();
    trait->traitText = go->AddComponent<UILabel>();
    trait->SetText("A big garden");
    EXPECT_EQ(trait->traitText->text, "- A big garden");
    // An empty body still gets the dash and the space, and the second call replaces the earlier
    // text instead of adding to it.
    trait->SetText("");
    EXPECT_EQ(trait->traitText->text, "- ");
}

}  // namespace
}  // namespace openhouse
