// SPDX-License-Identifier: MIT
#include "core/math3d.h"

#include "core/numerics.h"

namespace velmora {

// Multiplies, applies and builds 4x4 matrices for column vectors, so in a product the right-hand
// matrix acts first. The translation, rotation, view and orthographic builders write only some
// entries and rely on a default Mat4 being the identity.
Mat4 Mat4::operator*(const Mat4& o) const {
    Mat4 r;
    for (int c = 0; c < 4; ++c)
        for (int rr = 0; rr < 4; ++rr) {
            double s = 0;
            for (int k = 0; k < 4; ++k) s += at(rr, k) * o.at(k, c);
            r.at(rr, c) = s;
        }
    return r;
}

// The result is homogeneous: x, y and z are not divided by w here.
std::array<double, 4> Mat4::apply(double x, double y, double z, double w) const {
    std::array<double, 4> r{};
    for (int rr = 0; rr < 4; ++rr) r[rr] = at(rr, 0) * x + at(rr, 1) * y + at(rr, 2) * z + at(rr, 3) * w;
    return r;
}

std::array<float, 16> Mat4::toFloat() const {
    std::array<float, 16> f{};
    for (int i = 0; i < 16; ++i) f[i] = static_cast<float>(m[i]);
    return f;
}

Mat4 Mat4::translation(const Vec3& t) {
    Mat4 r;
    r.at(0, 3) = t.x;
    r.at(1, 3) = t.y;
    r.at(2, 3) = t.z;
    return r;
}

// A positive angle carries +Z towards +X, the sense in which longitude grows on the globe.
Mat4 Mat4::rotationY(double degrees) {
    double a = degToRad(degrees), c = std::cos(a), s = std::sin(a);
    Mat4 r;
    r.at(0, 0) = c;
    r.at(0, 2) = s;
    r.at(2, 0) = -s;
    r.at(2, 2) = c;
    return r;
}

Mat4 Mat4::lookAt(const Vec3& eye, const Vec3& target, const Vec3& up) {
    // Needs eye and target apart and up not parallel to the line between them, or there is no
    // direction to normalise.
    Vec3 f = (target - eye).normalized();
    Vec3 s = f.cross(up).normalized();
    Vec3 u = s.cross(f);
    Mat4 r;
    const Vec3 rows[3] = {s, u, f * -1.0};
    for (int i = 0; i < 3; ++i) {
        r.at(i, 0) = rows[i].x;
        r.at(i, 1) = rows[i].y;
        r.at(i, 2) = rows[i].z;
    }
    // These terms bring the eye to the origin; a target 5 units ahead lands at z = -5.
    r.at(0, 3) = -s.dot(eye);
    r.at(1, 3) = -u.dot(eye);
    r.at(2, 3) = f.dot(eye);
    return r;
}

Mat4 Mat4::frustum(double l, double r, double b, double t, double n, double f) {
    Mat4 m;
    // Clears the diagonal too, since the last row must yield w = -z. With n = 1 and f = 3, z = -1
    // ends at depth -1 and z = -3 at +1 after the division.
    m.m.fill(0);
    m.at(0, 0) = 2 * n / (r - l);
    m.at(1, 1) = 2 * n / (t - b);
    m.at(0, 2) = (r + l) / (r - l);
    m.at(1, 2) = (t + b) / (t - b);
    m.at(2, 2) = -(f + n) / (f - n);
    m.at(2, 3) = -2 * f * n / (f - n);
    m.at(3, 2) = -1;
    return m;
}

// Passing b = 600 and t = 0 puts y = 0 at the top edge.
Mat4 Mat4::ortho(double l, double r, double b, double t, double n, double f) {
    Mat4 m;
    m.at(0, 0) = 2 / (r - l);
    m.at(1, 1) = 2 / (t - b);
    m.at(2, 2) = -2 / (f - n);
    m.at(0, 3) = -(r + l) / (r - l);
    m.at(1, 3) = -(t + b) / (t - b);
    m.at(2, 3) = -(f + n) / (f - n);
    return m;
}

}  // namespace velmora
