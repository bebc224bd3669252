// The player's presence, as the window loop reports it.
#include "platform/services/app_focus.h"

namespace openhouse {
namespace {
bool g_away = false;
uint32_t g_departures = 0;
}  // namespace

bool AppFocus::Away() {
    return g_away;
}

uint32_t AppFocus::Departures() {
    return g_departures;
}

void AppFocus::SetAway(bool away) {
    if (away && !g_away) ++g_departures;
    g_away = away;
}

void AppFocus::Reset() {
    g_away = false;
    g_departures = 0;
}

}  // namespace openhouse
