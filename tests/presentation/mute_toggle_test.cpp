// The sound and music switches over the game's own scene: a press mutes, the settings store
// remembers it across a restart, and --mute silences a run without changing what is stored.
#include "presentation/mute_toggle.h"

#include <gtest/gtest.h>

#include "platform/services/input.h"
#include "platform/services/settings.h"
#include "support/engine_fixture.h"

namespace openhouse {
namespace {

// Boots the game's scene, finds the two switches by channel, presses them through the pointer, and
// compares the audio state, the mark on the switch and the stored settings. Calling Boot again
// within a test acts as a restart. Toggle searches the loaded scenes at each call, so no switch
// pointer is kept from one run to the next.
class MuteSwitches : public ::testing::Test {
protected:
    // A failed ASSERT in a helper only leaves the helper, so callers wrap this in
    // ASSERT_NO_FATAL_FAILURE to stop the test too. Both switches must be found here because the
    // tests use the result of Toggle without a null check.
    void Boot(bool mute) {
        f.options.mute = mute;
        f.options.firstScene = "SampleScene";
        ASSERT_TRUE(f.BootData(OPENHOUSE_SOURCE_DIR "/data"));
        f.Frames(2);
        ASSERT_TRUE(Toggle(AudioChannel::Sound) && Toggle(AudioChannel::Music));
    }
    // Returns null when no switch has the channel; if several do, the last one visited wins.
    MuteToggle* Toggle(AudioChannel channel) {
        MuteToggle* found = nullptr;
        for (auto& s : SceneManager::LoadedScenes())
            for (auto& root : s->roots())
                for (MuteToggle* t : root->GetComponentsInChildren<MuteToggle>(true))
                    if (t->channel == channel) found = t;
        return found;
    }
    // Goes through the UI's own list of pressable buttons, so a switch that the UI does not offer
    // fails the test instead of being toggled directly. The button is matched by the game object
    // it shares with the switch.
    void Press(MuteToggle* toggle) {
        std::vector<UISystem::Pressable> pressable;
        UISystem::CollectPressable(pressable, f.engine->windowPixels());
        for (auto& p : pressable) {
            if (p.button->gameObject() != toggle->gameObject()) continue;
            Input::InjectPointer(p.center, true);
            f.Frames(1);
            Input::InjectPointer(p.center, false);
            f.Frames(1);
            return;
        }
        ADD_FAILURE() << toggle->gameObject()->name << " cannot be pressed";
    }
    bool MarkShown(AudioChannel channel) {
        return Toggle(channel)->mutedMark.Get()->activeInHierarchy();
    }

    // GoogleTest builds a new fixture object for each test, while the Boot calls inside one test
    // share this one and its save folder.
    testing::EngineFixture f{/*withSaveDir=*/true};
};

TEST_F(MuteSwitches, APressMutesAndTheNextRunRemembersIt) {
    ASSERT_NO_FATAL_FAILURE(Boot(false));
    EXPECT_FALSE(Audio::Muted(AudioChannel::Music));
    EXPECT_FALSE(MarkShown(AudioChannel::Music));
    Press(Toggle(AudioChannel::Music));
    EXPECT_TRUE(Audio::Muted(AudioChannel::Music));
    EXPECT_FALSE(Audio::Muted(AudioChannel::Sound));
    EXPECT_TRUE(MarkShown(AudioChannel::Music));

    ASSERT_NO_FATAL_FAILURE(Boot(false));  // a restart on the same save folder
    EXPECT_TRUE(Audio::Muted(AudioChannel::Music));
    EXPECT_FALSE(Audio::Muted(AudioChannel::Sound));
    EXPECT_TRUE(MarkShown(AudioChannel::Music));
    EXPECT_FALSE(MarkShown(AudioChannel::Sound));
    EXPECT_EQ(Toggle(AudioChannel::Sound)->icon.Get()->icon, Icon::VolumeUp);

    // Flips both channels to the opposite of what was stored, so the restart has to bring back an
    // unmute as well as a mute.
    Press(Toggle(AudioChannel::Music));
    Press(Toggle(AudioChannel::Sound));
    ASSERT_NO_FATAL_FAILURE(Boot(false));
    EXPECT_FALSE(Audio::Muted(AudioChannel::Music));
    EXPECT_TRUE(Audio::Muted(AudioChannel::Sound));
    EXPECT_EQ(Toggle(AudioChannel::Sound)->icon.Get()->icon, Icon::VolumeOff);
}

TEST_F(MuteSwitches, MuteOnTheCommandLineSilencesTheRunAndKeepsTheStoredSwitches) {
    ASSERT_NO_FATAL_FAILURE(Boot(true));
    EXPECT_TRUE(Audio::Muted(AudioChannel::Sound));
    EXPECT_TRUE(Audio::Muted(AudioChannel::Music));
    EXPECT_TRUE(MarkShown(AudioChannel::Sound));
    // Both channels are silent, yet neither key was written; the next boot, without the option,
    // therefore comes up with sound and music on.
    EXPECT_FALSE(Settings::HasKey("SoundMuted"));
    EXPECT_FALSE(Settings::HasKey("MusicMuted"));
    ASSERT_NO_FATAL_FAILURE(Boot(false));
    EXPECT_FALSE(Audio::Muted(AudioChannel::Sound));
    EXPECT_FALSE(Audio::Muted(AudioChannel::Music));
}

}  // namespace
}  // namespace openhouse
