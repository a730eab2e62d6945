// SPDX-License-Identifier: MIT
#include "content/earth_turn.h"

namespace velmora {

float earthTurnAngle(const UtcTime& t) {
    // Noon UTC puts the sun over longitude 0 (within the equation of time's few degrees).
    double hours = t.hour + t.minute / 60.0 + t.second / 3600.0 - 12.0;
    return static_cast<float>(hours * 360.0 / 24.0);
}

void UpdateEarthTurn(MainForm& form, const UtcTime& t) { setTurnAngle(form.scene, earthTurnAngle(t)); }

}  // namespace velmora
