// SPDX-License-Identifier: MIT
#include "content/wonder_catalogue.h"

#include <cmath>
#include <iterator>

#include "content/wonder_texts.h"
#include "core/numerics.h"

namespace velmora {

namespace {

// Captions by catalogue index; names, places and winners come from the one list of sites.
constexpr std::string_view kCaptions[] = {
    "The Eiffel Tower\n\r(1887 - 1889) Paris, France",
    "Neuschwanstein Castle\n\r(1869 -1884) Schwangau, Germany",
    "The Roman Colosseum\n\r(70 - 82 A.D.) Rome, Italy",
    "The Acropolis of Athens\n\r(450 - 330 B.C.) Athens, Greece",
    "The Hagia Sophia\n\r(532 - 537 A.D.) Istanbul, Turkey",
    "The Pyramids of Giza\n\r(2600 - 2500 B.C), Egypt",
    "Petra (9 B.C. - 40 A.D.)\n\rJordan",
    "The Kremlin and Red Square\n\r(1156 - 1850) Moscow, Russia",
    "The Taj Mahal\n\r(1630 A.D.) Agra, India",
    "Angkor (12th century)\n\rCambodia",
    "The Great Wall of China\n\r(220 B.C and 1368 - 1644 A.D.) China",
    "Kiyomizu Temple\n\r(749 - 1855) Kyoto, Japan",
    "Sydney Opera House (1954 - 1973)\n\rSydney, Australia",
    "Statues of Easter Island\n\r(10th - 16th Century) Easter Island, Chile",
    "The Pyramid at Chichen Itza\n\r(before 800 A.D.) Yucatan Peninsula, Mexico",
    "The Statue of Liberty (1886)\n\rNew York City, USA",
    "Machu Picchu\n\r(1460-1470), Peru",
    "Christ Redeemer (1931)\n\rRio de Janeiro, Brazil",
    "Alhambra (12th century)\n\rGranada, Spain",
    "Timbuktu (12th century)\n\rMali",
    "Stonehenge (3000 B.C. - 1600 B.C.)\n\rAmesbury, United Kingdom",
};
// Only the count is checked, not the order: a new site needs its caption at the same index as its
// row in kSiteList and its text in kWonderDescriptions.
static_assert(std::size(kCaptions) == kSiteCount, "one caption per site");

constexpr int countOfficial() {
    int n = 0;
    for (const SiteListEntry& r : kSiteList) n += r.official ? 1 : 0;
    return n;
}
static_assert(countOfficial() == 7, "seven official winners");

// Catalogue order is presentation order and the picture/icon index; sorted by meridian.
constexpr bool longitudesSorted() {
    for (int i = 1; i < kSiteCount; ++i) {
        // Western longitudes count on past 180, so -90 compares as 270. The strict comparison
        // below also refuses two sites on the same longitude.
        double a = kSiteList[i - 1].longitude < 0 ? kSiteList[i - 1].longitude + 360 : kSiteList[i - 1].longitude;
        double b = kSiteList[i].longitude < 0 ? kSiteList[i].longitude + 360 : kSiteList[i].longitude;
        if (!(a < b)) return false;
    }
    // The bound is 19.5 rather than 20 because meridianOf rounds: 19.6 would already become 20.
    return kSiteList[0].longitude >= 0 && kSiteList[0].longitude < 19.5;
}
static_assert(longitudesSorted(), "the arrival test needs ascending meridians, the first below 20");

}  // namespace

// Joins the three parallel lists by index into one table, built on the first call and shared by
// reference after that. The initialiser in the loop follows the field order of TWonderPre, so
// reordering those fields means reordering it too.
const std::array<TWonderPre, kSiteCount>& wonderTable() {
    static const std::array<TWonderPre, kSiteCount> table = [] {
        std::array<TWonderPre, kSiteCount> t{};
        for (int i = 0; i < kSiteCount; ++i)
            t[i] = {kSiteList[i].name, kCaptions[i], kWonderDescriptions[i], kSiteList[i].latitude,
                    kSiteList[i].longitude, kSiteList[i].official};
        return t;
    }();
    return table;
}

std::int32_t meridianOf(double longitude) {
    auto r = roundHalfEven(static_cast<double>(toSingle(longitude)));
    // Adding 360 first keeps the remainder from going negative: -43.2 rounds to -43 and gives 317.
    // An input of 359.7 rounds to 360 and wraps to 0.
    return static_cast<std::int32_t>((r + 360) % 360);
}

// Latitude 0, longitude 0 lies on +Z, longitude 90 on +X and the north pole on +Y, the same sense
// of turn as Mat4::rotationY. The work is done in long double and narrowed once at the end.
Vec3 markerPosition(double latitude, double longitude) {
    const long double pi = 3.141592653589793238462643383279502884L;
    long double phi = latitude * pi / 180, lambda = longitude * pi / 180;
    return {static_cast<float>(0.5L * std::cos(phi) * std::sin(lambda)), static_cast<float>(0.5L * std::sin(phi)),
            static_cast<float>(0.5L * std::cos(phi) * std::cos(lambda))};
}

void buildCatalogue(MainForm& form) {
    const auto& rows = wonderTable();
    ShowState& st = form.state;
    // Starts from fresh entries, so a repeated call also resets the fields that the loop below
    // does not set.
    st.Zuruzod.assign(kSiteCount, TWonder{});
    st.WonderCount = kSiteCount;
    form.scene.markerSphereVisible = false;
    form.scene.markers.clear();
    for (int i = 0; i < kSiteCount; ++i) {
        const TWonderPre& row = rows[i];
        TWonder& w = st.Zuruzod[i];
        form.scene.markers.push_back({markerPosition(row.Latitude, row.Longitude), false});
        // Proxy is the marker's index in scene.markers. It equals i because the list was cleared
        // above, so markers must not be reordered or removed afterwards.
        w.Proxy = static_cast<int>(form.scene.markers.size()) - 1;
        w.Name = row.Name;
        w.Caption = row.Caption;
        w.Description = row.Description;
        w.Official = row.Official;
        w.Meridian = meridianOf(row.Longitude);
    }
}

}  // namespace velmora
