// Scene files: the mayaAscii text form and the host's own chunked binary form.
#pragma once

#include <maya/MStatus.h>

#include "cmd/args.h"

#include <string>
#include <utility>
#include <vector>

class MPlug;

namespace mh {
struct PlugRef;
}

namespace mh {

// One stored plug value, addressed relative to its node ("t.tx", "wl[3].w[1]", "ld").
struct AttrRecord {
    enum Kind { Number, String, Matrix, Mesh, PluginData };
    std::string path;
    Kind kind = Number;
    double number = 0.0;
    std::string text;
    std::vector<double> values; // matrix (16), or mesh points (3 per vertex)
    std::vector<int> counts, connects, uvIds;
    std::vector<double> us, vs;
    std::string dataType;       // plug-in data type name
    std::vector<Arg> asciiArgs; // what readASCII receives
    std::string binary;         // what readBinary receives
};

struct NodeRecord {
    std::string type, name, parent;
    std::vector<AttrRecord> attrs;
};

struct SceneModel {
    std::vector<std::pair<std::string, std::string>>
    requires; // plug-in name, version
    std::vector<NodeRecord> nodes;
    std::vector<std::pair<std::string, std::string>> connections; // "node.plug" pairs
};

enum class DataForm { Ascii, Binary };

// Every node, storable value and connection of the scene. Plug-in data values are written with
// writeASCII or writeBinary according to `form`.
MStatus captureScene(DataForm form, SceneModel& model, std::string& error);
// Checks that every required plug-in is loaded and every type known (nothing changes when not),
// then replaces the scene with the model (`replaced` tells whether the old scene was already gone on failure).
MStatus applyScene(const SceneModel& model, std::string& error, bool* replaced = nullptr);

std::string writeAscii(const SceneModel& model, const std::string& fileName);
MStatus readAscii(const std::string& text, SceneModel& model, std::string& error);
std::string writeBinary(const SceneModel& model);
MStatus readBinary(const std::string& bytes, SceneModel& model, std::string& error);

// Sets a plug from setAttr arguments (type "" for plain numbers, "string", "matrix", "mesh" or a
// plug-in data type name).
MStatus setPlugValue(MPlug& plug, const std::string& type, const std::vector<Arg>& values, std::string& error);
MStatus applyRecord(MPlug& plug, const AttrRecord& rec, std::string& error);
// "wl[3].w[1]" below a node, creating array elements as needed; false when an attribute is absent.
bool resolveRelativePlug(const std::string& nodeName, const std::string& path, MPlug& plug);

// A plug's name below its node as Maya writes it: "tx", "wl[3].w[1]".
std::string relativeName(const PlugRef& ref, bool longNames = false);

// file -save / -open
MStatus saveScene(const std::string& path, DataForm form, std::string& error);
// A failure while the file's nodes were being made clears the scene (sceneCleared set) rather than keep part of it.
MStatus openScene(const std::string& path, std::string& error, bool* sceneCleared = nullptr);

} // namespace mh
