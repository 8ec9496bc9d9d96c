// Builds saved layer data byte by byte, straight from the documented layout, so
// that the reader is checked against streams the product writer did not make.
#pragma once

#include <snappy.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace storagetest {

// The fields follow the order in which StreamBuilder::layer writes them. `children` decides
// whether the layer is written as a leaf or as a group.
struct LayerSpec {
    std::string name = "layer";
    int32_t enabled = 1;
    double opacity = 1.0;
    std::vector<double> mask;
    std::vector<double> dq;
    int32_t rows = 0; // written for leaf layers; groups write 0
    std::vector<std::pair<int32_t, std::vector<double>>> columns;
    // These three bytes are written only from version 11 on.
    std::array<uint8_t, 3> effects{0, 0, 0}; // mirrorWeights, mirrorMask, mirrorDq
    std::vector<LayerSpec> children;
};

struct StackSpec {
    int32_t vertexCount = 0;
    std::vector<LayerSpec> layers;
    std::vector<std::pair<int32_t, int32_t>> mirrorInfluenceMap;
    int32_t influenceLimit = 0;
    double pruneThreshold = 0.0;
    double mirrorWidth = 0.1;
    std::string axis = "x";
    std::string transferMode = "closestPoint";
    std::vector<std::pair<int32_t, int32_t>> influencesMapping;
};

// Every value is appended as raw little-endian bytes, with no alignment and no separators.
class StreamBuilder {
public:
    std::vector<char> bytes;

    StreamBuilder& i32(int32_t v) {
        // Going through uint32_t writes the two's-complement bytes low first, so 1 becomes 01 00
        // 00 00 and −1 becomes FF FF FF FF.
        uint32_t u = static_cast<uint32_t>(v);
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
        return *this;
    }
    StreamBuilder& f64(double d) {
        uint64_t u;
        // The double's bit pattern is copied whole and then written low byte first, the same way
        // as i32.
        std::memcpy(&u, &d, 8);
        for (int i = 0; i < 8; ++i)
            bytes.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
        return *this;
    }
    StreamBuilder& u8(uint8_t v) {
        bytes.push_back(static_cast<char>(v));
        return *this;
    }
    StreamBuilder& str(const std::string& s) {
        // Strings carry an int32 length prefix and no terminator, so "x" takes 5 bytes.
        i32(static_cast<int32_t>(s.size()));
        bytes.insert(bytes.end(), s.begin(), s.end());
        return *this;
    }
    StreamBuilder& doubles(const std::vector<double>& values) {
        // Arrays carry an int32 count, so an empty mask is written as the single int32 0.
        i32(static_cast<int32_t>(values.size()));
        for (double d : values)
            f64(d);
        return *this;
    }

    void layer(int version, const LayerSpec& spec) {
        str(spec.name).i32(spec.enabled).f64(spec.opacity).doubles(spec.mask).doubles(spec.dq);
        if (spec.children.empty()) {
            // Each column is its influence followed by its doubles with no count of its own. The
            // reader has to take the length from `rows`, so each values vector should hold `rows`
            // entries.
            i32(spec.rows).i32(static_cast<int32_t>(spec.columns.size()));
            for (const auto& [influence, values] : spec.columns) {
                i32(influence);
                for (double d : values)
                    f64(d);
            }
        } else {
            // A group always writes 0 rows and 0 columns, whatever its spec holds.
            i32(0).i32(0);
        }
        if (version >= 11)
            for (uint8_t e : spec.effects)
                u8(e);
        // Children follow their parent's own fields depth-first, each with its own child count.
        i32(static_cast<int32_t>(spec.children.size()));
        for (const LayerSpec& child : spec.children)
            layer(version, child);
    }

    void stack(int version, const StackSpec& spec) {
        i32(spec.vertexCount).i32(static_cast<int32_t>(spec.layers.size()));
        for (const LayerSpec& l : spec.layers)
            layer(version, l);
        i32(static_cast<int32_t>(spec.mirrorInfluenceMap.size()));
        for (const auto& [a, b] : spec.mirrorInfluenceMap)
            i32(a).i32(b);
        i32(spec.influenceLimit).f64(spec.pruneThreshold);
        // Version 12 adds mirror width, axis, transfer mode and the influence mapping after the
        // prune threshold.
        if (version >= 12) {
            f64(spec.mirrorWidth).str(spec.axis).str(spec.transferMode);
            i32(static_cast<int32_t>(spec.influencesMapping.size()));
            for (const auto& [a, b] : spec.influencesMapping)
                i32(a).i32(b);
        }
    }
};

// The raw stream of a stack in the layout of `version`.
inline std::vector<char> rawStream(int version, const StackSpec& spec) {
    StreamBuilder b;
    b.stack(version, spec);
    return b.bytes;
}

// The payload as stored for `version`: compressed from 14 on.
inline std::vector<char> payload(int version, const StackSpec& spec) {
    std::vector<char> raw = rawStream(version, spec);
    // Versions before 14 return the raw stream unchanged, and from 14 on the whole stream is
    // snappy-compressed.
    if (version < 14)
        return raw;
    std::string out;
    snappy::Compress(raw.data(), raw.size(), &out);
    return std::vector<char>(out.begin(), out.end());
}

// Three vertices; a leaf, a group (stored enabled = 2) with two children.
inline StackSpec sampleStack() {
    StackSpec s;
    s.vertexCount = 3;

    LayerSpec base;
    base.name = "Base";
    base.opacity = 0.75;
    base.mask = {1.0, 0.25, 0.0};
    base.rows = 3;
    // The columns are deliberately not in influence order, with 4 coming before 0.
    base.columns = {{4, {1.0, 0.5, 0.0}}, {0, {0.0, 0.5, 1.0}}};
    base.effects = {1, 0, 1};

    LayerSpec childA;
    childA.name = "Child A";
    childA.dq = {0.5, 0.125, 1.0};
    childA.rows = 3;
    childA.columns = {{7, {0.25, 0.375, 0.5}}};
    childA.effects = {0, 1, 0};

    LayerSpec childB;
    childB.name = "Child B";
    childB.enabled = 0;
    childB.opacity = 0.5;
    childB.rows = 3; // a leaf without columns still states its rows

    LayerSpec group;
    group.name = "Group";
    // A group is stored with enabled = 2 rather than 1.
    group.enabled = 2;
    group.children = {childA, childB};

    s.layers = {base, group};
    s.mirrorInfluenceMap = {{1, 2}, {3, 4}};
    s.influenceLimit = 4;
    s.pruneThreshold = 0.125;
    s.mirrorWidth = 0.25;
    s.axis = "z";
    s.transferMode = "vertexId";
    s.influencesMapping = {{0, 1}, {2, 3}};
    return s;
}

} // namespace storagetest
