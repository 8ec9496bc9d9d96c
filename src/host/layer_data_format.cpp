#include "host/layer_data_format.h"

#include "engine/kinds.h"
#include "engine/skin_layer_manager.h"

#include <snappy-sinksource.h>
#include <snappy.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <memory>

namespace velane {
namespace layerdata {

VersionFit versionFit(int32_t version) {
    if (version < kOldestReadableVersion)
        return VersionFit::TooOld;
    if (version > kNewestReadableVersion)
        return VersionFit::TooNew;
    return VersionFit::Readable;
}

float narrowToFloat(double d) {
    if (d > static_cast<double>(FLT_MAX))
        return std::numeric_limits<float>::infinity();
    if (d < -static_cast<double>(FLT_MAX))
        return -std::numeric_limits<float>::infinity();
    return static_cast<float>(d); // NaN stays NaN
}

// ---------------------------------------------------------------------------

bool ByteReader::int32(int32_t& v) {
    if (remaining() < 4)
        return false;
    v = static_cast<int32_t>(loadU32(cur_));
    cur_ += 4;
    return true;
}

bool ByteReader::float64(double& v) {
    if (remaining() < 8)
        return false;
    v = loadDouble(cur_);
    cur_ += 8;
    return true;
}

bool ByteReader::byte(uint8_t& v) {
    if (remaining() < 1)
        return false;
    v = static_cast<uint8_t>(*cur_);
    cur_ += 1;
    return true;
}

bool ByteReader::view(std::size_t size, const char*& data) {
    if (remaining() < size)
        return false;
    data = cur_;
    cur_ += size;
    return true;
}

// ---------------------------------------------------------------------------

namespace {

const char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int base64Value(unsigned char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

} // namespace

std::string base64Encode(const char* data, std::size_t size) {
    std::string out;
    out.reserve((size + 2) / 3 * 4);
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    std::size_t i = 0;
    for (; i + 3 <= size; i += 3) {
        const uint32_t v = (uint32_t(p[i]) << 16) | (uint32_t(p[i + 1]) << 8) | p[i + 2];
        out.push_back(kBase64Alphabet[(v >> 18) & 63]);
        out.push_back(kBase64Alphabet[(v >> 12) & 63]);
        out.push_back(kBase64Alphabet[(v >> 6) & 63]);
        out.push_back(kBase64Alphabet[v & 63]);
    }
    const std::size_t rest = size - i;
    if (rest == 1) {
        const uint32_t v = uint32_t(p[i]) << 16;
        out.push_back(kBase64Alphabet[(v >> 18) & 63]);
        out.push_back(kBase64Alphabet[(v >> 12) & 63]);
        out += "==";
    } else if (rest == 2) {
        const uint32_t v = (uint32_t(p[i]) << 16) | (uint32_t(p[i + 1]) << 8);
        out.push_back(kBase64Alphabet[(v >> 18) & 63]);
        out.push_back(kBase64Alphabet[(v >> 12) & 63]);
        out.push_back(kBase64Alphabet[(v >> 6) & 63]);
        out.push_back('=');
    }
    return out;
}

void base64DecodeAppend(const std::string& text, Bytes& out) {
    uint32_t acc = 0;
    int bits = 0;
    for (unsigned char c : text) {
        const int v = base64Value(c);
        if (v < 0)
            break; // "=" or anything outside the alphabet ends the string
        acc = (acc << 6) | uint32_t(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>((acc >> bits) & 0xFFu));
        }
    }
}

std::string asciiContainerBody(const char* payload, std::size_t size) {
    std::string out = std::to_string(size) + " {";
    out.reserve(out.size() + (size + 2) / 3 * 4 + (size / kAsciiChunkBytes + 1) * 4);
    std::size_t at = 0;
    do {
        const std::size_t n = std::min(kAsciiChunkBytes, size - at);
        out += "\n\"";
        out += base64Encode(payload + at, n);
        out += '"';
        at += n;
        out += at < size ? ',' : '}';
    } while (at < size);
    return out;
}

bool decodeAsciiChunks(const std::vector<std::string>& chunks, int64_t expectedLength, Bytes& out) {
    out.clear();
    if (expectedLength < 0)
        return false;
    std::size_t encoded = 0;
    for (const std::string& s : chunks)
        encoded += s.size();
    out.reserve(encoded / 4 * 3 + 3);
    for (const std::string& s : chunks)
        base64DecodeAppend(s, out);
    return static_cast<int64_t>(out.size()) == expectedLength;
}

// ---------------------------------------------------------------------------

namespace {

const char kTruncated[] = "Velane: skin layer data is truncated or corrupt";

// Reads a non-negative count.
bool readCount(ByteReader& in, int32_t& n) { return in.int32(n) && n >= 0; }

bool readDoubles(ByteReader& in, int32_t count, StoredDoubles& out) {
    const char* p = nullptr;
    if (!in.view(static_cast<std::size_t>(count) * 8, p))
        return false;
    out.data = p;
    out.count = static_cast<uint32_t>(count);
    return true;
}

bool readPairs(ByteReader& in, std::vector<std::pair<int32_t, int32_t>>& out) {
    int32_t n = 0;
    if (!readCount(in, n) || static_cast<std::size_t>(n) > in.remaining() / 8)
        return false;
    out.reserve(out.size() + static_cast<std::size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        int32_t a = 0, b = 0;
        in.int32(a);
        in.int32(b);
        out.emplace_back(a, b);
    }
    return true;
}

bool readString(ByteReader& in, std::string& out) {
    int32_t n = 0;
    const char* p = nullptr;
    if (!readCount(in, n) || !in.view(static_cast<std::size_t>(n), p))
        return false;
    out.assign(p, static_cast<std::size_t>(n));
    return true;
}

const char kTooManyInfluenceEntries[] =
    "Velane: skin layer data is corrupt: its layers' influence indices together are too large";

// Reads one layer record up to (not including) its child count. `tableEntries`
// adds up the influence lookup entries the layers read so far will need.
std::string readLayerFields(ByteReader& in, const StoredStack& stack, StoredLayer& layer, std::size_t& tableEntries) {
    if (!readString(in, layer.name))
        return kTruncated;
    int32_t enabled = 0;
    if (!in.int32(enabled) || !in.float64(layer.opacity))
        return kTruncated;
    layer.enabled = enabled == 1;

    for (StoredDoubles* array : {&layer.mask, &layer.dq}) {
        int32_t n = 0;
        if (!readCount(in, n) || !readDoubles(in, n, *array))
            return kTruncated;
        // A per-vertex array must cover every vertex; a shorter one cannot have been
        // written by this plug-in and would be read past its end later.
        if (n > 0 && static_cast<uint32_t>(n) < stack.vertexCount)
            return "Velane: skin layer data is corrupt: layer \"" + layer.name +
                   "\" has a per-vertex array shorter than the vertex count";
    }

    int32_t rows = 0, k = 0;
    if (!in.int32(rows) || !in.int32(k) || rows < 0 || k < 0)
        return kTruncated;
    if (k > 0) {
        if (static_cast<uint32_t>(rows) != stack.vertexCount)
            return "Velane: skin layer data is corrupt: weights of layer \"" + layer.name + "\" have " +
                   std::to_string(rows) + " rows for " + std::to_string(stack.vertexCount) + " vertices";
        const std::size_t columnBytes = 4 + static_cast<std::size_t>(rows) * 8;
        if (static_cast<std::size_t>(k) > in.remaining() / columnBytes)
            return kTruncated;
        layer.columns.resize(static_cast<std::size_t>(k));
        int32_t largest = 0;
        for (StoredColumn& column : layer.columns) {
            in.int32(column.influence);
            if (column.influence < 0 || column.influence > kMaxInfluenceIndex)
                return "Velane: skin layer data is corrupt: layer \"" + layer.name + "\" has influence index " +
                       std::to_string(column.influence);
            largest = std::max(largest, column.influence);
            readDoubles(in, rows, column.values);
        }
        tableEntries += static_cast<std::size_t>(largest) + 1;
        if (tableEntries > kMaxInfluenceTableEntries)
            return kTooManyInfluenceEntries;
    }

    if (stack.version >= kFirstVersionWithEffects) {
        uint8_t w = 0, m = 0, d = 0;
        if (!in.byte(w) || !in.byte(m) || !in.byte(d))
            return kTruncated;
        layer.hasEffects = true;
        layer.mirrorWeights = w != 0;
        layer.mirrorMask = m != 0;
        layer.mirrorDq = d != 0;
    }
    return {};
}

} // namespace

std::string parseRawStream(int32_t version, const char* data, std::size_t size, StoredStack& out) {
    out = StoredStack();
    out.version = version;
    if (versionFit(version) != VersionFit::Readable)
        return "Velane: unsupported skin layer data version " + std::to_string(version);
    ByteReader in(data, size);

    int32_t vertexCount = 0;
    if (!readCount(in, vertexCount))
        return kTruncated;
    out.vertexCount = static_cast<uint32_t>(vertexCount);

    // The tree is walked with an explicit stack so that a deeply nested (or hostile)
    // payload cannot exhaust the call stack.
    struct Open {
        int32_t layer; // index in out.layers, -1 for the root
        int32_t childrenLeft;
    };
    std::vector<Open> open;
    std::size_t tableEntries = 0;
    int32_t rootChildren = 0;
    if (!readCount(in, rootChildren))
        return kTruncated;
    open.push_back({-1, rootChildren});
    while (!open.empty()) {
        if (open.back().childrenLeft == 0) {
            open.pop_back();
            continue;
        }
        --open.back().childrenLeft;
        StoredLayer layer;
        layer.parent = open.back().layer;
        const std::string error = readLayerFields(in, out, layer, tableEntries);
        if (!error.empty())
            return error;
        int32_t children = 0;
        if (!readCount(in, children))
            return kTruncated;
        out.layers.push_back(std::move(layer));
        open.push_back({static_cast<int32_t>(out.layers.size() - 1), children});
    }

    if (!readPairs(in, out.mirrorInfluenceMap))
        return kTruncated;
    if (!in.int32(out.influenceLimitPerVertex) || !in.float64(out.pruneFilterThreshold))
        return kTruncated;

    if (version >= kFirstVersionWithMirrorSettings) {
        out.hasMirrorSettings = true;
        if (!in.float64(out.mirrorWidth) || !readString(in, out.axis) || !readString(in, out.vertexTransferMode) ||
            !readPairs(in, out.influencesMapping))
            return kTruncated;
    }
    out.leftoverBytes = in.remaining();
    return {};
}

// ---------------------------------------------------------------------------
// Writing a manager.
//
// The raw stream of a large stack is mostly weight columns, stored column-major as
// doubles while the matrices are row-major floats. Rather than building the whole
// stream in memory (eight bytes per weight), it is described as a list of segments
// -- small runs of header bytes, and runs of floats read with a stride -- and
// produced piece by piece, straight into snappy or into a buffer.

namespace {

struct Segment {
    bool floats = false;
    std::size_t size = 0;        // bytes in the stream
    std::size_t offset = 0;      // header bytes: where they start in the header buffer
    const float* base = nullptr; // floats: the first value
    std::size_t stride = 1;      // floats: distance between consecutive values
};

// Columns of a leaf layer that have at least one weight that is not less than or
// equal to 0, in order of creation.
std::vector<uint32_t> columnsToSave(const LayerWeights& weights) {
    return columnsWithWeight(weights, [](float x) { return !(x <= 0.0f); });
}

class RawStreamSource : public snappy::Source {
public:
    explicit RawStreamSource(const SkinLayerManager& manager) {
        int32(static_cast<int32_t>(manager.vertexCount));
        int32(static_cast<int32_t>(manager.root->children.size()));
        for (const Layer* child : manager.root->children)
            layer(*child);

        const MirrorSettings& mirror = manager.mirrorSettings;
        int32(static_cast<int32_t>(mirror.mirrorInfluenceMap.size()));
        for (const auto& [source, mapped] : mirror.mirrorInfluenceMap) {
            int32(source);
            int32(mapped);
        }
        int32(static_cast<int32_t>(manager.influenceLimitPerVertex));
        float64(manager.pruneFilterThreshold);

        float64(mirror.mirrorWidth);
        string(toText(static_cast<MirrorAxis>(mirror.axis)));
        string(toText(static_cast<VertexTransferMode>(mirror.vertexTransferMode)));
        int32(static_cast<int32_t>(mirror.influencesMapping.size()));
        for (const InfluencePair& pair : mirror.influencesMapping) {
            int32(pair.source);
            int32(pair.destination);
        }
        closeHeaderSegment();
        for (const Segment& segment : segments_)
            total_ += segment.size;
        buffer_.reset(new char[kChunk + 8]);
    }

