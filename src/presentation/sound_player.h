// Authored ways to play sounds: a button's press, an animation event, the music of a scene.
//
//   { "type": "PlaySoundOnPress", "fields": { "sound": "page_swipe" } }   // beside a UIButton
//   clip event: { "time": 0.1, "operation": "PlaySound", "argument": "profile_reveal" }
//   { "type": "MusicPlayer", "fields": { "track": "music_loop", "volume": 0.5 } }
//
// Code plays a sound with Audio::Play("id") (platform/services/audio.h); these components are
// for what designers place in scenes, prefabs and clips. A sound id that data/sounds/ does not
// hold stops the start when the data loads; one that code sets is reported when the component
// wakes, and playing it does nothing.
#pragma once

#include <string>

#include "platform/core/object.h"
#include "platform/ui/ui.h"

namespace openhouse {

// Plays `sound` each time the UIButton on the same object is pressed (after its authored calls).
class PlaySoundOnPress final : public Component {
    OPENHOUSE_TYPE(PlaySoundOnPress)
public:
    std::string sound = "button_press";

    void Awake() override;

private:
    void OnPressed();
};

// The target of animation events and button bindings that play a sound by id.
class SoundPlayer final : public Component {
    OPENHOUSE_TYPE(SoundPlayer)
public:
    void PlaySound(std::string id);
};

// Starts the scene's music when the scene starts; a reload keeps the same track playing on.
class MusicPlayer final : public Component {
    OPENHOUSE_TYPE(MusicPlayer)
public:
    std::string track;
    float volume = 0.5f;  // 0..1, of the music channel

    void Awake() override;
    void Start() override;
};

}  // namespace openhouse
