#include "host/json_weights_file.h"

#include "engine/exceptions.h"
#include "engine/layer.h"
#include "engine/layer_json.h"
#include "engine/skin_layer_manager.h"
#include "host/layer_data_format.h"
#include "host/reference_mesh.h"
#include "host/skin_cluster_access.h"

#include <maya/MFnMesh.h>
#include <maya/MFnMeshData.h>
#include <maya/MGlobal.h>
#include <maya/MIntArray.h>
#include <maya/MPoint.h>
#include <maya/MPointArray.h>
#include <maya/MSpace.h>
#include <maya/MStatus.h>
#include <maya/MString.h>

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/filewritestream.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <system_error>
#include <utility>
#include <vector>

namespace velane {

namespace fs = std::filesystem;

namespace {

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

std::string errnoText(int error) { return std::generic_category().message(error); }

// ================================================================= writing

[[noreturn]] void writeFailure(const std::string& path, const std::string& why) {
    throw StatusException(StatusCode::kFailure, "Velane: cannot write the weights file " + quoted(path) + ": " + why);
}

// Where the text finally goes: `path` itself, or the file a symbolic link
// there points to (the link stays). Refuses folders, special files, files
// that cannot be written and missing folders before anything is created.
fs::path writeDestination(const std::string& path) {
    if (path.empty())
        writeFailure(path, "no file name given");
    std::error_code ec;
    fs::path target(path);
    if (fs::is_symlink(fs::symlink_status(target, ec))) {
        fs::path resolved = fs::weakly_canonical(target, ec);
        if (ec)
            writeFailure(path, "the link cannot be followed (" + ec.message() + ")");
        target = resolved;
    }
    const fs::file_status st = fs::status(target, ec);
    if (fs::exists(st)) {
        if (fs::is_directory(st))
            writeFailure(path, "it is a folder");
        if (!fs::is_regular_file(st))
            writeFailure(path, "it is not a regular file");
        // Opened for appending, nothing written: only asks whether it may be.
        std::FILE* probe = std::fopen(target.string().c_str(), "ab");
        if (!probe)
            writeFailure(path, errnoText(errno));
        std::fclose(probe);
        return target;
    }
    fs::path folder = target.parent_path();
    if (folder.empty())
        folder = ".";
    const fs::file_status folderStatus = fs::status(folder, ec);
    if (!fs::exists(folderStatus))
        writeFailure(path, "the folder " + quoted(folder.string()) + " does not exist");
    if (!fs::is_directory(folderStatus))
        writeFailure(path, quoted(folder.string()) + " is not a folder");
    return target;
}

// A new file beside the destination that becomes the destination only by
// commit(); otherwise it is closed and removed when this goes.
class TemporaryFile {
public:
    TemporaryFile(const fs::path& destination, const std::string& path) : destination_(destination), path_(path) {
        fs::path folder = destination.parent_path();
        std::random_device seed;
        std::mt19937_64 random((static_cast<uint64_t>(seed()) << 32) ^ seed());
        int error = 0;
        for (int attempt = 0; attempt < 16 && !file_; ++attempt) {
            char name[48];
            std::snprintf(name, sizeof name, ".velane-weights-%016llx.tmp", static_cast<unsigned long long>(random()));
            name_ = folder / name;
            // "x": never opens a file that already exists.
            file_ = std::fopen(name_.string().c_str(), "wbx");
            error = errno;
            if (!file_ && error != EEXIST)
                break;
        }
        if (!file_)
            writeFailure(path, "cannot create a file in its folder (" + errnoText(error) + ")");
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    ~TemporaryFile() {
        if (file_)
            std::fclose(file_);
        if (!committed_) {
            std::error_code ec;
            fs::remove(name_, ec);
        }
    }

    std::FILE* file() const { return file_; }

    // Closes the file (every write checked) and renames it onto the
    // destination, keeping the permissions of a file it replaces.
    void commit() {
        const bool failed = std::fflush(file_) != 0 || std::ferror(file_) != 0;
        const int error = errno;
        const bool closeFailed = std::fclose(file_) != 0;
        file_ = nullptr;
        if (failed || closeFailed)
            writeFailure(path_, errnoText(failed ? error : errno));
        std::error_code ec;
        const fs::file_status old = fs::status(destination_, ec);
        if (!ec && fs::is_regular_file(old))
            fs::permissions(name_, old.permissions(), ec);
        fs::rename(name_, destination_, ec);
        if (ec)
            writeFailure(path_, ec.message());
        committed_ = true;
    }

private:
    fs::path destination_;
    std::string path_;
    fs::path name_;
    std::FILE* file_ = nullptr;
    bool committed_ = false;
};

using PrettyFileWriter = rapidjson::PrettyWriter<rapidjson::FileWriteStream>;

// What the file says about the mesh, read before anything is written.
struct MeshText {
    MPointArray points;
    MIntArray triangleCounts;
    MIntArray triangleVertices;
};

MeshText readMesh(const SkinLayerManager& manager, const std::string& path) {
    MeshText mesh;
    MStatus status;
    MFnMesh fn(handleObject(manager.inputMesh), &status);
    if (status)
        status = fn.getPoints(mesh.points, MSpace::kObject);
    if (status)
        status = fn.getTriangles(mesh.triangleCounts, mesh.triangleVertices);
    if (!status)
        writeFailure(path, "the layers' mesh cannot be read");
    return mesh;
}

void writeKey(PrettyFileWriter& writer, const char* key) {
    writer.Key(key, static_cast<rapidjson::SizeType>(std::strlen(key)));
}

void writeMesh(const MeshText& mesh, PrettyFileWriter& writer) {
    writer.StartObject();
    writeKey(writer, "triangles");
    writer.StartArray();
    for (unsigned int i = 0; i < mesh.triangleVertices.length(); ++i)
        writer.Int(mesh.triangleVertices[i]);
    writer.EndArray();
    writeKey(writer, "vertPositions");
    writer.StartArray();
    for (unsigned int i = 0; i < mesh.points.length(); ++i) {
        const MPoint& p = mesh.points[i];
        writeJsonDouble(writer, p.x);
        writeJsonDouble(writer, p.y);
        writeJsonDouble(writer, p.z);
    }
    writer.EndArray();
    writer.EndObject();
}

// One array per influence column, in column order, keyed by the influence.
// The matrix is read a block of rows at a time into per-column runs, so the
// columns are written without striding through the whole matrix once each.
void writeLayerWeights(const LayerWeights& weights, PrettyFileWriter& writer, std::vector<float>& columns) {
    writer.StartObject();
    const uint32_t used = weights.hasData() ? weights.usedColumns() : 0;
    const uint32_t rows = weights.rows;
    columns.resize(static_cast<std::size_t>(used) * rows);
    constexpr uint32_t kBlock = 256;
    for (uint32_t first = 0; first < rows; first += kBlock) {
        const uint32_t last = std::min(rows, first + kBlock);
        for (uint32_t v = first; v < last; ++v) {
            const float* row = weights.row(v);
            for (uint32_t c = 0; c < used; ++c)
                columns[static_cast<std::size_t>(c) * rows + v] = row[c];
        }
    }
    for (uint32_t c = 0; c < used; ++c) {
        char key[16];
        const char* end = std::to_chars(key, key + sizeof key, weights.columnInfluences[c]).ptr;
        writer.Key(key, static_cast<rapidjson::SizeType>(end - key));
        writer.StartArray();
        const float* values = columns.data() + static_cast<std::size_t>(c) * rows;
        for (uint32_t v = 0; v < rows; ++v)
            writeJsonDouble(writer, static_cast<double>(values[v]));
        writer.EndArray();
    }
    writer.EndObject();
}

void writeLayers(const Layer& parent, PrettyFileWriter& writer, std::vector<float>& columns) {
    for (const Layer* layer : parent.children) {
        writer.StartObject();
        writeLayerMembers(*layer, writer);
        writeKey(writer, "influences");
        writeLayerWeights(layer->weights, writer, columns);
        writer.EndObject();
        writeLayers(*layer, writer, columns);
    }
}

// ================================================================= reading

using Value = rapidjson::Value;

// Reading one file: every refusal names the file and the place in it.
class FileReader {
public:
    explicit FileReader(const std::string& path) : path_(path) {}

