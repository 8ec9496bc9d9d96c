#include "host/layer_data_format.h"

#include "engine/skin_layer_manager.h"

#include <snappy.h>

#include <algorithm>
#include <cfloat>
#include <limits>
#include <memory>
#include <stdexcept>

namespace velane {
namespace layerdata {

float narrowToFloat(double d) {
    if (d > static_cast<double>(FLT_MAX)) return std::numeric_limits<float>::infinity();
    if (d < -static_cast<double>(FLT_MAX)) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(d);  // NaN stays NaN
}

// ---------------------------------------------------------------------------

char* ByteWriter::take(std::size_t n) {
    if (remaining() < n) throw std::logic_error("layer data writer: buffer too small");
    char* p = cur_;
    cur_ += n;
    return p;
}

void ByteWriter::int32(int32_t v) { storeU32(take(4), static_cast<uint32_t>(v)); }

void ByteWriter::float64(double v) { storeDouble(take(8), v); }

void ByteWriter::byte(uint8_t v) { *take(1) = static_cast<char>(v); }

void ByteWriter::bytes(const char* data, std::size_t size) {
    if (size > 0) std::memcpy(take(size), data, size);
}

void ByteWriter::string(const std::string& s) {
    int32(static_cast<int32_t>(s.size()));
    bytes(s.data(), s.size());
}

char* ByteWriter::skipDoubles(std::size_t count) { return take(8 * count); }

bool ByteReader::int32(int32_t& v) {
    if (remaining() < 4) return false;
    v = static_cast<int32_t>(loadU32(cur_));
    cur_ += 4;
    return true;
}

bool ByteReader::float64(double& v) {
    if (remaining() < 8) return false;
    v = loadDouble(cur_);
    cur_ += 8;
    return true;
}

bool ByteReader::byte(uint8_t& v) {
    if (remaining() < 1) return false;
    v = static_cast<uint8_t>(*cur_);
    cur_ += 1;
    return true;
}

bool ByteReader::view(std::size_t size, const char*& data) {
    if (remaining() < size) return false;
    data = cur_;
    cur_ += size;
    return true;
}

// ---------------------------------------------------------------------------

namespace {

const char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int base64Value(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

}  // namespace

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
        if (v < 0) break;  // "=" or anything outside the alphabet ends the string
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
    if (expectedLength < 0) return false;
    std::size_t encoded = 0;
    for (const std::string& s : chunks) encoded += s.size();
    out.reserve(encoded / 4 * 3 + 3);
    for (const std::string& s : chunks) base64DecodeAppend(s, out);
    return static_cast<int64_t>(out.size()) == expectedLength;
}

// ---------------------------------------------------------------------------

int32_t axisFromText(const std::string& text) {
    if (text == "x") return 0;
    if (text == "y") return 1;
    if (text == "z") return 2;
    return 3;
}

std::string axisToText(int32_t axis) {
    switch (axis) {
        case 0: return "x";
        case 1: return "y";
        case 2: return "z";
        default: return "undefined";
    }
}

int32_t transferModeFromText(const std::string& text) {
    if (text == "uvSpace") return 1;
    if (text == "vertexId") return 2;
    return 0;
}

std::string transferModeToText(int32_t mode) {
    switch (mode) {
        case 0: return "closestPoint";
        case 1: return "uvSpace";
        case 2: return "vertexId";
        default: return "";
    }
}

// ---------------------------------------------------------------------------

namespace {

const char kTruncated[] = "Velane: skin layer data is truncated or corrupt";

// Reads a non-negative count.
bool readCount(ByteReader& in, int32_t& n) { return in.int32(n) && n >= 0; }

bool readDoubles(ByteReader& in, int32_t count, StoredDoubles& out) {
    const char* p = nullptr;
    if (!in.view(static_cast<std::size_t>(count) * 8, p)) return false;
    out.data = p;
    out.count = static_cast<uint32_t>(count);
    return true;
}

bool readPairs(ByteReader& in, std::vector<std::pair<int32_t, int32_t>>& out) {
    int32_t n = 0;
    if (!readCount(in, n) || static_cast<std::size_t>(n) > in.remaining() / 8) return false;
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
    if (!readCount(in, n) || !in.view(static_cast<std::size_t>(n), p)) return false;
    out.assign(p, static_cast<std::size_t>(n));
    return true;
}

// Reads one layer record up to (not including) its child count.
std::string readLayerFields(ByteReader& in, const StoredStack& stack, StoredLayer& layer) {
    if (!readString(in, layer.name)) return kTruncated;
    int32_t enabled = 0;
    if (!in.int32(enabled) || !in.float64(layer.opacity)) return kTruncated;
    layer.enabled = enabled == 1;

    for (StoredDoubles* array : {&layer.mask, &layer.dq}) {
        int32_t n = 0;
        if (!readCount(in, n) || !readDoubles(in, n, *array)) return kTruncated;
        // A per-vertex array must cover every vertex; a shorter one cannot have been
        // written by this plug-in and would be read past its end later.
        if (n > 0 && static_cast<uint32_t>(n) < stack.vertexCount)
            return "Velane: skin layer data is corrupt: layer \"" + layer.name +
                   "\" has a per-vertex array shorter than the vertex count";
    }

    int32_t rows = 0, k = 0;
    if (!in.int32(rows) || !in.int32(k) || rows < 0 || k < 0) return kTruncated;
    if (k > 0) {
        if (static_cast<uint32_t>(rows) != stack.vertexCount)
            return "Velane: skin layer data is corrupt: weights of layer \"" + layer.name + "\" have " +
                   std::to_string(rows) + " rows for " + std::to_string(stack.vertexCount) + " vertices";
        const std::size_t columnBytes = 4 + static_cast<std::size_t>(rows) * 8;
        if (static_cast<std::size_t>(k) > in.remaining() / columnBytes) return kTruncated;
        layer.columns.resize(static_cast<std::size_t>(k));
        for (StoredColumn& column : layer.columns) {
            in.int32(column.influence);
            if (column.influence < 0 || column.influence > kMaxInfluenceIndex)
                return "Velane: skin layer data is corrupt: layer \"" + layer.name + "\" has influence index " +
                       std::to_string(column.influence);
            readDoubles(in, rows, column.values);
        }
    }

    if (stack.version >= kFirstVersionWithEffects) {
        uint8_t w = 0, m = 0, d = 0;
        if (!in.byte(w) || !in.byte(m) || !in.byte(d)) return kTruncated;
        layer.hasEffects = true;
        layer.mirrorWeights = w != 0;
        layer.mirrorMask = m != 0;
        layer.mirrorDq = d != 0;
    }
    return {};
}

}  // namespace

std::string parseRawStream(int32_t version, const char* data, std::size_t size, StoredStack& out) {
    out = StoredStack();
    out.version = version;
    if (version < kOldestReadableVersion || version > kNewestReadableVersion)
        return "Velane: unsupported skin layer data version " + std::to_string(version);
    ByteReader in(data, size);

    int32_t vertexCount = 0;
    if (!readCount(in, vertexCount)) return kTruncated;
    out.vertexCount = static_cast<uint32_t>(vertexCount);

    // The tree is walked with an explicit stack so that a deeply nested (or hostile)
    // payload cannot exhaust the call stack.
    struct Open {
        int32_t layer;      // index in out.layers, -1 for the root
        int32_t childrenLeft;
    };
    std::vector<Open> open;
    int32_t rootChildren = 0;
    if (!readCount(in, rootChildren)) return kTruncated;
    open.push_back({-1, rootChildren});
    while (!open.empty()) {
        if (open.back().childrenLeft == 0) {
            open.pop_back();
            continue;
        }
        --open.back().childrenLeft;
        StoredLayer layer;
        layer.parent = open.back().layer;
        const std::string error = readLayerFields(in, out, layer);
        if (!error.empty()) return error;
        int32_t children = 0;
        if (!readCount(in, children)) return kTruncated;
        out.layers.push_back(std::move(layer));
        open.push_back({static_cast<int32_t>(out.layers.size() - 1), children});
    }

    if (!readPairs(in, out.mirrorInfluenceMap)) return kTruncated;
    if (!in.int32(out.influenceLimitPerVertex) || !in.float64(out.pruneFilterThreshold)) return kTruncated;

    if (version >= kFirstVersionWithMirrorSettings) {
        out.hasMirrorSettings = true;
        if (!in.float64(out.mirrorWidth) || !readString(in, out.axis) || !readString(in, out.vertexTransferMode) ||
            !readPairs(in, out.influencesMapping))
            return kTruncated;
    }
    return {};
}

// ---------------------------------------------------------------------------
// Writing a manager.

namespace {

// What a layer record will hold: the columns of a leaf layer that have at least
// one weight that is not less than or equal to 0, in order of creation.
struct LayerPlan {
    const Layer* layer = nullptr;
    std::vector<uint32_t> columns;
};

std::vector<uint32_t> columnsToSave(const LayerWeights& weights) {
    const uint32_t used = weights.usedColumns();
    std::vector<uint32_t> kept;
    if (weights.data == nullptr || used == 0) return kept;
    std::vector<char> keep(used, 0);
    uint32_t found = 0;
    for (uint32_t v = 0; v < weights.rows && found < used; ++v) {
        const float* row = weights.row(v);
        for (uint32_t c = 0; c < used; ++c) {
            if (!keep[c] && !(row[c] <= 0.0f)) {
                keep[c] = 1;
                ++found;
            }
        }
    }
    for (uint32_t c = 0; c < used; ++c)
        if (keep[c]) kept.push_back(c);
    return kept;
}

void planLayers(const Layer& parent, std::vector<LayerPlan>& plans) {
    for (const Layer* child : parent.children) {
        LayerPlan plan;
        plan.layer = child;
        if (child->children.empty()) plan.columns = columnsToSave(child->weights);
        plans.push_back(std::move(plan));
        planLayers(*child, plans);
    }
}

std::size_t arrayBytes(const FloatArray& a) { return 4 + (a.exists() ? 8 * std::size_t(a.count) : 0); }

std::size_t streamSize(const SkinLayerManager& manager, const std::vector<LayerPlan>& plans) {
    std::size_t size = 4 + 4;  // vertex count, root child count
    for (const LayerPlan& plan : plans) {
        const Layer& layer = *plan.layer;
        size += 4 + layer.name.size() + 4 + 8 + arrayBytes(layer.mask) + arrayBytes(layer.dq);
        size += 8 + plan.columns.size() * (4 + 8 * std::size_t(layer.weights.rows));
        size += 3 + 4;
    }
    const MirrorSettings& mirror = manager.mirrorSettings;
    size += 4 + 8 * mirror.mirrorInfluenceMap.size() + 4 + 8;
    size += 8 + 4 + axisToText(mirror.axis).size() + 4 + transferModeToText(mirror.vertexTransferMode).size();
    size += 4 + 8 * mirror.influencesMapping.size();
    return size;
}

void writeArray(ByteWriter& out, const FloatArray& a) {
    if (!a.exists()) {
        out.int32(0);
        return;
    }
    out.int32(static_cast<int32_t>(a.count));
    char* p = out.skipDoubles(a.count);
    constexpr uint32_t kBlock = 256;
    double widened[kBlock];
    for (uint32_t first = 0; first < a.count; first += kBlock) {
        const uint32_t n = std::min(kBlock, a.count - first);
        for (uint32_t i = 0; i < n; ++i) widened[i] = a.data[first + i];
        storeDoubles(p + 8 * std::size_t(first), widened, n);
    }
}

void writeWeights(ByteWriter& out, const LayerPlan& plan) {
    const LayerWeights& weights = plan.layer->weights;
    const uint32_t rows = plan.layer->children.empty() ? weights.rows : 0;
    const std::size_t k = plan.columns.size();
    out.int32(static_cast<int32_t>(rows));
    out.int32(static_cast<int32_t>(k));
    if (k == 0) return;
    // The stream is column-major and the matrix row-major: lay out every column's
    // slot first, then fill all of them in one pass over the rows.
    std::vector<char*> slots(k);
    for (std::size_t j = 0; j < k; ++j) {
        out.int32(weights.columnInfluences[plan.columns[j]]);
        slots[j] = out.skipDoubles(rows);
    }
    // Blocks of rows keep the strided reads in cache; each column's values of a
    // block are widened into a local buffer and copied out in one piece.
    constexpr uint32_t kBlock = 256;
    double widened[kBlock];
    const std::size_t stride = weights.columns;
    for (uint32_t first = 0; first < rows; first += kBlock) {
        const uint32_t n = std::min(kBlock, rows - first);
        const float* block = weights.data + stride * first;
        for (std::size_t j = 0; j < k; ++j) {
            const float* src = block + plan.columns[j];
            for (uint32_t i = 0; i < n; ++i) widened[i] = src[stride * i];
            storeDoubles(slots[j] + 8 * std::size_t(first), widened, n);
        }
    }
}

void writeLayers(ByteWriter& out, const std::vector<LayerPlan>& plans, std::size_t& next) {
    const LayerPlan& plan = plans[next++];
    const Layer& layer = *plan.layer;
    out.string(layer.name);
    out.int32(layer.enabled ? 1 : 0);
    out.float64(layer.opacity);
    writeArray(out, layer.mask);
    writeArray(out, layer.dq);
    writeWeights(out, plan);
    out.byte(layer.effects.config.mirrorWeights ? 1 : 0);
    out.byte(layer.effects.config.mirrorMask ? 1 : 0);
    out.byte(layer.effects.config.mirrorDq ? 1 : 0);
    out.int32(static_cast<int32_t>(layer.children.size()));
    for (std::size_t i = 0; i < layer.children.size(); ++i) writeLayers(out, plans, next);
}

// Serialises into `data`, which holds exactly streamSize() bytes.
void writeStream(const SkinLayerManager& manager, const std::vector<LayerPlan>& plans, char* data, std::size_t size) {
    ByteWriter out(data, size);
    out.int32(static_cast<int32_t>(manager.vertexCount));
    out.int32(static_cast<int32_t>(manager.root->children.size()));
    std::size_t next = 0;
    for (std::size_t i = 0; i < manager.root->children.size(); ++i) writeLayers(out, plans, next);

    const MirrorSettings& mirror = manager.mirrorSettings;
    out.int32(static_cast<int32_t>(mirror.mirrorInfluenceMap.size()));
    for (const auto& [source, mapped] : mirror.mirrorInfluenceMap) {
        out.int32(source);
        out.int32(mapped);
    }
    out.int32(static_cast<int32_t>(manager.influenceLimitPerVertex));
    out.float64(manager.pruneFilterThreshold);

    out.float64(mirror.mirrorWidth);
    out.string(axisToText(mirror.axis));
    out.string(transferModeToText(mirror.vertexTransferMode));
    out.int32(static_cast<int32_t>(mirror.influencesMapping.size()));
    for (const InfluencePair& pair : mirror.influencesMapping) {
        out.int32(pair.source);
        out.int32(pair.destination);
    }
    if (out.remaining() != 0) throw std::logic_error("layer data writer: size mismatch");
}

}  // namespace

Bytes writeRawStream(const SkinLayerManager& manager) {
    std::vector<LayerPlan> plans;
    planLayers(*manager.root, plans);
    Bytes raw(streamSize(manager, plans));
    writeStream(manager, plans, raw.data(), raw.size());
    return raw;
}

Bytes writePayload(const SkinLayerManager& manager) {
    std::vector<LayerPlan> plans;
    planLayers(*manager.root, plans);
    const std::size_t size = streamSize(manager, plans);
    // Left uninitialised: every byte is written before it is compressed.
    std::unique_ptr<char[]> raw(new char[size]);
    writeStream(manager, plans, raw.get(), size);
    return compress(raw.get(), size);
}

// ---------------------------------------------------------------------------
// Loading into a manager.

namespace {

void fillArray(FloatArray& array, const StoredDoubles& stored) {
    if (stored.count == 0) return;
    array.grow(stored.count, 0.0f);
    constexpr uint32_t kBlock = 256;
    double values[kBlock];
    for (uint32_t first = 0; first < stored.count; first += kBlock) {
        const uint32_t n = std::min(kBlock, stored.count - first);
        loadDoubles(values, stored.data + 8 * std::size_t(first), n);
        for (uint32_t i = 0; i < n; ++i) array.data[first + i] = narrowToFloat(values[i]);
    }
}

void fillWeights(LayerWeights& weights, const std::vector<StoredColumn>& columns, uint32_t rows) {
    const std::size_t k = columns.size();
    weights.resize(rows, static_cast<uint32_t>(k), false);
    std::vector<int32_t> target(k);
    for (std::size_t j = 0; j < k; ++j) target[j] = weights.ensureColumn(columns[j].influence);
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
            for (uint32_t i = 0; i < n; ++i) dst[stride * i] = narrowToFloat(values[i]);
        }
    }
}

}  // namespace

