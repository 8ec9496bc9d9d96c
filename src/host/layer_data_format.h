// Byte layout of the layer stack saved with a scene: the raw stream, its snappy
// compression, the Base64 chunked text container, and decoding of every readable
// format version. No host header is used here; the data value that Maya sees
// (skin_layer_data.h) is a thin shell around these functions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace velane {

class Layer;
class SkinLayerManager;

namespace layerdata {

// The only version ever written, and the range that can be read.
constexpr int32_t kWrittenVersion = 14;
constexpr int32_t kOldestReadableVersion = 10;
constexpr int32_t kNewestReadableVersion = 14;
// Versions that carry extra fields.
constexpr int32_t kFirstVersionWithEffects = 11;
constexpr int32_t kFirstVersionWithMirrorSettings = 12;
constexpr int32_t kFirstCompressedVersion = 14;

// Where a stored version stands against the readable range.
enum class VersionFit { Readable, TooOld, TooNew };
VersionFit versionFit(int32_t version);

// Bytes of one payload chunk in the text container, before Base64 encoding.
constexpr std::size_t kAsciiChunkBytes = 1024;

// Influence logical indices above this are treated as corrupt data: the layer
// weights keep a lookup table indexed by logical index, so an absurd index would
// try to allocate gigabytes.
constexpr int32_t kMaxInfluenceIndex = (1 << 24) - 1;
// That table has one entry per logical index up to the layer's largest influence.
// The tables of all the layers of one stack together may hold no more entries than
// a single layer at the largest index would: otherwise a few bytes per layer could
// make every layer of a small file ask for the largest table.
constexpr std::size_t kMaxInfluenceTableEntries = static_cast<std::size_t>(kMaxInfluenceIndex) + 1;

using Bytes = std::vector<char>;

// ---------------------------------------------------------------------------
// Little-endian scalars.

inline void storeU32(char* p, uint32_t v) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    std::memcpy(p, &v, 4);
#else
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<char>((v >> (8 * i)) & 0xFFu);
#endif
}

inline uint32_t loadU32(const char* p) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
#else
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= uint32_t(static_cast<unsigned char>(p[i])) << (8 * i);
    return v;
#endif
}

inline void storeDouble(char* p, double d) {
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    std::memcpy(p, &bits, 8);
#else
    for (int i = 0; i < 8; ++i)
        p[i] = static_cast<char>((bits >> (8 * i)) & 0xFFu);
#endif
}

inline double loadDouble(const char* p) {
    uint64_t bits;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    std::memcpy(&bits, p, 8);
#else
    bits = 0;
    for (int i = 0; i < 8; ++i)
        bits |= uint64_t(static_cast<unsigned char>(p[i])) << (8 * i);
#endif
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}

// Runs of doubles between memory and the little-endian byte layout.
inline void storeDoubles(char* p, const double* values, std::size_t n) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    std::memcpy(p, values, 8 * n);
#else
    for (std::size_t i = 0; i < n; ++i)
        storeDouble(p + 8 * i, values[i]);
#endif
}

inline void loadDoubles(double* values, const char* p, std::size_t n) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    std::memcpy(values, p, 8 * n);
#else
    for (std::size_t i = 0; i < n; ++i)
        values[i] = loadDouble(p + 8 * i);
#endif
}

// Double to float without undefined behaviour for values beyond the float range
// (they become infinities, as an IEEE conversion would give).
float narrowToFloat(double d);

// Reads little-endian values from a byte range and never reads past its end: every
// read checks the remaining length first and reports false when it would overrun.
class ByteReader {
public:
    ByteReader(const char* data, std::size_t size) : cur_(data), end_(data + size) {}
    std::size_t remaining() const { return static_cast<std::size_t>(end_ - cur_); }
    bool int32(int32_t& v);
    bool float64(double& v);
    bool byte(uint8_t& v);
    // A view of the next `size` bytes; the reader moves past them.
    bool view(std::size_t size, const char*& data);

private:
    const char* cur_;
    const char* end_;
};

// ---------------------------------------------------------------------------
// Base64 (RFC 4648 alphabet, "=" padding) and the text container.

std::string base64Encode(const char* data, std::size_t size);
// Decodes `text` and appends the bytes. Decoding stops at the first "=" or at the
// first character outside the alphabet.
void base64DecodeAppend(const std::string& text, Bytes& out);

// The part of the text form that follows the version: the payload length, " {",
// then one quoted Base64 string per 1024-byte chunk, each on its own line,
// separated by "," and closed by "}".
std::string asciiContainerBody(const char* payload, std::size_t size);

