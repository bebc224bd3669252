// The player's presence, as the window loop reports it.
#include "platform/services/app_focus.h"

#include "platform/core/service.h"

namespace openhouse {
namespace {
// Turns reports of the player's presence into a flag and a running count, both written only by
// SetAway.
struct Presence final : ServiceState<Presence> {
    static constexpr const char* kName = "AppFocus";
    bool away = false;
    uint32_t departures = 0;
};
}  // namespace

std::unique_ptr<Service> AppFocus::MakeService() {
    return std::make_unique<Presence>();
}

bool AppFocus::Away() {
    return Presence::Current().away;
}

uint32_t AppFocus::Departures() {
    return Presence::Current().departures;
}

void AppFocus::SetAway(bool away) {
    Presence& p = Presence::Current();
    // Compared before the flag is overwritten, so repeated reports of one absence count once:
    // true, true, false, true adds 2.
    if (away && !p.away) ++p.departures;
    p.away = away;
}

}  // namespace openhouse
