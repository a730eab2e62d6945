// SPDX-License-Identifier: MIT
#include "content/wonder_catalogue.h"

#include <cmath>
#include <iterator>

#include "content/wonder_texts.h"
#include "core/numerics.h"

namespace velmora {

namespace {

struct Row {
    std::string_view name, caption;
    double lat, lon;
    bool official;
};

// Catalogue order is presentation order and the picture/icon index; sorted by meridian.
constexpr Row kRows[] = {
    {"Eiffel Tower", "The Eiffel Tower\n\r(1887 - 1889) Paris, France", 48.86, 2.34, false},
    {"Neuschwanstein Castle", "Neuschwanstein Castle\n\r(1869 -1884) Schwangau, Germany", 47.58, 10.73, false},
    {"Colosseum", "The Roman Colosseum\n\r(70 - 82 A.D.) Rome, Italy", 41.89, 12.50, true},
    {"Acropolis", "The Acropolis of Athens\n\r(450 - 330 B.C.) Athens, Greece", 37.98, 23.73, false},
    {"Hagia Sophia", "The Hagia Sophia\n\r(532 - 537 A.D.) Istanbul, Turkey", 41.10, 29.00, false},
    {"Pyramids of Giza", "The Pyramids of Giza\n\r(2600 - 2500 B.C), Egypt", 29.96, 31.13, false},
    {"Petra", "Petra (9 B.C. - 40 A.D.)\n\rJordan", 30.33, 35.43, true},
    {"Kremlin", "The Kremlin and Red Square\n\r(1156 - 1850) Moscow, Russia", 55.75, 37.62, false},
    {"Taj Mahal", "The Taj Mahal\n\r(1630 A.D.) Agra, India", 27.17, 78.03, true},
    {"Angkor", "Angkor (12th century)\n\rCambodia", 13.37, 103.86, false},
    {"Great Wall", "The Great Wall of China\n\r(220 B.C and 1368 - 1644 A.D.) China", 30.58, 114.27, true},
    {"Kiyomizu Temple", "Kiyomizu Temple\n\r(749 - 1855) Kyoto, Japan", 35.01, 135.75, false},
    {"Sydney Opera House", "Sydney Opera House (1954 - 1973)\n\rSydney, Australia", -33.87, 151.21, false},
    {"Statues of Easter Island", "Statues of Easter Island\n\r(10th - 16th Century) Easter Island, Chile", -27.13, -109.42, false},
    {"Pyramid at Chichen Itza", "The Pyramid at Chichen Itza\n\r(before 800 A.D.) Yucatan Peninsula, Mexico", 20.50, -88.50, true},
    {"Statue of Liberty", "The Statue of Liberty (1886)\n\rNew York City, USA", 40.67, -73.94, false},
    {"Machu Picchu", "Machu Picchu\n\r(1460-1470), Peru", -13.15, -72.53, true},
    {"Christ Redeemer", "Christ Redeemer (1931)\n\rRio de Janeiro, Brazil", -22.91, -43.20, true},
    {"Alhambra", "Alhambra (12th century)\n\rGranada, Spain", 37.17, -3.59, false},
    {"Timbuktu", "Timbuktu (12th century)\n\rMali", 16.77, -3.00, false},
    {"Stonehenge", "Stonehenge (3000 B.C. - 1600 B.C.)\n\rAmesbury, United Kingdom", 51.17, -1.78, false},
};
static_assert(std::size(kRows) == kSiteCount, "one row per site");

constexpr int countOfficial() {
    int n = 0;
    for (const Row& r : kRows) n += r.official ? 1 : 0;
    return n;
}
static_assert(countOfficial() == 7, "seven official winners");

constexpr bool longitudesSorted() {
    for (int i = 1; i < kSiteCount; ++i) {
        double a = kRows[i - 1].lon < 0 ? kRows[i - 1].lon + 360 : kRows[i - 1].lon;
        double b = kRows[i].lon < 0 ? kRows[i].lon + 360 : kRows[i].lon;
        if (!(a < b)) return false;
    }
    return kRows[0].lon >= 0 && kRows[0].lon < 19.5;
}
static_assert(longitudesSorted(), "the arrival test needs ascending meridians, the first below 20");

}  // namespace

const std::array<TWonderPre, kSiteCount>& wonderTable() {
    static const std::array<TWonderPre, kSiteCount> table = [] {
        std::array<TWonderPre, kSiteCount> t{};
        for (int i = 0; i < kSiteCount; ++i)
            t[i] = {kRows[i].name, kRows[i].caption, kWonderDescriptions[i], kRows[i].lat, kRows[i].lon,
                    kRows[i].official};
        return t;
    }();
    return table;
}

std::int32_t meridianOf(double longitude) {
    auto r = roundHalfEven(static_cast<double>(toSingle(longitude)));
    return static_cast<std::int32_t>((r + 360) % 360);
}

Vec3 markerPosition(double latitude, double longitude) {
    const long double pi = 3.141592653589793238462643383279502884L;
    long double phi = latitude * pi / 180, lambda = longitude * pi / 180;
    return {static_cast<float>(0.5L * std::cos(phi) * std::sin(lambda)), static_cast<float>(0.5L * std::sin(phi)),
            static_cast<float>(0.5L * std::cos(phi) * std::cos(lambda))};
}

void buildCatalogue(MainForm& form) {
    const auto& rows = wonderTable();
    ShowState& st = form.state;
    st.Zuruzod.assign(kSiteCount, TWonder{});
    st.WonderCount = kSiteCount;
    form.scene.markerSphereVisible = false;
    form.scene.markers.clear();
    for (int i = 0; i < kSiteCount; ++i) {
        const TWonderPre& row = rows[i];
        TWonder& w = st.Zuruzod[i];
        form.scene.markers.push_back({markerPosition(row.Latitude, row.Longitude), false});
        w.Proxy = static_cast<int>(form.scene.markers.size()) - 1;
        w.Name = row.Name;
        w.Caption = row.Caption;
        w.Description = row.Description;
        w.Official = row.Official;
        w.Meridian = meridianOf(row.Longitude);
    }
}

}  // namespace velmora
