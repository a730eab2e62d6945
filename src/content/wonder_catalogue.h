// SPDX-License-Identifier: MIT
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

#include "core/math3d.h"
#include "scene/site_materials.h"
#include "show/show_cycle.h"
#include "show/show_state.h"

namespace velmora {

// One row of the built-in table (lives only while the catalogue is built).
struct TWonderPre {
    std::string_view Name;
    std::string_view Caption;
    std::string_view Description;
    double Latitude;
    double Longitude;
    bool Official;
};

const std::array<TWonderPre, kSiteCount>& wonderTable();

// Longitude in whole degrees 0..359: single precision, round half to even, then wrapped.
std::int32_t meridianOf(double longitude);

// Marker position in the globe's frame (radius 0.5), single-precision coordinates.
Vec3 markerPosition(double latitude, double longitude);


// Builds Zuruzod, WonderCount, the hidden marker sphere and one hidden marker per site.
void buildCatalogue(MainForm& form);

}  // namespace velmora
