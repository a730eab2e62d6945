// SPDX-License-Identifier: MIT
#pragma once

#include "show/show_state.h"

namespace velmora {

struct UtcTime {
    int hour = 0, minute = 0, second = 0;
};

// Turn of the globe in degrees for a UTC time of day, single precision: the subsolar
// longitude is 15 degrees west per hour from 0 at 12:00 UTC.
float earthTurnAngle(const UtcTime& t);

// Sets the globe's TurnAngle (normalised into -180..180) from the time.
void UpdateEarthTurn(MainForm& form, const UtcTime& t);

}  // namespace velmora
