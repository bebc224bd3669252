// The authored catalogue: too few different options for three desires and two decoys a step
// is refused when the data is loaded, naming the file and the field.
#include <gtest/gtest.h>

#include "dialogue/dialogue_manager.h"
#include "dialogue_fixture.h"
#include "support/engine_fixture.h"

namespace openhouse {
namespace {

TEST(DialogueCatalogue, FewerThanFiveDifferentOptionsIsRefusedAtLoad) {
    testing::EngineFixture f;
    f.options.dataDir = OPENHOUSE_SOURCE_DIR "/tests/dialogue/data/small_catalogue";
    f.NewEngine();
    std::vector<std::string> errors;
    EXPECT_FALSE(f.engine->Boot(errors));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0],
              "small_catalogue/scenes/Office.json: /objects/0/components/0/fields/dialogueOptions: "
              "expected "
              "at least 5 different entries, found 4");
}

TEST(DialogueCatalogue, TheGamesCatalogueHasRoomForEveryStep) {
    testing::DialogueInGame game;
    ASSERT_TRUE(game.Boot());
    const DialogueManager* m = DialogueManager::Instance();
    ASSERT_NE(m, nullptr);
    EXPECT_GE(m->dialogueOptions.size(), 10u);
    for (const auto& option : m->dialogueOptions) {
        ASSERT_NE(option.Get(), nullptr);
        EXPECT_NE(option->DialogueIconSprite, Icon::None) << option->assetId;
        EXPECT_FALSE(option->CustomerDesireDescription.empty()) << option->assetId;
        EXPECT_FALSE(option->CustomerDesireDescriptionLong.empty()) << option->assetId;
        EXPECT_FALSE(option->ConvincingDescription.empty()) << option->assetId;
    }
}

}  // namespace
}  // namespace openhouse
