// SPDX-License-Identifier: MIT
#pragma once
#include <array>
#include <cmath>

namespace velmora {

// Supplies the plain value types for 3D math: double-precision vectors and matrices, and a float
// color. Vector operators return new values and leave their operands alone. Defaults carry
// meaning, since a fresh Color is opaque white and a fresh Mat4 is the identity.
struct Vec2 {
    double x = 0, y = 0;
};

struct Vec3 {
    double x = 0, y = 0, z = 0;
    Vec3 operator+(const Vec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vec3 operator-(const Vec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vec3 operator*(double s) const { return {x * s, y * s, z * s}; }
    double dot(const Vec3& o) const { return x * o.x + y * o.y + z * o.z; }
    Vec3 cross(const Vec3& o) const { return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x}; }
    double length() const { return std::sqrt(dot(*this)); }
    // A zero vector, whose length fails the test, comes back unchanged instead of causing a
    // division by zero.
    Vec3 normalized() const {
        double l = length();
        return l > 0 ? *this * (1.0 / l) : *this;
    }
};

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
};

// Column-major 4x4 matrix, laid out as OpenGL expects.
struct Mat4 {
    std::array<double, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // The column picks a run of four, so at(0, 3) is m[12]; indices outside 0 to 3 are not
    // checked.
    double& at(int row, int col) { return m[col * 4 + row]; }
    double at(int row, int col) const { return m[col * 4 + row]; }
    Mat4 operator*(const Mat4& o) const;
    std::array<double, 4> apply(double x, double y, double z, double w) const;
    std::array<float, 16> toFloat() const;

    static Mat4 identity() { return {}; }
    static Mat4 translation(const Vec3& t);
    static Mat4 rotationY(double degrees);
    static Mat4 lookAt(const Vec3& eye, const Vec3& target, const Vec3& up);
    static Mat4 frustum(double l, double r, double b, double t, double n, double f);
    static Mat4 ortho(double l, double r, double b, double t, double n, double f);
};

}  // namespace velmora