void applyStoredStack(const StoredStack& stack, SkinLayerManager& manager) {
    manager.setVertexCount(stack.vertexCount);

    std::vector<Layer*> created;
    created.reserve(stack.layers.size());
    for (const StoredLayer& stored : stack.layers) {
        Layer* parent = stored.parent < 0 ? manager.root : created[static_cast<std::size_t>(stored.parent)];
        Layer* layer = manager.createLayer(-1);
        created.push_back(layer);
        layer->setParent(parent, -1);
        layer->name = stored.name;
        layer->enabled = stored.enabled;
        layer->opacity = narrowToFloat(stored.opacity);
        fillArray(layer->mask, stored.mask);
        fillArray(layer->dq, stored.dq);
        if (!stored.columns.empty()) fillWeights(layer->weights, stored.columns, stack.vertexCount);
        if (stored.hasEffects) {
            layer->effects.config.mirrorWeights = stored.mirrorWeights;
            layer->effects.config.mirrorMask = stored.mirrorMask;
            layer->effects.config.mirrorDq = stored.mirrorDq;
        }
    }

    MirrorSettings& mirror = manager.mirrorSettings;
    mirror.mirrorInfluenceMap.clear();
    for (const auto& [source, mapped] : stack.mirrorInfluenceMap) mirror.mirrorInfluenceMap[source] = mapped;

    manager.setInfluenceLimitPerVertex(static_cast<uint32_t>(stack.influenceLimitPerVertex));
    manager.setPruneFilterThreshold(narrowToFloat(stack.pruneFilterThreshold));

    if (stack.hasMirrorSettings) {
        const int32_t axis = axisFromText(stack.axis);
        const int32_t mode = transferModeFromText(stack.vertexTransferMode);
        // A cached vertex mapping describes the previous axis and mode only.
        if (axis != mirror.axis || mode != mirror.vertexTransferMode) mirror.mirrorMapping.clear();
        mirror.mirrorWidth = stack.mirrorWidth;
        mirror.axis = axis;
        mirror.vertexTransferMode = mode;
        for (const auto& [source, destination] : stack.influencesMapping)
            mirror.influencesMapping.push_back(InfluencePair{source, destination});
    }

    // A manager that is already bound gets no other chance to build the mirrored
    // buffers of the layers just loaded; an unbound one builds them when it binds.
    if (manager.skinCluster) manager.recomputeMirrorEffects();
}

std::string decodePayload(int32_t version, const char* data, std::size_t size, SkinLayerManager& manager) {
    if (version < kOldestReadableVersion || version > kNewestReadableVersion)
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
    if (!error.empty()) return error;
    applyStoredStack(stack, manager);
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
    if (!snappy::GetUncompressedLength(data, size, &length)) return UncompressResult::BadLength;
    // The stated length is only a claim of the data. Snappy's densest element (a
    // three-byte copy of 64 bytes) expands about 21 times, so a larger claim cannot be
    // met and is refused before a buffer of that size is allocated.
    if (length / 32 > size) return UncompressResult::BadData;
    raw.data.reset(new char[length > 0 ? length : 1]);
    raw.size = length;
    if (!snappy::RawUncompress(data, size, raw.data.get())) return UncompressResult::BadData;
    return UncompressResult::Ok;
}

}  // namespace layerdata
}  // namespace velane