    std::size_t total() const { return total_; }

    // Writes the next bytes of the stream: at least `want` (or all that is left),
    // and at most 7 more, so that a double is never split.
    std::size_t produce(char* out, std::size_t want) {
        std::size_t written = 0;
        while (written < want && next_ < segments_.size()) {
            const Segment& segment = segments_[next_];
            std::size_t n;
            if (!segment.floats) {
                n = std::min(segment.size - offset_, want - written);
                std::memcpy(out + written, headers_.data() + segment.offset + offset_, n);
            } else {
                const std::size_t first = offset_ / 8;
                const std::size_t count = std::min(segment.size / 8 - first, (want - written + 7) / 8);
                widen(out + written, segment.base + first * segment.stride, segment.stride, count);
                n = 8 * count;
            }
            written += n;
            offset_ += n;
            if (offset_ == segment.size) {
                ++next_;
                offset_ = 0;
            }
        }
        return written;
    }

    // snappy::Source
    std::size_t Available() const override { return total_ - consumed_; }
    const char* Peek(std::size_t* length) override {
        // Hand out whole snappy blocks, so that snappy need not copy them again.
        if (end_ - pos_ < kChunk && next_ < segments_.size()) {
            std::memmove(buffer_.get(), buffer_.get() + pos_, end_ - pos_);
            end_ -= pos_;
            pos_ = 0;
            end_ += produce(buffer_.get() + end_, kChunk - end_);
        }
        *length = end_ - pos_;
        return buffer_.get() + pos_;
    }
    void Skip(std::size_t n) override {
        pos_ += n;
        consumed_ += n;
    }

private:
    static constexpr std::size_t kChunk = 1 << 16; // snappy's block size

