// Takes the roof off a house while its rooms are shown: sits on the interior object and
// hides the covering objects (roof, upper floor) whenever the interior is enabled.
//
//   { "type": "InteriorCutaway", "fields": { "covers": [ { "object": "cover" } ] } }
//   house->ShowInterior();   // interior on: covers off;  HideInterior(): covers back
//
// A scene component owning nothing; covers that are gone are skipped.
#pragma once

#include <vector>

#include "platform/core/object.h"

namespace openhouse {

class InteriorCutaway final : public Component {
    OPENHOUSE_TYPE(InteriorCutaway)
public:
    std::vector<Handle<GameObject>> covers;

    void OnEnable() override { SetCoversShown(false); }
    void OnDisable() override { SetCoversShown(true); }

private:
    void SetCoversShown(bool shown);
};

}  // namespace openhouse
