// The start-up of the outside services: the analytics client and the social network, once
// per process, with the app's activation reported to the social network.
//
//   { "type": "SDKIntegration",      // on an object the boot makes once per process
//     "fields": { "analyticsUrl": "https://stats.example.org", "analyticsKey": "..." } }
//
// analyticsUrl is where a shipped build uploads its play statistics (empty: nowhere; the
// command line's --analytics-url wins over it) and analyticsKey the build key the collector
// may ask for: the build's own settings, not something built into the code.
// The first one registers as Instance and is kept across scene loads; any later one removes
// its own object at creation, silently, so nothing is initialised or reported twice. A social
// initialisation that fails is logged ("Failed to Initialize the Facebook SDK") and the game
// goes on without it.
#pragma once

#include <string>

#include "platform/core/object.h"

namespace openhouse {

class SDKIntegration final : public Component {
    OPENHOUSE_TYPE(SDKIntegration)
public:
    std::string analyticsUrl;
    std::string analyticsKey;

    static SDKIntegration* Instance();
    void Awake() override;
    static void ResetClassState();  // tests that boot several times

private:
    void InitCallback();
};

}  // namespace openhouse