    static void widen(char* out, const float* src, std::size_t stride, std::size_t count) {
        constexpr std::size_t kBlock = 256;
        double values[kBlock];
        for (std::size_t first = 0; first < count; first += kBlock) {
            const std::size_t n = std::min(kBlock, count - first);
            const float* p = src + first * stride;
            for (std::size_t i = 0; i < n; ++i)
                values[i] = p[i * stride];
            storeDoubles(out + 8 * first, values, n);
        }
    }

    void int32(int32_t v) {
        char b[4];
        storeU32(b, static_cast<uint32_t>(v));
        headers_.insert(headers_.end(), b, b + 4);
    }
    void float64(double v) {
        char b[8];
        storeDouble(b, v);
        headers_.insert(headers_.end(), b, b + 8);
    }
    void byte(bool v) { headers_.push_back(v ? 1 : 0); }
    void string(const std::string& text) {
        int32(static_cast<int32_t>(text.size()));
        headers_.insert(headers_.end(), text.begin(), text.end());
    }
    void floats(const float* base, std::size_t count, std::size_t stride) {
        closeHeaderSegment();
        if (count == 0)
            return;
        Segment segment;
        segment.floats = true;
        segment.size = 8 * count;
        segment.base = base;
        segment.stride = stride;
        segments_.push_back(segment);
    }
    void closeHeaderSegment() {
        if (headers_.size() == headerStart_)
            return;
        Segment segment;
        segment.size = headers_.size() - headerStart_;
        segment.offset = headerStart_;
        segments_.push_back(segment);
        headerStart_ = headers_.size();
    }