    [[noreturn]] void fail(const std::string& why, StatusCode code = StatusCode::kInvalidParameter) const {
        throw StatusException(code, "Velane: cannot import the weights file " + quoted(path_) + ": " + why);
    }

    // The whole file, read straight into one uninitialised buffer.
    struct Text {
        std::unique_ptr<char[]> data;
        std::size_t size = 0;
    };
    Text readText() const {
        std::FILE* file = std::fopen(path_.c_str(), "rb");
        if (!file)
            fail(errnoText(errno), StatusCode::kFailure);
        std::error_code ec;
        const std::uintmax_t expected = fs::file_size(path_, ec);
        std::size_t capacity = ec ? std::size_t(1) << 16 : static_cast<std::size_t>(expected) + 1;
        Text text;
        text.data.reset(new char[capacity]);
        std::size_t n;
        while ((n = std::fread(text.data.get() + text.size, 1, capacity - text.size, file)) > 0) {
            text.size += n;
            if (text.size == capacity) {
                std::unique_ptr<char[]> larger(new char[capacity * 2]);
                std::memcpy(larger.get(), text.data.get(), text.size);
                text.data = std::move(larger);
                capacity *= 2;
            }
        }
        const bool failed = std::ferror(file) != 0;
        const int error = errno;
        std::fclose(file);
        if (failed)
            fail(errnoText(error), StatusCode::kFailure);
        return text;
    }

