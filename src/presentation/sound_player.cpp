// Sounds placed by designers: on button presses, in animation events, as a scene's music.
#include "presentation/sound_player.h"

#include "platform/core/log.h"
#include "platform/core/type_builder.h"
#include "platform/services/audio.h"

namespace openhouse {

OPENHOUSE_REGISTER(PlaySoundOnPress, Component) {
    // The default sound too, for the buttons that leave the field out.
    r.Field("sound", &PlaySoundOnPress::sound).SoundId().PlaysSound("button_press");
}

OPENHOUSE_REGISTER(SoundPlayer, Component) {
    r.Operation("PlaySound", &SoundPlayer::PlaySound).SoundArgument();
}

OPENHOUSE_REGISTER(MusicPlayer, Component) {
    r.Field("track", &MusicPlayer::track).SoundId();
    r.Field("volume", &MusicPlayer::volume);
}

namespace {
void CheckSound(const Component& c, const std::string& id, const char* field) {
    if (Audio::Has(id)) return;
    Log::Error(c.Type().name + " on '" + c.gameObject()->name + "': " + field + " '" + id +
               "' is not a sound of data/sounds");
}
}  // namespace

void PlaySoundOnPress::Awake() {
    // Listening for the component's whole life: the press that closes a screen disables its
    // buttons before the code listeners run, and that press still sounds.
    if (UIButton* b = gameObject()->GetComponent<UIButton>()) {
        b->onClick.AddListener(this, &PlaySoundOnPress::OnPressed);
    } else {
        Log::Error("PlaySoundOnPress on '" + gameObject()->name + "' needs a UIButton beside it");
    }
    CheckSound(*this, sound, "sound");
}

void PlaySoundOnPress::OnPressed() {
    if (enabled()) Audio::Play(sound);
}

void SoundPlayer::PlaySound(std::string id) {
    Audio::Play(id);
}

void MusicPlayer::Awake() {
    CheckSound(*this, track, "track");
}

void MusicPlayer::Start() {
    Audio::SetVolume(AudioChannel::Music, volume);
    Audio::PlayMusic(track);
}

}  // namespace openhouse
