// SPDX-License-Identifier: MIT
#include "scene/stars.h"

#include <cmath>
#include <cstdint>

#include "core/numerics.h"

namespace velmora {

namespace {

// Turns catalogue records and random draws into stars, and derives their colour, point size and
// direction. Catalogue stars are checked as a whole, then coloured by starColorFromByte, dimmed by
// magnitude and clamped by channel; random stars take the caller's colour as it is. Angles stay in
// degrees until starDirection converts them.
Color lerp(Color a, Color b, double t) {
    return {static_cast<float>(a.r + (b.r - a.r) * t), static_cast<float>(a.g + (b.g - a.g) * t),
            static_cast<float>(a.b + (b.b - a.b) * t), 1};
}

std::uint8_t channel(double v) {
    long r = std::lround(v);
    return static_cast<std::uint8_t>(r < 0 ? 0 : (r > 255 ? 255 : r));
}

}  // namespace

// Neighbouring ranges meet at the same colour, so there are no jumps. Byte 40 lies halfway from
// blue to white and gives 0.85, 0.9, 1.
Color starColorFromByte(int k) {
    const Color blue{0.7f, 0.8f, 1.0f, 1}, white{1, 1, 1, 1}, pale{1, 1, 0.7f, 1}, orange{1, 0.8f, 0.7f, 1};
    if (k < 15) return blue;
    if (k < 65) return lerp(blue, white, (k - 15) / 50.0);
    if (k < 110) return lerp(white, pale, (k - 65) / 45.0);
    if (k < 185) return lerp(pale, orange, (k - 110) / 75.0);
    return orange;
}

std::size_t appendCatalogueStars(std::span<const std::byte> bytes, std::vector<Star>& stars) {
    const std::size_t count = bytes.size() / 6;
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    auto rightAscension = [&](std::size_t i) {
        return static_cast<std::uint16_t>(data[i * 6] | (data[i * 6 + 1] << 8));
    };
    auto declination = [&](std::size_t i) {
        // Joining the bytes as unsigned first and then converting keeps the sign: D8 DC reads as
        // 56536 and becomes -9000.
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(data[i * 6 + 2] | (data[i * 6 + 3] << 8)));
    };
    // The format has no header to check, but its angles have fixed ranges: bytes that break
    // them are not a catalogue (or one shifted by a lost byte), and none of it is loaded.
    for (std::size_t i = 0; i < count; ++i)
        if (rightAscension(i) > 35999 || declination(i) < -9000 || declination(i) > 9000) return 0;
    stars.reserve(stars.size() + count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* p = data + i * 6;
        std::uint16_t ra = rightAscension(i);
        std::int16_t dec = declination(i);
        int colourByte = p[4], magByte = p[5];
        Star s;
        s.rightAscension = static_cast<float>(ra * 0.01);
        s.declination = static_cast<float>(dec * 0.01);
        s.magnitude = static_cast<float>(magByte * 0.1);
        Color c = starColorFromByte(colourByte);
        // Up to magnitude 3.5 a star keeps full brightness. Beyond it each magnitude divides by
        // 1.2: byte 60 gives 1.2^-3, about 0.58, so a full channel becomes 148.
        double a = magByte <= 35 ? 1.0 : std::pow(1.2, 3.0 - magByte / 10.0);
        s.r = channel(255.0 * a * c.r);
        s.g = channel(255.0 * a * c.g);
        s.b = channel(255.0 * a * c.b);
        stars.push_back(s);
    }
    return count;
}

void appendRandomStars(std::vector<Star>& stars, int count, std::uint8_t r, std::uint8_t g,
                       std::uint8_t b, ProcessRandom& rng) {
    for (int i = 0; i < count; ++i) {
        // Separate statements fix the order of the two draws; swapping them would change the sky a
        // given generator state produces.
        double u = rng.next();
        double v = rng.next();
        Star s;
        // The arcsine spreads stars evenly over the sphere's area, where an even spread of angles
        // would crowd the poles: u = 0.75 gives 30 degrees.
        s.declination = static_cast<float>(radToDeg(std::asin(2 * u - 1)));
        s.rightAscension = static_cast<float>(360 * v - 180);
        s.magnitude = 3.0f;
        s.r = r;
        s.g = g;
        s.b = b;
        stars.push_back(s);
    }
}

float starPointSize(float magnitude) {
    // Magnitude 2 gives 25 and so 2.5 pixels; from magnitude 3 on, random stars included, the
    // width stays at 1.5.
    auto s = roundHalfEven((4.5 - static_cast<double>(magnitude)) * 10);
    return s > 15 ? static_cast<float>(s) / 10.0f : 1.5f;
}

Vec3 starDirection(const Star& star) {
    double a = degToRad(star.rightAscension), d = degToRad(star.declination);
    return {std::cos(d) * std::cos(a), std::cos(d) * std::sin(a), std::sin(d)};
}

}  // namespace velmora