    // The member `name` of `object`: null when absent and not required.
    const Value* member(const Value& object, const char* name, const std::string& where, bool required) const {
        const auto it = object.FindMember(name);
        if (it != object.MemberEnd())
            return &it->value;
        if (required)
            fail(where + quoted(name) + " is missing");
        return nullptr;
    }

    const Value* array(const Value& object, const char* name, const std::string& where, bool required) const {
        const Value* value = member(object, name, where, required);
        if (value && !value->IsArray())
            fail(where + quoted(name) + " is not an array");
        return value;
    }

    const Value* object(const Value& object, const char* name, const std::string& where, bool required) const {
        const Value* value = member(object, name, where, required);
        if (value && !value->IsObject())
            fail(where + quoted(name) + " is not an object");
        return value;
    }

    // A weight: a float in 0..1. Values outside are clamped and counted in
    // `outside`, as loading a scene does.
    float fractionAt(const Value& value, const std::string& where, rapidjson::SizeType i, uint64_t& outside) const {
        const float f = floatAt(value, where, i);
        const double d = value.GetDouble();
        if (d >= 0.0 && d <= 1.0)
            return f;
        ++outside;
        return d > 0.0 ? 1.0f : 0.0f;
    }

    // A number a float holds (any JSON number kind).
    float floatAt(const Value& value, const std::string& where, rapidjson::SizeType i) const {
        if (!value.IsNumber())
            fail(where + "[" + std::to_string(i) + "] is not a number");
        const double d = value.GetDouble();
        if (!(std::fabs(d) <= static_cast<double>(FLT_MAX)))
            fail(where + "[" + std::to_string(i) + "] is outside the range of a float");
        return static_cast<float>(d);
    }

private:
    std::string path_;
};

MObject buildMesh(const FileReader& reader, const Value& mesh) {
    const std::string where = quoted("mesh") + ".";
    const Value& positions = *reader.array(mesh, "vertPositions", where, true);
    const Value& triangles = *reader.array(mesh, "triangles", where, true);
    if (positions.Size() % 3 != 0)
        reader.fail(where + quoted("vertPositions") + " holds " + std::to_string(positions.Size()) +
                    " numbers, not a multiple of 3");
    if (triangles.Size() % 3 != 0)
        reader.fail(where + quoted("triangles") + " holds " + std::to_string(triangles.Size()) +
                    " indices, not a multiple of 3");
    const rapidjson::SizeType vertexCount = positions.Size() / 3;
    const rapidjson::SizeType triangleCount = triangles.Size() / 3;

    const std::string positionsWhere = where + quoted("vertPositions");
    MPointArray points(vertexCount);
    for (rapidjson::SizeType v = 0; v < vertexCount; ++v)
        points.set(v, reader.floatAt(positions[3 * v], positionsWhere, 3 * v),
                   reader.floatAt(positions[3 * v + 1], positionsWhere, 3 * v + 1),
                   reader.floatAt(positions[3 * v + 2], positionsWhere, 3 * v + 2));

    const std::string trianglesWhere = where + quoted("triangles");
    MIntArray counts(triangleCount, 3);
    MIntArray connects(triangles.Size());
    for (rapidjson::SizeType i = 0; i < triangles.Size(); ++i) {
        const Value& index = triangles[i];
        if (!index.IsInt())
            reader.fail(trianglesWhere + "[" + std::to_string(i) + "] is not an integer");
        const int vertex = index.GetInt();
        if (vertex < 0 || static_cast<rapidjson::SizeType>(vertex) >= vertexCount)
            reader.fail(trianglesWhere + "[" + std::to_string(i) + "] is vertex " + std::to_string(vertex) +
                        ", outside the " + std::to_string(vertexCount) + " vertices of the mesh");
        connects[i] = vertex;
    }

    MStatus status;
    MFnMeshData dataFn;
    MObject data = dataFn.create(&status);
    if (status) {
        MFnMesh meshFn;
        meshFn.create(static_cast<int>(vertexCount), static_cast<int>(triangleCount), points, counts, connects, data,
                      &status);
    }
    if (!status)
        reader.fail("the mesh cannot be built (" + std::string(status.errorString().asChar()) + ")",
                    static_cast<StatusCode>(status.statusCode()));
    return data;
}

// The influence of a layer's "influences" key: its leading decimal digits (0
// when it has none).
int32_t influenceOfKey(const FileReader& reader, const Value& key, const std::string& where) {
    int64_t influence = 0;
    const char* text = key.GetString();
    for (rapidjson::SizeType i = 0; i < key.GetStringLength() && text[i] >= '0' && text[i] <= '9'; ++i) {
        influence = influence * 10 + (text[i] - '0');
        if (influence > layerdata::kMaxInfluenceIndex)
            reader.fail(where + quoted(key.GetString()) + " is an influence index above " +
                        std::to_string(layerdata::kMaxInfluenceIndex));
    }
    return static_cast<int32_t>(influence);
}

// Weights a file may ask for beyond four per byte of its text: 64 MB of
// columns that its short arrays leave to zeros.
constexpr uint64_t kSpareCells = uint64_t(1) << 24;

// The layers read so far, put in the tree once all are read.
struct ReadLayers {
    std::vector<Layer*> layers; // in the file's order
    // Per layer, where it goes (see layerdata::attachInOrder): the index in `layers`
    // of its parent, -1 for the root, -2 for outside the tree.
    std::vector<int32_t> parents;
    // Indices in `layers` by the file's ids. A layer whose id was already taken gets
    // another one in the manager, so parents are found by the file's ids, not the
    // manager's.
    std::map<int32_t, int32_t> byFileId;
    // Influence lookup entries of the layers so far (see readLayerWeights).
    std::size_t tableEntries = 0;
    // Weights outside 0..1, clamped.
    uint64_t outside = 0;
    // Weights the layers' matrices hold so far, and how many the file may ask
    // for (see readLayerWeights).
    uint64_t cells = 0;
    uint64_t cellBudget = 0;
};

// Counts the influence lookup entries (layerdata::kMaxInfluenceTableEntries
// bounds them), the matrix cells and the weights clamped into 0..1 in `read`.
// Arrays may be short (their missing numbers are zeros), so a few bytes of keys
// can ask for a column as long as the mesh: the cells of all layers together
// may not run far beyond what the file could hold.
void readLayerWeights(const FileReader& reader, const Value& influences, const std::string& where, Layer& layer,
                      ReadLayers& read) {
    std::size_t& tableEntries = read.tableEntries;
    uint64_t& outside = read.outside;
    const uint32_t vertexCount = layer.manager->vertexCount;
    LayerWeights& weights = layer.weights;
    if (influences.MemberCount() == 0)
        return;
    struct Column {
        int32_t influence;
        const Value* values;
        std::string where;
        uint32_t column;
    };
    std::vector<Column> columns;
    columns.reserve(influences.MemberCount());
    int32_t largest = -1;
    for (auto it = influences.MemberBegin(); it != influences.MemberEnd(); ++it) {
        std::string valuesWhere = where + quoted(it->name.GetString());
        const int32_t influence = influenceOfKey(reader, it->name, where);
        if (influence > largest) {
            if (tableEntries + static_cast<std::size_t>(influence) + 1 > layerdata::kMaxInfluenceTableEntries)
                reader.fail(valuesWhere + ": the influence indices of the layers together are too large");
            largest = influence;
        }
        if (!it->value.IsArray())
            reader.fail(valuesWhere + " is not an array");
        columns.push_back({influence, &it->value, std::move(valuesWhere), 0});
    }
    tableEntries += static_cast<std::size_t>(largest) + 1;

    // Keys naming the same influence ("3", "3a", a repeated key) share one column,
    // so the matrix is as wide as the distinct influences, not the keys.
    std::vector<int32_t> distinct;
    distinct.reserve(columns.size());
    for (const Column& c : columns)
        distinct.push_back(c.influence);
    std::sort(distinct.begin(), distinct.end());
    const auto distinctCount = static_cast<uint32_t>(std::unique(distinct.begin(), distinct.end()) - distinct.begin());
    read.cells += static_cast<uint64_t>(vertexCount) * distinctCount;
    if (read.cells > read.cellBudget)
        reader.fail(where.substr(0, where.size() - 1) + ": the layers' weights would take " +
                    std::to_string(read.cells) + " values, far more than the file holds");
    weights.resize(vertexCount, std::max(weights.columns, distinctCount), false);
    for (Column& c : columns)
        c.column = static_cast<uint32_t>(weights.ensureColumn(c.influence));

    // A block of rows at a time across all columns, so the rows being filled
    // stay in cache; numbers past the vertex count are checked and dropped.
    const uint32_t stride = weights.columns;
    constexpr uint32_t kBlock = 256;
    for (uint32_t first = 0; first < vertexCount; first += kBlock) {
        const uint32_t last = std::min(vertexCount, first + kBlock);
        for (const Column& c : columns) {
            const Value& values = *c.values;
            const uint32_t end = std::min(last, static_cast<uint32_t>(values.Size()));
            float* out = weights.data + c.column;
            for (uint32_t v = first; v < end; ++v)
                out[static_cast<std::size_t>(v) * stride] = reader.fractionAt(values[v], c.where, v, outside);
        }
    }
    for (const Column& c : columns)
        for (rapidjson::SizeType v = vertexCount; v < c.values->Size(); ++v)
            reader.floatAt((*c.values)[v], c.where, v);
}

// A weights file nests its arrays and objects four levels deep. Far deeper ones are
// refused before parsing: the parser, and the writer that echoes "influences", go
// one call deeper per level, and a few megabytes of "[" would run out of stack.
constexpr int kMaxJsonDepth = 64;

// Whether the brackets and braces outside strings of a JSON text nest deeper than
// `limit` (the text need not be valid JSON).
bool nestedDeeperThan(const char* text, std::size_t size, int limit) {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < size; ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit)
                return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

void readLayer(const FileReader& reader, const Value& element, rapidjson::SizeType index, SkinLayerManager& manager,
               ReadLayers& read) {
    const std::string where = quoted("layers") + "[" + std::to_string(index) + "]";
    if (!element.IsObject())
        reader.fail(where + " is not an object");
    const std::string in = where + ".";

    // Ids stay far enough below the largest int that the ids handed out after
    // them cannot run over it.
    constexpr int32_t kIdLimit = 1 << 30;
    int32_t fileId = 0;
    if (const Value* id = reader.member(element, "id", in, false)) {
        if (!id->IsInt() || id->GetInt() >= kIdLimit)
            reader.fail(in + quoted("id") + " is not a layer id below " + std::to_string(kIdLimit));
        fileId = id->GetInt();
    }
    Layer* layer = manager.createLayer(fileId);

    // A parent id naming no layer read before this one (its own included)
    // leaves the layer outside the tree.
    constexpr int32_t kRoot = -1, kOutside = -2;
    int32_t parent = kRoot;
    if (const Value* parentId = reader.member(element, "parentId", in, false)) {
        if (parentId->IsInt()) {
            const auto it = read.byFileId.find(parentId->GetInt());
            parent = parentId->GetInt() == 0 ? kRoot : it == read.byFileId.end() ? kOutside : it->second;
        } else if (parentId->IsInt64() || parentId->IsUint64()) {
            parent = kOutside;
        } else if (!parentId->IsNull()) {
            reader.fail(in + quoted("parentId") + " is neither a layer id nor null");
        }
    }
    if (fileId != 0)
        read.byFileId.emplace(fileId, static_cast<int32_t>(read.layers.size()));
    read.layers.push_back(layer);
    read.parents.push_back(parent);

    layer->name.clear();
    if (const Value* name = reader.member(element, "name", in, false)) {
        if (!name->IsString())
            reader.fail(in + quoted("name") + " is not a string");
        layer->name.assign(name->GetString(), name->GetStringLength());
    }
    const Value* enabled = reader.member(element, "enabled", in, false);
    layer->enabled = !(enabled && enabled->IsFalse());
    const Value* opacity = reader.member(element, "opacity", in, false);
    layer->opacity =
        opacity && opacity->IsNumber() ? static_cast<float>(std::clamp(opacity->GetDouble(), 0.0, 1.0)) : 1.0f;

    if (const Value* influences = reader.object(element, "influences", in, false))
        readLayerWeights(reader, *influences, in + quoted("influences") + ".", *layer, read);

    if (const Value* effects = reader.object(element, "effects", in, false)) {
        MirrorEffectConfig& config = layer->effects.config;
        const std::pair<const char*, bool*> flags[] = {{"mirrorMask", &config.mirrorMask},
                                                       {"mirrorWeights", &config.mirrorWeights},
                                                       {"mirrorDq", &config.mirrorDq}};
        for (const auto& [name, flag] : flags) {
            const Value* value = reader.member(*effects, name, in, false);
            if (value && value->IsBool())
                *flag = value->GetBool();
        }
    }
}

} // namespace

void exportJsonWeightsFile(const SkinLayerManager& manager, const std::string& path) {
    const fs::path destination = writeDestination(path);
    const MeshText mesh = readMesh(manager, path);
    std::vector<InfluenceInfo> influences;
    if (manager.skinCluster)
        influences = readInfluences(SkinClusterPlugs(handleObject(manager.skinCluster)));

    TemporaryFile file(destination, path);
    std::vector<char> buffer(1 << 16);
    rapidjson::FileWriteStream stream(file.file(), buffer.data(), buffer.size());
    PrettyFileWriter writer(stream);
    writer.SetIndent(' ', 4);
    writer.SetFormatOptions(rapidjson::kFormatSingleLineArray);

    writer.StartObject();
    writeKey(writer, "mesh");
    writeMesh(mesh, writer);
    writeKey(writer, "influences");
    writeInfluenceInfoJson(influences, writer);
    writeKey(writer, "layers");
    writer.StartArray();
    std::vector<float> columns;
    writeLayers(*manager.root, writer, columns);
    writer.EndArray();
    writer.EndObject();
    stream.Flush();
    file.commit();
}

std::string importJsonWeightsFile(const std::string& path) {
    const FileReader::Text text = FileReader(path).readText();
    return importJsonWeightsText(text.data.get(), text.size, path);
}

std::string importJsonWeightsText(const char* text, std::size_t size, const std::string& path) {
    const FileReader reader(path);
    if (nestedDeeperThan(text, size, kMaxJsonDepth))
        reader.fail("arrays and objects are nested deeper than " + std::to_string(kMaxJsonDepth) + " levels");
    rapidjson::Document document;
    document.Parse<rapidjson::kParseDefaultFlags>(text, size);
    if (document.HasParseError())
        reader.fail(std::string("not valid JSON: ") + rapidjson::GetParseError_En(document.GetParseError()) +
                    " (at byte " + std::to_string(document.GetErrorOffset()) + ")");
    if (!document.IsObject())
        reader.fail("the document is not a JSON object");

    const Value& meshValue = *reader.object(document, "mesh", "", true);
    const Value* influences = reader.array(document, "influences", "", false);
    if (influences)
        for (rapidjson::SizeType i = 0; i < influences->Size(); ++i)
            if (!(*influences)[i].IsObject())
                reader.fail(quoted("influences") + "[" + std::to_string(i) + "] is not an object");
    const Value* layers = reader.array(document, "layers", "", false);

    // Everything is built aside and only put in the slot once the whole file
    // has been read.
    ReferenceMesh fresh;
    if (influences) {
        // What a transfer from the file can map from.
        fresh.listsInfluences = true;
        for (const Value& influence : influences->GetArray()) {
            const auto index = influence.FindMember("index");
            if (index != influence.MemberEnd() && index->value.IsUint())
                fresh.influences.push_back(index->value.GetUint());
        }
    }
    fresh.meshData = buildMesh(reader, meshValue);
    fresh.manager = std::make_unique<SkinLayerManager>();
    fresh.manager->setInputMesh(mayaHandle(fresh.meshData));
    ReadLayers read;
    read.cellBudget = 4 * static_cast<uint64_t>(size) + kSpareCells;
    if (layers) {
        for (rapidjson::SizeType i = 0; i < layers->Size(); ++i)
            readLayer(reader, (*layers)[i], i, *fresh.manager, read);
        layerdata::attachInOrder(*fresh.manager->root, read.layers, read.parents);
    }

    rapidjson::StringBuffer result;
    rapidjson::Writer<rapidjson::StringBuffer> writer(result);
    writer.StartObject();
    writer.Key("influences");
    if (influences) {
        // The parser reads a number just past the largest double as infinity,
        // which the writer refuses: the copy would stop half-way.
        if (!influences->Accept(writer))
            reader.fail(quoted("influences") + " holds a number outside the range of a double");
    } else {
        writer.Null();
    }
    writer.EndObject();

    replaceReferenceMesh(std::move(fresh));
    if (read.outside)
        MGlobal::displayWarning(MString(("Velane: the weights file " + quoted(path) + " held " +
                                         std::to_string(read.outside) + " weights outside 0..1; they were clamped")
                                            .c_str()));
    return std::string(result.GetString(), result.GetSize());
}

} // namespace velane