    void array(const FloatArray& a) {
        if (!a.exists()) {
            int32(0);
            return;
        }
        int32(static_cast<int32_t>(a.count));
        floats(a.data, a.count, 1);
    }

    void layer(const Layer& layer) {
        string(layer.name);
        int32(layer.enabled ? 1 : 0);
        float64(layer.opacity);
        array(layer.mask);
        array(layer.dq);
        // A group's matrix holds the composition of its children and is not saved.
        if (!layer.children.empty()) {
            int32(0);
            int32(0);
        } else {
            const LayerWeights& weights = layer.weights;
            const std::vector<uint32_t> columns = columnsToSave(weights);
            int32(static_cast<int32_t>(weights.rows));
            int32(static_cast<int32_t>(columns.size()));
            for (uint32_t c : columns) {
                int32(weights.columnInfluences[c]);
                floats(weights.data + c, weights.rows, weights.columns);
            }
        }
        byte(layer.effects.config.mirrorWeights);
        byte(layer.effects.config.mirrorMask);
        byte(layer.effects.config.mirrorDq);
        int32(static_cast<int32_t>(layer.children.size()));
        for (const Layer* child : layer.children)
            this->layer(*child);
    }

    std::vector<char> headers_;
    std::size_t headerStart_ = 0;
    std::vector<Segment> segments_;
    std::size_t total_ = 0;
    // Reading position.
    std::size_t next_ = 0;   // segment
    std::size_t offset_ = 0; // bytes into that segment
    std::size_t consumed_ = 0;
    std::unique_ptr<char[]> buffer_;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
};

} // namespace

Bytes writeRawStream(const SkinLayerManager& manager) {
    RawStreamSource source(manager);
    Bytes raw(source.total());
    source.produce(raw.data(), raw.size());
    return raw;
}

Bytes writePayload(const SkinLayerManager& manager) {
    RawStreamSource source(manager);
    // Only the pages snappy actually writes of this worst-case buffer are touched.
    std::unique_ptr<char[]> scratch(new char[snappy::MaxCompressedLength(source.total())]);
    snappy::UncheckedByteArraySink sink(scratch.get());
    const std::size_t length = snappy::Compress(&source, &sink);
    return Bytes(scratch.get(), scratch.get() + length);
}

// ---------------------------------------------------------------------------
// Loading into a manager.

namespace {

// Weights, mask and dq values and opacities are fractions.
inline float fraction(double d) { return static_cast<float>(std::clamp(d, 0.0, 1.0)); }

void fillArray(FloatArray& array, const StoredDoubles& stored) {
    if (stored.count == 0)
        return;
    array.grow(stored.count, 0.0f);
    constexpr uint32_t kBlock = 256;
    double values[kBlock];
    for (uint32_t first = 0; first < stored.count; first += kBlock) {
        const uint32_t n = std::min(kBlock, stored.count - first);
        loadDoubles(values, stored.data + 8 * std::size_t(first), n);
        for (uint32_t i = 0; i < n; ++i)
            array.data[first + i] = fraction(values[i]);
    }
}

void fillWeights(LayerWeights& weights, const std::vector<StoredColumn>& columns, uint32_t rows) {
    const std::size_t k = columns.size();
    weights.resize(rows, static_cast<uint32_t>(k), false);
    std::vector<int32_t> target(k);
    for (std::size_t j = 0; j < k; ++j)
        target[j] = weights.ensureColumn(columns[j].influence);
    const std::size_t stride = weights.columns;
    constexpr uint32_t kBlock = 256;
    double values[kBlock];
    for (uint32_t first = 0; first < rows; first += kBlock) {
        const uint32_t n = std::min(kBlock, rows - first);
        float* block = weights.data + stride * first;
        // In stored order, so later columns for a repeated influence overwrite
        // earlier ones.
        for (std::size_t j = 0; j < k; ++j) {
            loadDoubles(values, columns[j].values.data + 8 * std::size_t(first), n);
            float* dst = block + target[j];
            for (uint32_t i = 0; i < n; ++i)
                dst[stride * i] = fraction(values[i]);
        }
    }
}

} // namespace

void attachInOrder(Layer& root, const std::vector<Layer*>& layers, const std::vector<int32_t>& parents) {
    // A move checks that the new parent is not below the layer by walking the
    // parent's ancestors. Every parent takes its children before it is put under its
    // own parent, so that walk is never long and a deep tree is built in linear
    // time. Group g holds the children of layers[g - 1] (group 0: those of the root).
    const std::size_t n = layers.size();
    std::vector<std::size_t> groupStart(n + 2, 0);
    for (int32_t parent : parents)
        if (parent >= -1)
            ++groupStart[static_cast<std::size_t>(parent + 2)];
    for (std::size_t g = 1; g < n + 2; ++g)
        groupStart[g] += groupStart[g - 1];
    std::vector<std::size_t> byGroup(groupStart[n + 1]);
    std::vector<std::size_t> next(groupStart.begin(), groupStart.end() - 1);
    for (std::size_t i = 0; i < n; ++i)
        if (parents[i] >= -1)
            byGroup[next[static_cast<std::size_t>(parents[i] + 1)]++] = i;
    for (std::size_t g = n + 1; g-- > 0;) {
        Layer* parent = g == 0 ? &root : layers[g - 1];
        for (std::size_t at = groupStart[g]; at < groupStart[g + 1]; ++at)
            layers[byGroup[at]]->setParent(parent, -1);
    }
}

void applyStoredStack(const StoredStack& stack, SkinLayerManager& manager) {
    manager.setVertexCount(stack.vertexCount);

    std::vector<Layer*> created;
    created.reserve(stack.layers.size());
    for (const StoredLayer& stored : stack.layers) {
        Layer* layer = manager.createLayer(-1);
        created.push_back(layer);
        layer->name = stored.name;
        layer->enabled = stored.enabled;
        layer->opacity = fraction(stored.opacity);
        fillArray(layer->mask, stored.mask);
        fillArray(layer->dq, stored.dq);
        if (!stored.columns.empty())
            fillWeights(layer->weights, stored.columns, stack.vertexCount);
        if (stored.hasEffects) {
            layer->effects.config.mirrorWeights = stored.mirrorWeights;
            layer->effects.config.mirrorMask = stored.mirrorMask;
            layer->effects.config.mirrorDq = stored.mirrorDq;
        }
    }

    std::vector<int32_t> parents;
    parents.reserve(stack.layers.size());
    for (const StoredLayer& stored : stack.layers)
        parents.push_back(stored.parent);
    attachInOrder(*manager.root, created, parents);

    MirrorSettings& mirror = manager.mirrorSettings;
    mirror.mirrorInfluenceMap.clear();
    for (const auto& [source, mapped] : stack.mirrorInfluenceMap)
        mirror.mirrorInfluenceMap[source] = mapped;

    manager.setInfluenceLimitPerVertex(static_cast<uint32_t>(stack.influenceLimitPerVertex));
    manager.setPruneFilterThreshold(narrowToFloat(stack.pruneFilterThreshold));

    if (stack.hasMirrorSettings) {
        // An unknown axis is kept as undefined, an unknown mode reads as closest point.
        const auto axis = static_cast<int32_t>(mirrorAxisFromText(stack.axis).value_or(MirrorAxis::Undefined));
        const auto mode = static_cast<int32_t>(
            vertexTransferModeFromText(stack.vertexTransferMode).value_or(VertexTransferMode::ClosestPoint));
        // A cached vertex mapping describes the previous axis and mode only.
        if (axis != mirror.axis || mode != mirror.vertexTransferMode)
            mirror.mirrorMapping.clear();
        mirror.mirrorWidth = stack.mirrorWidth;
        mirror.axis = axis;
        mirror.vertexTransferMode = mode;
        for (const auto& [source, destination] : stack.influencesMapping)
            mirror.influencesMapping.push_back(InfluencePair{source, destination});
    }

    // A manager that is already bound gets no other chance to build the mirrored
    // buffers of the layers just loaded; an unbound one builds them when it binds.
    if (manager.skinCluster)
        manager.recomputeMirrorEffects();
}

std::string decodePayload(int32_t version, const char* data, std::size_t size, SkinLayerManager& manager,
                          std::string& warning) {
    warning.clear();
    if (versionFit(version) != VersionFit::Readable)
        return "Velane: unsupported skin layer data version " + std::to_string(version);
    RawBuffer raw;
    if (version >= kFirstCompressedVersion) {
        switch (uncompress(data, size, raw)) {
        case UncompressResult::BadLength: return "failed to uncompress skin data (1)";
        case UncompressResult::BadData: return "failed to uncompress skin data (2)";
        case UncompressResult::Ok: break;
        }
        data = raw.data.get();
        size = raw.size;
    }
    StoredStack stack;
    std::string error = parseRawStream(version, data, size, stack);
    if (error.empty())
        error = checkStoredValues(stack, warning);
    if (!error.empty())
        return error;
    applyStoredStack(stack, manager);
    return {};
}

std::string decodePayload(int32_t version, const char* data, std::size_t size, SkinLayerManager& manager) {
    std::string warning;
    return decodePayload(version, data, size, manager, warning);
}

std::string checkStoredValues(const StoredStack& stack, std::string& warning) {
    uint64_t outside = 0;
    // The first value that is not a finite number, by what it is; counts fractions outside 0..1.
    auto check = [&outside](double value, bool isFraction) {
        if (!std::isfinite(narrowToFloat(value)))
            return false;
        if (isFraction && !(value >= 0.0 && value <= 1.0))
            ++outside;
        return true;
    };
    auto checkAll = [&](const StoredDoubles& values) {
        constexpr uint32_t kBlock = 256;
        double block[kBlock];
        for (uint32_t first = 0; first < values.count; first += kBlock) {
            const uint32_t n = std::min(kBlock, values.count - first);
            loadDoubles(block, values.data + 8 * std::size_t(first), n);
            for (uint32_t i = 0; i < n; ++i)
                if (!check(block[i], true))
                    return false;
        }
        return true;
    };
    auto corrupt = [](const std::string& what) {
        return "Velane: skin layer data is corrupt: " + what + " is not a finite number";
    };
    for (const StoredLayer& layer : stack.layers) {
        const std::string of = " of layer \"" + layer.name + "\"";
        if (!check(layer.opacity, true))
            return corrupt("the opacity" + of);
        if (!checkAll(layer.mask))
            return corrupt("a mask value" + of);
        if (!checkAll(layer.dq))
            return corrupt("a dq value" + of);
        for (const StoredColumn& column : layer.columns)
            if (!checkAll(column.values))
                return corrupt("a weight of influence " + std::to_string(column.influence) + of);
    }
    if (!check(stack.pruneFilterThreshold, false))
        return corrupt("the prune filter threshold");
    if (stack.hasMirrorSettings && !check(stack.mirrorWidth, false))
        return corrupt("the mirror width");
    warning.clear();
    if (outside)
        warning = "Velane: skin layer data held " + std::to_string(outside) +
                  " weight, mask, dq or opacity values outside 0..1; they were clamped";
    // Bytes left over most likely mean a damaged count, which read the rest out
    // of step (a root child count of 0 loads no layers at all). They are only
    // reported: a stream of an older version may carry bytes this reader does
    // not use, and refusing it would lose its layers.
    if (stack.leftoverBytes) {
        if (!warning.empty())
            warning += "\n";
        warning += "Velane: skin layer data has " + std::to_string(stack.leftoverBytes) +
                   " bytes left over after the layers and settings; it may be damaged";
    }
    return {};
}

// ---------------------------------------------------------------------------

Bytes compress(const char* raw, std::size_t size) {
    // Snappy writes far less than its worst case; only the pages it touches of the
    // uninitialised scratch buffer are ever faulted in.
    std::unique_ptr<char[]> scratch(new char[snappy::MaxCompressedLength(size)]);
    std::size_t length = 0;
    snappy::RawCompress(raw, size, scratch.get(), &length);
    return Bytes(scratch.get(), scratch.get() + length);
}

UncompressResult uncompress(const char* data, std::size_t size, RawBuffer& raw) {
    std::size_t length = 0;
    if (!snappy::GetUncompressedLength(data, size, &length))
        return UncompressResult::BadLength;
    // The stated length is only a claim of the data. Snappy's densest element (a
    // three-byte copy of 64 bytes) expands about 21 times, so a larger claim cannot be
    // met and is refused before a buffer of that size is allocated.
    if (length / 32 > size)
        return UncompressResult::BadData;
    raw.data.reset(new char[length > 0 ? length : 1]);
    raw.size = length;
    if (!snappy::RawUncompress(data, size, raw.data.get()))
        return UncompressResult::BadData;
    return UncompressResult::Ok;
}

} // namespace layerdata
} // namespace velane
