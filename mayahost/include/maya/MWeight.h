#ifndef MAYAHOST_MWEIGHT_H
#define MAYAHOST_MWEIGHT_H

// Weight of a component element: influence (soft selection strength) and seam.
class MWeight {
public:
    MWeight() = default;
    MWeight(float influence, float seam = 0.0f) : i_(influence), s_(seam) {}
    MWeight(const MWeight&) = default;
    MWeight& operator=(const MWeight&) = default;
    float influence() const { return i_; }
    float seam() const { return s_; }
    void setInfluence(float influence) { i_ = influence; }
    void setSeam(float seam) { s_ = seam; }

private:
    float i_ = 1.0f;
    float s_ = 0.0f;
};

#endif
