// Icon-and-text rows: the text takes the palette's states, the icon keeps its colour.
#include "presentation/perk.h"

#include <gtest/gtest.h>

#include <functional>

#include "presentation/color_manager.h"
#include "support/engine_fixture.h"

namespace openhouse {
namespace {

// The palette colours all differ, so taking the wrong entry cannot pass unnoticed.
constexpr Color kPositive{0.1f, 0.8f, 0.3f, 1}, kNegative{0.9f, 0.1f, 0.1f, 1},
    kPositiveLight{0.6f, 0.9f, 0.7f, 1}, kNegativeLight{1.0f, 0.5f, 0.5f, 1},
    kPrimaryText{0.2f, 0.2f, 0.25f, 1}, kDisabled{0.6f, 0.6f, 0.65f, 1};
// Matches no palette entry, so any state colour that reaches the icon shows up.
constexpr Color kIconColor{0.3f, 0.4f, 0.5f, 1};

// Builds a palette and a row with an icon and a text child in code. The tests call the Perk
// directly and run no frames.
class PerkRow : public ::testing::Test {
protected:
    void SetUp() override {
        // The Perk is never handed this object; it has to find the palette by itself.
        ColorManager* palette = f.CodeScene().CreateObject("palette")->AddComponent<ColorManager>();
        palette->Positive = kPositive;
        palette->Negative = kNegative;
        palette->PositiveLight = kPositiveLight;
        palette->NegativeLight = kNegativeLight;
        palette->PrimaryText = kPrimaryText;
        palette->Disabled = kDisabled;

        GameObject* row = f.CodeScene().CreateObject("row");
        perk = row->AddComponent<Perk>();
        icon = f.CodeScene().CreateObject("icon", row)->AddComponent<UIImage>();
        icon->color = kIconColor;
        text = f.CodeScene().CreateObject("text", row)->AddComponent<UILabel>();
        perk->icon = icon;
        perk->text = text;
    }
    testing::EngineFixture f;
    Perk* perk = nullptr;
    UIImage* icon = nullptr;
    UILabel* text = nullptr;
};

TEST_F(PerkRow, EachStateColoursTheTextOnly) {
    // The states are member function pointers, so one loop can run them all on the same row.
    struct Case {
        const char* name;
        void (Perk::*state)();
        Color expected;
    };
    const Case cases[] = {
        {"positive", &Perk::ColorPositive, kPositive},
        // The negative state takes the light tone, unlike the positive one.
        {"negative", &Perk::ColorNegative, kNegativeLight},
        {"disabled", &Perk::ColorDisabled, kDisabled},
        {"reset", &Perk::ResetColor, kPrimaryText},
    };
    for (const Case& c : cases) {
        // No case expects white, so a state that does nothing fails instead of passing on the
        // colour left by the case before.
        text->color = Color::White();
        std::invoke(c.state, perk);
        EXPECT_EQ(text->color, c.expected) << c.name;
        EXPECT_EQ(icon->color, kIconColor) << c.name;
    }
}

TEST_F(PerkRow, ColorFieldTakesAnyColour) {
    // The alpha of 0.5 checks that transparency is taken over too, since the palette colours are
    // all opaque.
    constexpr Color orange{1.0f, 0.6f, 0.1f, 0.5f};
    perk->ColorField(orange);
    EXPECT_EQ(text->color, orange);
    EXPECT_EQ(icon->color, kIconColor);
}

// Hiding comes first and showing second, so the flag must work in both directions and not only
// switch the icon off.
TEST_F(PerkRow, SetTraitWritesTheTextAndSwitchesTheIcon) {
    perk->SetTrait("3 Bedrooms", false);
    EXPECT_EQ(text->text, "3 Bedrooms");
    EXPECT_FALSE(icon->enabled());
    perk->SetTrait("$250.0K", true);
    EXPECT_EQ(text->text, "$250.0K");
    EXPECT_TRUE(icon->enabled());
}

}  // namespace
}  // namespace openhouse
