// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

#include "content/sun_position.h"
#include "settings/settings.h"
#include "show/show_state.h"

namespace velmora {

struct UtcTime {
    int hour = 0, minute = 0, second = 0;
    std::int64_t epochSeconds = 0;  // the same moment, for what needs the date
};

// Turn of the globe in degrees for a UTC time of day, single precision: the subsolar
// longitude is 15 degrees west per hour from 0 at 12:00 UTC.
float earthTurnAngle(const UtcTime& t);

// Sets the globe's TurnAngle (normalised into -180..180) from the time.
void UpdateEarthTurn(MainForm& form, const UtcTime& t);

// The globe's turn and the sun for a moment. The designed sky is UpdateEarthTurn with the sun on
// the equator. The real sky turns the globe so that the subsolar longitude faces the sun and
// raises the sun (its light and flare) to the subsolar latitude, with city lights by the sun's
// elevation; the globe's axis stays upright, so the camera's orbit and the tour are unchanged.
void UpdateSky(MainForm& form, SkyMode sky, const UtcTime& t);

// Where the scene's sun stands over the globe: its latitude from the light's height, its
// longitude from the turn.
SunPosition sceneSun(const WorldScene& scene);

}  // namespace velmora
