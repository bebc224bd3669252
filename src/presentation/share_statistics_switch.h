// The "Share play statistics" switch on the pause card: its button turns the upload of the
// play statistics on or off (kept in the settings by the analytics upload), and the switch
// shows the state with its track's colour and which of its two knobs is shown.
//
//   { "type": "ShareStatisticsSwitch", "fields": { "track": { "object": "shareTrack" },
//     "onColor": "#3DBE6E", "offColor": "#C9CBD6", "knobOn": { "object": "shareKnobOn" },
//     "knobOff": { "object": "shareKnobOff" } } }
//   button onClick -> ShareStatisticsSwitch.Toggle
//
// The state is read back every frame, so the settings file and the switch never disagree.
#pragma once

#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/ui/ui.h"

namespace openhouse {

class ShareStatisticsSwitch final : public Component {
    OPENHOUSE_TYPE(ShareStatisticsSwitch)
public:
    Handle<UIImage> track;
    Color onColor{0.24f, 0.75f, 0.43f, 1};
    Color offColor{0.79f, 0.8f, 0.84f, 1};
    Handle<GameObject> knobOn;   // shown while statistics are shared (the knob on the right)
    Handle<GameObject> knobOff;  // shown while they stay on the device

    void Toggle();
    void Start() override { Refresh(); }
    void Update() override { Refresh(); }

private:
    void Refresh();
};

}  // namespace openhouse
