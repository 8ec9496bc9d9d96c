/*
 * Holds an RGBA colour as four public floats and does component-wise arithmetic on all four, alpha
 * included; a default colour is opaque black (0, 0, 0, 1).
 */
#ifndef MAYAHOST_MCOLOR_H
#define MAYAHOST_MCOLOR_H
#include <iosfwd>

// RGBA colour with float components.
class MColor {
public:
    enum MColorType { kRGB, kHSV, kCMY, kCMYK };

    MColor() = default;
    MColor(float rr, float gg, float bb = 0.0f, float aa = 1.0f) : r(rr), g(gg), b(bb), a(aa) {}
    // Alpha keeps its default of 1, so d needs only three entries.
    MColor(const float d[3]) : r(d[0]), g(d[1]), b(d[2]) {}
    MColor(const MColor&) = default;
    MColor& operator=(const MColor&) = default;

    // Indexes r, g, b and a as 0 to 3 through the address of r, which relies on the four members
    // being laid out in that order; index must stay in 0 to 3.
    float operator[](unsigned int i) const { return (&r)[i]; }
    float& operator[](unsigned int i) { return (&r)[i]; }
    // Alpha takes part too: adding two opaque colours gives alpha 2.
    MColor operator+(const MColor& o) const { return MColor(r + o.r, g + o.g, b + o.b, a + o.a); }
    MColor operator-(const MColor& o) const { return MColor(r - o.r, g - o.g, b - o.b, a - o.a); }
    MColor operator*(float s) const { return MColor(r * s, g * s, b * s, a * s); }
    MColor& operator+=(const MColor& o) {
        r += o.r;
        g += o.g;
        b += o.b;
        a += o.a;
        return *this;
    }
    MColor& operator*=(float s) {
        r *= s;
        g *= s;
        b *= s;
        a *= s;
        return *this;
    }
    friend MColor operator*(float s, const MColor& c) { return c * s; }
    bool operator==(const MColor& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    bool operator!=(const MColor& o) const { return !(*this == o); }
    // Writes all four components, so d must hold four floats; the result is always true.
    bool get(float d[4]) const {
        d[0] = r;
        d[1] = g;
        d[2] = b;
        d[3] = a;
        return true;
    }

    friend std::ostream& operator<<(std::ostream& os, const MColor& c);

    float r = 0.0f, g = 0.0f, b = 0.0f, a = 1.0f;
};

#endif
