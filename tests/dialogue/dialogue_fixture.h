// The game's own scene walked to the dialogue: the customer chosen, a house picked, the
// dialogue screen showing its first step.
//
//   DialogueInGame f;   f.Open();   f.panel()->PickDialogue(f.step()->CorrectOption());
#pragma once

#include <gtest/gtest.h>

#include "customers/client.h"
#include "dialogue/dialogue_manager.h"
#include "dialogue/dialogue_panel.h"
#include "flow/game_manager.h"
#include "presentation/ui_canvas_manager.h"
#include "support/engine_fixture.h"

namespace openhouse::testing {

class DialogueInGame {
public:
    explicit DialogueInGame(uint64_t seed = 7) : f(/*withSaveDir=*/true, seed) {}

    // Boots the game's data and leaves the level in the office with its customer, however many
    // frames the level's scene takes to arrive (a boot scene may load it first).
    bool Boot() {
        if (!f.BootData(OPENHOUSE_SOURCE_DIR "/data")) return false;
        for (int frame = 0; frame < kMostBootFrames && !LevelReady(); ++frame) f.Frames(1);
        return LevelReady();
    }
    // Through the house selection (whatever house is in focus) into the dialogue.
    bool Open() {
        if (!Boot()) return false;
        GameManager* level = GameManager::Instance();
        level->NextState();  // to the houses
        level->NextState();  // the house in focus is chosen
        f.Seconds(1.1);
        return level->CurrentState() == GameState::Dialogue && step() != nullptr;
    }

    static constexpr int kMostBootFrames = 600;
    static bool LevelReady() {
        GameManager* level = GameManager::Instance();
        return level && level->CurrentClient && level->CurrentState() == GameState::CustomerProfile;
    }

    GameManager* level() const { return GameManager::Instance(); }
    Client* client() const { return level()->CurrentClient.get(); }
    DialogueManager* manager() const { return DialogueManager::Instance(); }
    DialoguePanel* panel() const {
        return UICanvasManager::Instance()->GetCanvasOfType<DialoguePanel>();
    }
    DialogueOptionsSet* options() const { return panel()->dialogueOptionSet.Get(); }
    const DialogueStep* step() const { return manager() ? manager()->CurrentBranch() : nullptr; }

    EngineFixture f;
};

}  // namespace openhouse::testing
