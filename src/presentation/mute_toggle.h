// One of the on-screen mute switches (sound, music): its button flips the channel's mute,
// which the audio service keeps in the settings store, and its icon shows the state.
//
//   { "type": "MuteToggle", "fields": { "channel": "Music", "icon": { "object": "musicIcon" },
//     "onIcon": "music", "mutedIcon": "music", "mutedMark": { "object": "musicMark" } } }
//   button onClick -> MuteToggle.Toggle
//
// Icons are named from the icon table (platform/ui/icon.h). The state is read back every frame, so
// a mute set elsewhere (the command line, another toggle) shows at once.
#pragma once

#include <cstdint>

#include "platform/core/object.h"
#include "platform/core/type_registry.h"
#include "platform/services/audio.h"
#include "platform/ui/ui.h"

namespace openhouse {

OPENHOUSE_DECLARE_ENUM(AudioChannel)

class MuteToggle final : public Component {
    OPENHOUSE_TYPE(MuteToggle)
public:
    AudioChannel channel = AudioChannel::Sound;
    Handle<UIImage> icon;
    Icon onIcon = Icon::None;      // shown while the channel plays
    Icon mutedIcon = Icon::None;   // shown while it is muted
    Handle<GameObject> mutedMark;  // shown while it is muted (a cross over the icon)

    void Toggle();
    void Start() override { Refresh(); }
    void Update() override { Refresh(); }

private:
    void Refresh();
};

}  // namespace openhouse
