// The pause card's switch for sharing play statistics.
#include "presentation/share_statistics_switch.h"

#include "platform/core/type_builder.h"
#include "platform/services/analytics_upload.h"

namespace openhouse {

OPENHOUSE_REGISTER(ShareStatisticsSwitch, Component) {
    r.Field("track", &ShareStatisticsSwitch::track).Required();
    r.Field("onColor", &ShareStatisticsSwitch::onColor);
    r.Field("offColor", &ShareStatisticsSwitch::offColor);
    r.Field("knobOn", &ShareStatisticsSwitch::knobOn).Required();
    r.Field("knobOff", &ShareStatisticsSwitch::knobOff).Required();
    r.Operation("Toggle", &ShareStatisticsSwitch::Toggle);
}

// Keeps no copy of the setting: it flips the stored one, then Refresh reads it back, so the switch
// shows what was really kept.
void ShareStatisticsSwitch::Toggle() {
    AnalyticsUpload::SetSharing(!AnalyticsUpload::Sharing());
    Refresh();
}

void ShareStatisticsSwitch::Refresh() {
    const bool on = AnalyticsUpload::Sharing();
    if (UIImage* image = track.Get()) image->color = on ? onColor : offColor;
    // Runs every frame, so SetActive is called only on a change. The second knob is the inverse:
    // with sharing on, an active knobOff equals `on` and is switched off.
    if (GameObject* k = knobOn.Get())
        if (k->activeSelf() != on) k->SetActive(on);
    if (GameObject* k = knobOff.Get())
        if (k->activeSelf() == on) k->SetActive(!on);
}

}  // namespace openhouse