// Joins the decoded chunks of the text form. False when the total length differs
// from `expectedLength`.
bool decodeAsciiChunks(const std::vector<std::string>& chunks, int64_t expectedLength, Bytes& out);

// ---------------------------------------------------------------------------
// The decoded picture of a saved layer stack. Arrays and weight columns are views
// into the raw stream they were parsed from, which must outlive this structure.

struct StoredDoubles {
    const char* data = nullptr; // `count` little-endian doubles
    uint32_t count = 0;
    double at(std::size_t i) const { return loadDouble(data + 8 * i); }
};

struct StoredColumn {
    int32_t influence = 0;
    StoredDoubles values; // one value per vertex
};

struct StoredLayer {
    int32_t parent = -1; // index of the parent in StoredStack::layers; -1 for the root
    std::string name;
    bool enabled = true;
    double opacity = 1.0;
    StoredDoubles mask;                // count 0: no mask
    StoredDoubles dq;                  // count 0: no dual-quaternion weights
    std::vector<StoredColumn> columns; // empty when nothing is stored
    bool hasEffects = false;           // the stream carried the three mirror-effect bytes
    bool mirrorWeights = false;
    bool mirrorMask = false;
    bool mirrorDq = false;
};

struct StoredStack {
    int32_t version = 0;
    uint32_t vertexCount = 0;
    // Every saved layer in depth-first pre-order; a parent precedes its children,
    // and children of one parent appear in their saved order.
    std::vector<StoredLayer> layers;
    std::vector<std::pair<int32_t, int32_t>> mirrorInfluenceMap; // as stored, repeats included
    int32_t influenceLimitPerVertex = 0;
    double pruneFilterThreshold = 0.0;
    bool hasMirrorSettings = false;
    double mirrorWidth = 0.1;
    std::string axis;
    std::string vertexTransferMode;
    std::vector<std::pair<int32_t, int32_t>> influencesMapping;
    std::size_t leftoverBytes = 0; // bytes after the last part this version holds
};

// Parses an uncompressed raw stream of the given version (10 to 14). Returns an
// empty string on success, otherwise a message beginning with "Velane: " that says
// what is wrong; `out` is then incomplete and must not be used.
std::string parseRawStream(int32_t version, const char* data, std::size_t size, StoredStack& out);

// ---------------------------------------------------------------------------
// A manager's layer stack as a raw stream, and back.

// The uncompressed raw stream of the manager's vertex count, layer tree and
// settings, in the layout of the written version.
Bytes writeRawStream(const SkinLayerManager& manager);

// The payload of a written value: the raw stream compressed with snappy.
Bytes writePayload(const SkinLayerManager& manager);

// Puts each of `layers` under its parent, children in the order of `layers`:
// parents[i] is the index in `layers` of the parent of layers[i] (always below i),
// -1 for `root`, or less than -1 to leave the layer outside the tree. Takes linear
// time however deep the tree.
void attachInOrder(Layer& root, const std::vector<Layer*>& layers, const std::vector<int32_t>& parents);

// Adds a parsed stack to a manager: sets its vertex count, appends the saved layers
// under its root (each takes the manager's next free id, in depth-first order),
// replaces its mirror influence map, sets the influence limit and prune threshold,
// and from version 12 on the mirror settings, appending the influence pairs.
void applyStoredStack(const StoredStack& stack, SkinLayerManager& manager);

// Decodes a payload of the given version into the manager: uncompresses version
// 14, parses, and only when the whole payload is sound applies it. Returns an
// empty string on success; otherwise the error to show, and the manager is left
// as it was.
std::string decodePayload(int32_t version, const char* data, std::size_t size, SkinLayerManager& manager);
// The same; `warning` receives one line when stored fractions were clamped
// (empty otherwise).
std::string decodePayload(int32_t version, const char* data, std::size_t size, SkinLayerManager& manager,
                          std::string& warning);
// Refuses a stack with a value that is not a finite number (a message beginning
// with "Velane: "); `warning` says how many weight, mask, dq and opacity values
// lie outside 0..1 (applyStoredStack clamps them), empty when none does.
std::string checkStoredValues(const StoredStack& stack, std::string& warning);

// ---------------------------------------------------------------------------
// Snappy framing of version 14 payloads.

Bytes compress(const char* raw, std::size_t size);

// A byte buffer whose contents start uninitialised, for large buffers that are
// written in full right away.
struct RawBuffer {
    std::unique_ptr<char[]> data;
    std::size_t size = 0;
};

enum class UncompressResult { Ok, BadLength, BadData };
UncompressResult uncompress(const char* data, std::size_t size, RawBuffer& raw);

} // namespace layerdata
} // namespace velane
