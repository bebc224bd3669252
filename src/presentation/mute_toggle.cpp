// The sound and music switches in the corner of the screen.
#include "presentation/mute_toggle.h"

#include "platform/core/type_builder.h"

namespace openhouse {

// Flips one audio channel's mute and mirrors it on an icon and an optional mark. No muted flag is
// kept here: Toggle writes to the audio service and Refresh reads it back.
OPENHOUSE_REGISTER_ENUM(AudioChannel, "AudioChannel", {{"Sound", 0}, {"Music", 1}})

OPENHOUSE_REGISTER(MuteToggle, Component) {
    r.Field("channel", &MuteToggle::channel);
    r.Field("icon", &MuteToggle::icon).Required();
    r.Field("onIcon", &MuteToggle::onIcon);
    r.Field("mutedIcon", &MuteToggle::mutedIcon);
    r.Field("mutedMark", &MuteToggle::mutedMark);
    r.Operation("Toggle", &MuteToggle::Toggle);
}

void MuteToggle::Toggle() {
    Audio::SetMuted(channel, !Audio::Muted(channel));
    Refresh();
}

void MuteToggle::Refresh() {
    const bool muted = Audio::Muted(channel);
    if (UIImage* image = icon.Get()) image->icon = muted ? mutedIcon : onIcon;
    // Refresh runs every frame, so the mark is switched only when its state differs.
    if (GameObject* mark = mutedMark.Get())
        if (mark->activeSelf() != muted) mark->SetActive(muted);
}

}  // namespace openhouse
