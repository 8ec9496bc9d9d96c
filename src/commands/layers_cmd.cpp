#include "commands/layers_cmd.h"

#include "engine/layer_json.h"
#include "host/layer_data_node.h"
#include "host/selection_weights.h"
#include "host/skin_cluster_access.h"

#include <maya/MDoubleArray.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MGlobal.h>
#include <maya/MObject.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <iostream>

using namespace SkinLayerChanges;
using velane::Layer;
using velane::SkinLayerManager;
using velane::StatusCode;
using velane::StatusException;

namespace velane {

std::map<int, std::array<float, 4>>& indexedDisplayColours() {
    static std::map<int, std::array<float, 4>> colours;
    return colours;
}

namespace {
std::vector<std::string> splitComma(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        std::size_t comma = text.find(',', start);
        parts.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return parts;
}

bool parseInt(const std::string& text, long& out) {
    const char* begin = text.c_str();
    while (std::isspace(static_cast<unsigned char>(*begin)))
        ++begin;
    if (!*begin)
        return false;
    char* end = nullptr;
    errno = 0;
    out = std::strtol(begin, &end, 10);
    while (end && std::isspace(static_cast<unsigned char>(*end)))
        ++end;
    return errno == 0 && end && *end == '\0' && out >= INT32_MIN && out <= INT32_MAX;
}
} // namespace

int32_t parsePaintTarget(const std::string& text) {
    if (text == "mask")
        return kPaintTargetMask;
    if (text == "dq")
        return kPaintTargetDq;
    long value = 0;
    if (!parseInt(text, value))
        throw StatusException(StatusCode::kFailure,
                              "invalid paint target \"" + text + "\": expected \"mask\", \"dq\" or an influence index");
    return static_cast<int32_t>(value);
}

std::vector<double> parseNumberList(const std::string& text) {
    std::vector<double> values;
    if (text.empty())
        return values;
    for (const std::string& part : splitComma(text))
        values.push_back(std::strtod(part.c_str(), nullptr)); // a non-number reads as 0
    return values;
}

} // namespace velane

namespace {

// Long and short flag names.
#define FLAG(name, lng, shrt)                                                                                          \
    const char* const name = shrt;                                                                                     \
    const char* const name##Long = lng;

FLAG(kUndoEnabled, "-undoEnabled", "-ue")
FLAG(kAddLayer, "-addLayer", "-add")
FLAG(kForceEmpty, "-forceEmpty", "-fe")
FLAG(kRemoveLayer, "-removeLayer", "-rm")
FLAG(kLayerAttributesJson, "-layerAttributesJson", "-la")
FLAG(kName, "-name", "-n")
FLAG(kOpacity, "-opacity", "-o")
// "-e" is the host's edit flag, so "-enabled" takes "-en" as its short name.
FLAG(kEnabled, "-enabled", "-en")
FLAG(kListLayers, "-listLayers", "-ll")
FLAG(kLayerId, "-layerId", "-id")
FLAG(kParent, "-parent", "-p")
FLAG(kCurrentLayer, "-currentLayer", "-cl")
FLAG(kPaintTarget, "-paintTarget", "-pt")
FLAG(kHasPaintTarget, "-hasPaintTarget", "-hi")
FLAG(kLayerDataAttach, "-layerDataAttach", "-lda")
FLAG(kLayerDataAttachTarget, "-layerDataAttachTarget", "-ldt")
FLAG(kLayerDataNode, "-layerDataNode", "-ldn")
FLAG(kUsedInfluences, "-usedInfluences", "-lui")
FLAG(kInfluencesMapping, "-influencesMapping", "-im")
FLAG(kConfigureMirrorEffect, "-configureMirrorEffect", "-cme")
FLAG(kMirrorLayerWeights, "-mirrorLayerWeights", "-mlw")
FLAG(kMirrorLayerMask, "-mirrorLayerMask", "-mlm")
FLAG(kMirrorLayerDq, "-mirrorLayerDq", "-mld")
FLAG(kMirrorWidth, "-mirrorWidth", "-mw")
FLAG(kMirrorAxis, "-mirrorAxis", "-ma")
FLAG(kMirrorDirection, "-mirrorDirection", "-md")
FLAG(kConfigureMirrorMapping, "-configureMirrorMapping", "-cmm")
FLAG(kTransferSkinData, "-transferSkinData", "-tsd")
FLAG(kVertexTransferMode, "-vertexTransferMode", "-vtm")
FLAG(kTransparencyToMask, "-transparencyToMask", "-ttm")
FLAG(kMaskToTransparency, "-maskToTransparency", "-mtt")
FLAG(kLayerIndex, "-layerIndex", "-li")
FLAG(kNumChildren, "-numChildren", "-nch")
FLAG(kVertexWeights, "-vertexWeights", "-w")
FLAG(kCreateWeightsSnapshot, "-createWeightsSnapshot", "-ws")
FLAG(kVertexCount, "-vertexCount", "-vc")
FLAG(kInfluenceLimitPerVertex, "-influenceLimitPerVertex", "-il")
FLAG(kInfluenceInfo, "-influenceInfo", "-ini")
FLAG(kSkinClusterWriteMode, "-skinClusterWriteMode", "-swm")
FLAG(kLayerMergeDown, "-layerMergeDown", "-lmd")
FLAG(kPruneWeights, "-pruneWeights", "-pw")
FLAG(kPruneMask, "-pruneMask", "-plm")
FLAG(kPruneWeightsThreshold, "-pruneWeightsThreshold", "-pwt")
FLAG(kPruneWeightsFilterThreshold, "-pruneWeightsFilterThreshold", "-pft")
FLAG(kVertexSelectionWeights, "-vertexSelectionWeights", "-vsw")
FLAG(kWeightsBufferSize, "-weightsBufferSize", "-wbs")
FLAG(kIndexedColorIndex, "-indexedColorIndex", "-ici")
FLAG(kIndexedColorValue, "-indexedColorValue", "-icv")
FLAG(kSuspendUpdates, "-suspendUpdates", "-bu")
FLAG(kClipboard, "-clipboard", "-cpb")
#undef FLAG

[[noreturn]] void fail(StatusCode code, const std::string& message) { throw StatusException(code, message); }
[[noreturn]] void invalid(const std::string& message) { fail(StatusCode::kInvalidParameter, message); }

int mirrorDirectionFor(unsigned int value) {
    switch (value) {
    case 1: return 1;
    case 2: return 3;
    case 3: return 0;
    default: return 2;
    }
}

int32_t vertexTransferModeFor(const std::string& text) {
    if (text == "uvSpace")
        return 1;
    if (text == "vertexId")
        return 2;
    return 0;
}

int32_t mirrorAxisFor(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    if (text == "y")
        return 1;
    if (text == "z")
        return 2;
    return 0;
}

std::vector<velane::InfluencePair> influencePairsFor(const std::string& text) {
    std::vector<velane::InfluencePair> pairs;
    std::vector<double> values = velane::parseNumberList(text);
    for (std::size_t i = 0; i + 1 < values.size(); i += 2)
        pairs.push_back({static_cast<int32_t>(values[i]), static_cast<int32_t>(values[i + 1])});
    return pairs;
}

// Marker: a failure with a status but no message.
struct SilentFailure {
    MStatus status;
};

} // namespace

const char* const vlSkinLayerCmd::commandName = "vln2Layers";

void* vlSkinLayerCmd::creator() { return new vlSkinLayerCmd(); }

MSyntax vlSkinLayerCmd::syntaxCreator() {
    MSyntax s;
    s.setObjectType(MSyntax::kSelectionList, 0);
    s.useSelectionAsDefault(true);
    s.enableQuery(true);
    s.enableEdit(true);
    s.addFlag(kUndoEnabled, kUndoEnabledLong, MSyntax::kBoolean);
    s.addFlag(kAddLayer, kAddLayerLong);
    s.addFlag(kForceEmpty, kForceEmptyLong, MSyntax::kBoolean);
    s.addFlag(kRemoveLayer, kRemoveLayerLong);
    s.addFlag(kLayerAttributesJson, kLayerAttributesJsonLong);
    s.addFlag(kName, kNameLong, MSyntax::kString);
    s.addFlag(kOpacity, kOpacityLong, MSyntax::kDouble);
    s.addFlag(kEnabled, kEnabledLong, MSyntax::kBoolean);
    s.addFlag(kListLayers, kListLayersLong);
    s.addFlag(kLayerId, kLayerIdLong, MSyntax::kLong);
    s.addFlag(kParent, kParentLong, MSyntax::kLong);
    s.addFlag(kCurrentLayer, kCurrentLayerLong, MSyntax::kLong);
    s.addFlag(kPaintTarget, kPaintTargetLong, MSyntax::kString);
    s.addFlag(kHasPaintTarget, kHasPaintTargetLong, MSyntax::kBoolean);
    s.addFlag(kLayerDataAttach, kLayerDataAttachLong);
    s.addFlag(kLayerDataAttachTarget, kLayerDataAttachTargetLong);
    s.addFlag(kLayerDataNode, kLayerDataNodeLong);
    s.addFlag(kUsedInfluences, kUsedInfluencesLong);
    s.addFlag(kInfluencesMapping, kInfluencesMappingLong, MSyntax::kString);
    s.addFlag(kConfigureMirrorEffect, kConfigureMirrorEffectLong);
    s.addFlag(kMirrorLayerWeights, kMirrorLayerWeightsLong, MSyntax::kBoolean);
    s.addFlag(kMirrorLayerMask, kMirrorLayerMaskLong, MSyntax::kBoolean);
    s.addFlag(kMirrorLayerDq, kMirrorLayerDqLong, MSyntax::kBoolean);
    s.addFlag(kMirrorWidth, kMirrorWidthLong, MSyntax::kDouble);
    s.addFlag(kMirrorAxis, kMirrorAxisLong, MSyntax::kString);
    s.addFlag(kMirrorDirection, kMirrorDirectionLong, MSyntax::kUnsigned);
    s.addFlag(kConfigureMirrorMapping, kConfigureMirrorMappingLong);
    s.addFlag(kTransferSkinData, kTransferSkinDataLong);
    s.addFlag(kVertexTransferMode, kVertexTransferModeLong, MSyntax::kString);
    s.addFlag(kTransparencyToMask, kTransparencyToMaskLong);
    s.addFlag(kMaskToTransparency, kMaskToTransparencyLong);
    s.addFlag(kLayerIndex, kLayerIndexLong, MSyntax::kLong);
    s.addFlag(kNumChildren, kNumChildrenLong, MSyntax::kLong);
    s.addFlag(kVertexWeights, kVertexWeightsLong, MSyntax::kString);
    s.addFlag(kCreateWeightsSnapshot, kCreateWeightsSnapshotLong);
    s.addFlag(kVertexCount, kVertexCountLong, MSyntax::kLong);
    s.addFlag(kInfluenceLimitPerVertex, kInfluenceLimitPerVertexLong, MSyntax::kLong);
    s.addFlag(kInfluenceInfo, kInfluenceInfoLong);
    s.addFlag(kSkinClusterWriteMode, kSkinClusterWriteModeLong);
    s.addFlag(kLayerMergeDown, kLayerMergeDownLong);
    s.addFlag(kPruneWeights, kPruneWeightsLong);
    s.addFlag(kPruneMask, kPruneMaskLong);
    s.addFlag(kPruneWeightsThreshold, kPruneWeightsThresholdLong, MSyntax::kDouble);
    s.addFlag(kPruneWeightsFilterThreshold, kPruneWeightsFilterThresholdLong, MSyntax::kDouble);
    s.addFlag(kVertexSelectionWeights, kVertexSelectionWeightsLong);
    s.addFlag(kWeightsBufferSize, kWeightsBufferSizeLong, MSyntax::kLong);
    s.addFlag(kIndexedColorIndex, kIndexedColorIndexLong, MSyntax::kLong);
    s.addFlag(kIndexedColorValue, kIndexedColorValueLong, MSyntax::kString);
    s.addFlag(kSuspendUpdates, kSuspendUpdatesLong, MSyntax::kBoolean);
    s.addFlag(kClipboard, kClipboardLong, MSyntax::kString);
    // Queries name their layer and paint target with arguments.
    s.makeFlagQueryWithFullArgs(kLayerId, false);
    s.makeFlagQueryWithFullArgs(kPaintTarget, false);
    return s;
}

bool vlSkinLayerCmd::has(const char* flag) const { return argData->isFlagSet(flag); }

bool vlSkinLayerCmd::boolArg(const char* flag) const {
    bool value = false;
    if (!argData->getFlagArgument(flag, 0, value))
        fail(StatusCode::kFailure, std::string("could not read the argument of ") + flag);
    return value;
}

int vlSkinLayerCmd::intArg(const char* flag) const {
    int value = 0;
    if (!argData->getFlagArgument(flag, 0, value))
        fail(StatusCode::kFailure, std::string("could not read the argument of ") + flag);
    return value;
}

double vlSkinLayerCmd::doubleArg(const char* flag) const {
    double value = 0.0;
    if (!argData->getFlagArgument(flag, 0, value))
        fail(StatusCode::kFailure, std::string("could not read the argument of ") + flag);
    return value;
}

std::string vlSkinLayerCmd::stringArg(const char* flag) const {
    MString value;
    if (!argData->getFlagArgument(flag, 0, value))
        fail(StatusCode::kFailure, std::string("could not read the argument of ") + flag);
    return value.asChar();
}

SkinLayerManager& vlSkinLayerCmd::requireManager() const {
    if (!primary)
        fail(StatusCode::kFailure, "no layer info detected");
    return *primary;
}

Layer* vlSkinLayerCmd::layerById() const {
    SkinLayerManager& manager = requireManager();
    if (has(kLayerId)) {
        int id = intArg(kLayerId);
        Layer* layer = id > 0 ? manager.findLayer(static_cast<uint32_t>(id)) : nullptr;
        if (layer)
            return layer;
    }
    invalid("target layer is not available");
}

Layer* vlSkinLayerCmd::layerByIdOrCurrent() const {
    SkinLayerManager& manager = requireManager();
    if (has(kLayerId)) {
        int id = intArg(kLayerId);
        if (Layer* layer = id > 0 ? manager.findLayer(static_cast<uint32_t>(id)) : nullptr)
            return layer;
    }
    if (manager.currentLayer && manager.currentLayer != manager.root)
        return manager.currentLayer;
    invalid("target layer is not available");
}

MStatus vlSkinLayerCmd::doIt(const MArgList& args) {
    try {
        return run(args);
    } catch (const StatusException& e) {
        displayError(e.what());
        return MStatus(static_cast<MStatus::MStatusCode>(e.codeValue()));
    } catch (const SilentFailure& e) {
        return e.status;
    } catch (const std::exception& e) {
        displayError(e.what());
        return MStatus::kFailure;
    }
}

MStatus vlSkinLayerCmd::run(const MArgList& args) {
    MStatus status;
    MArgDatabase database(syntax(), args, &status);
    if (!status)
        fail(StatusCode::kFailure, "initialize arg data");
    struct Scope {
        const MArgDatabase*& slot;
        ~Scope() { slot = nullptr; }
    } scope{argData};
    argData = &database;
    if (!database.getObjects(selection))
        fail(StatusCode::kFailure, "arg data: get objects");

    for (unsigned int i = 0; i < selection.length() && !secondary; ++i) {
        MObject object;
        if (!selection.getDependNode(i, object))
            continue;
        SkinLayerManager* manager = velane::managerFor(object);
        if (!manager)
            continue;
        if (!primary)
            primary = manager;
        else
            secondary = manager;
    }

    if (database.isQuery() && !database.isEdit()) {
        runQuery();
        return MStatus::kSuccess;
    }

    if (has(kConfigureMirrorMapping)) {
        SkinLayerManager& manager = requireManager();
        if (has(kMirrorAxis))
            manager.setMirrorAxis(mirrorAxisFor(stringArg(kMirrorAxis)));
        if (has(kVertexTransferMode))
            manager.setVertexTransferMode(vertexTransferModeFor(stringArg(kVertexTransferMode)));
        if (has(kInfluencesMapping))
            manager.setInfluencesMapping(influencePairsFor(stringArg(kInfluencesMapping)));
        if (has(kMirrorWidth))
            manager.setMirrorWidth(doubleArg(kMirrorWidth));
        return MStatus::kSuccess;
    }

    if (has(kSuspendUpdates)) {
        SkinLayerManager& manager = requireManager();
        if (boolArg(kSuspendUpdates))
            manager.acquireUpdateLock();
        else if (manager.updateLockDepth > 0) // an unmatched release must not unbalance the lock
            manager.releaseUpdateLock();
    }

    if (has(kWeightsBufferSize)) {
        int columns = intArg(kWeightsBufferSize);
        Layer* layer = layerById();
        layer->weights.reserveColumns(static_cast<uint32_t>(std::max(columns, 0)));
    } else if (!has(kIndexedColorIndex)) {
        change = buildChange();
        if (change) {
            change->manager = primary;
            change->command = this;
            change->undoable = has(kUndoEnabled) ? boolArg(kUndoEnabled) : true;
            change->doIt();
        }
    } else {
        int index = intArg(kIndexedColorIndex);
        std::vector<double> rgb;
        if (has(kIndexedColorValue)) {
            std::vector<std::string> parts;
            std::string text = stringArg(kIndexedColorValue);
            std::size_t start = 0;
            while (true) {
                std::size_t comma = text.find(',', start);
                parts.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
                if (comma == std::string::npos)
                    break;
                start = comma + 1;
            }
            for (const std::string& part : parts) {
                char* end = nullptr;
                double v = std::strtod(part.c_str(), &end);
                while (end && std::isspace(static_cast<unsigned char>(*end)))
                    ++end;
                if (part.empty() || !end || *end != '\0')
                    break;
                rgb.push_back(v);
            }
            if (rgb.size() != parts.size())
                rgb.clear();
        }
        if (rgb.size() != 3)
            invalid("invalid color value");
        velane::indexedDisplayColours()[index] = {static_cast<float>(rgb[0]), static_cast<float>(rgb[1]),
                                                  static_cast<float>(rgb[2]), 1.0f};
    }
    return MStatus::kSuccess;
}

std::unique_ptr<SkinLayerChange> vlSkinLayerCmd::buildChange() {
    const bool edit = argData->isEdit();

    if (has(kAddLayer)) {
        SkinLayerManager& manager = requireManager();
        if (!has(kName))
            invalid("layer name is required when adding layer");
        Layer* parent = manager.root;
        if (has(kParent)) {
            int id = intArg(kParent);
            if (Layer* found = id >= 0 ? manager.findLayer(static_cast<uint32_t>(id)) : nullptr)
                parent = found;
        }
        bool forceEmpty = has(kForceEmpty) && boolArg(kForceEmpty);
        return std::make_unique<AddLayer>(parent, stringArg(kName), forceEmpty);
    }
    if (has(kParent)) {
        SkinLayerManager& manager = requireManager();
        Layer* layer = nullptr;
        if (has(kLayerId)) {
            int id = intArg(kLayerId);
            layer = id > 0 ? manager.findLayer(static_cast<uint32_t>(id)) : nullptr;
        }
        if (!layer)
            invalid("no layer specified");
        int parentId = intArg(kParent);
        Layer* parent = parentId >= 0 ? manager.findLayer(static_cast<uint32_t>(parentId)) : nullptr;
        if (!parent)
            invalid("no parent under given ID");
        return std::make_unique<ChangeLayerParent>(layer, parent);
    }
    if (has(kRemoveLayer)) {
        requireManager();
        return std::make_unique<RemoveLayer>(layerById()->id);
    }
    if (primary && edit && has(kName))
        return std::make_unique<ChangeLayerName>(layerById(), stringArg(kName));
    if (primary && edit && has(kOpacity))
        return std::make_unique<ChangeOpacity>(layerById(), static_cast<float>(doubleArg(kOpacity)));
    if (primary && edit && has(kEnabled))
        return std::make_unique<ChangeEnabled>(layerById(), boolArg(kEnabled));
    if (has(kCurrentLayer)) {
        SkinLayerManager& manager = requireManager();
        int id = intArg(kCurrentLayer);
        Layer* layer = id >= 0 ? manager.findLayer(static_cast<uint32_t>(id)) : nullptr;
        if (!layer)
            invalid("no layer under given ID");
        return std::make_unique<ChangeCurrentLayer>(layer == manager.root ? nullptr : layer);
    }
    if (has(kVertexWeights) && has(kPaintTarget)) {
        requireManager();
        int32_t target = velane::parsePaintTarget(stringArg(kPaintTarget));
        std::vector<double> values = velane::parseNumberList(stringArg(kVertexWeights));
        return std::make_unique<SetLayerWeights>(layerById(), std::move(values), target);
    }
    if (has(kCreateWeightsSnapshot)) {
        requireManager();
        return std::make_unique<CreateLayerWeightsSnapshot>(layerById());
    }
    if (has(kClipboard)) {
        requireManager();
        Layer* layer = layerById();
        std::string op = stringArg(kClipboard);
        if (op == "copy" || op == "cut") {
            std::vector<int32_t> targets;
            if (has(kPaintTarget)) {
                std::string text = stringArg(kPaintTarget);
                std::size_t start = 0;
                while (!text.empty()) {
                    std::size_t comma = text.find(',', start);
                    targets.push_back(velane::parsePaintTarget(
                        text.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
                    if (comma == std::string::npos)
                        break;
                    start = comma + 1;
                }
            }
            if (targets.empty())
                invalid("no targets");
            return std::make_unique<CutCopyLayerWeights>(layer, std::move(targets), op == "cut");
        }
        if (op == "pasteReplace")
            return std::make_unique<PasteLayerWeights>(layer, velane::PasteMode::Replace);
        if (op == "pasteAdd")
            return std::make_unique<PasteLayerWeights>(layer, velane::PasteMode::Add);
        if (op == "pasteSubtract")
            return std::make_unique<PasteLayerWeights>(layer, velane::PasteMode::Subtract);
        invalid("invalid clipboard operation");
    }
    if (has(kPaintTarget)) {
        requireManager();
        int32_t target = velane::parsePaintTarget(stringArg(kPaintTarget));
        return std::make_unique<ChangeCurrentInfluence>(layerByIdOrCurrent(), target);
    }
    if (has(kLayerDataAttach)) {
        MObject cluster = velane::firstSkinClusterInSelection(selection, 1);
        if (cluster.isNull())
            invalid("could not attached skin cluster to selection");
        return std::make_unique<AttachData>(cluster);
    }
    if (has(kConfigureMirrorEffect)) {
        requireManager();
        Layer* layer = layerById();
        velane::MirrorEffectConfig config = layer->effects.config;
        if (has(kMirrorLayerMask))
            config.mirrorMask = boolArg(kMirrorLayerMask);
        if (has(kMirrorLayerDq))
            config.mirrorDq = boolArg(kMirrorLayerDq);
        if (has(kMirrorLayerWeights))
            config.mirrorWeights = boolArg(kMirrorLayerWeights);
        return std::make_unique<LayerMirrorEffectsChange>(layer, config);
    }
    if (has(kMirrorLayerWeights) || has(kMirrorLayerMask) || has(kMirrorLayerDq)) {
        requireManager();
        if (has(kMirrorWidth))
            invalid("Mirror width has to be preconfigured via separate call");
        Layer* layer = layerByIdOrCurrent();
        velane::MirrorEffectConfig options;
        options.direction = 3;
        if (has(kMirrorDirection)) {
            unsigned int value = 0;
            if (!argData->getFlagArgument(kMirrorDirection, 0, value))
                fail(StatusCode::kFailure, "could not read the argument of -md");
            options.direction = mirrorDirectionFor(value);
        }
        options.mirrorWeights = has(kMirrorLayerWeights) && boolArg(kMirrorLayerWeights);
        options.mirrorMask = has(kMirrorLayerMask) && boolArg(kMirrorLayerMask);
        options.mirrorDq = has(kMirrorLayerDq) && boolArg(kMirrorLayerDq);
        return std::make_unique<MirrorLayer>(layer, options);
    }
    if (has(kTransparencyToMask)) {
        requireManager();
        return std::make_unique<TransparencyToMask>(layerById());
    }
    if (has(kMaskToTransparency)) {
        requireManager();
        return std::make_unique<MaskToTransparency>(layerById());
    }
    if (has(kLayerIndex)) {
        SkinLayerManager& manager = requireManager();
        Layer* layer = nullptr;
        if (has(kLayerId)) {
            int id = intArg(kLayerId);
            layer = id > 0 ? manager.findLayer(static_cast<uint32_t>(id)) : nullptr;
        }
        if (!layer)
            invalid("no layer specified");
        return std::make_unique<ChangeLayerIndex>(layer, intArg(kLayerIndex));
    }
    if (has(kInfluenceLimitPerVertex)) {
        requireManager();
        return std::make_unique<SetMaxInfluencesPerVert>(intArg(kInfluenceLimitPerVertex));
    }
    if (has(kPruneWeightsFilterThreshold)) {
        std::cout << "Setting prune weights filter threshold" << std::endl;
        requireManager();
        return std::make_unique<SetPruneFilterValue>(static_cast<float>(doubleArg(kPruneWeightsFilterThreshold)));
    }
    if (has(kTransferSkinData)) {
        requireManager();
        if (!secondary)
            fail(StatusCode::kFailure, "no second mesh detected");
        if (secondary == primary)
            fail(StatusCode::kFailure, "cannot transfer onto self");
        std::vector<velane::InfluencePair> pairs;
        if (has(kInfluencesMapping))
            pairs = influencePairsFor(stringArg(kInfluencesMapping));
        int32_t mode = has(kVertexTransferMode) ? vertexTransferModeFor(stringArg(kVertexTransferMode)) : 0;
        return std::make_unique<TransferWeightsChange>(secondary, std::move(pairs), mode);
    }
    if (edit && has(kLayerMergeDown)) {
        requireManager();
        return std::make_unique<MergeLayerChange>(layerById());
    }
    if (edit && (has(kPruneWeights) || has(kPruneMask))) {
        requireManager();
        if (!has(kPruneWeightsThreshold))
            invalid("prune threshold is required");
        float threshold = static_cast<float>(doubleArg(kPruneWeightsThreshold));
        return std::make_unique<PruneWeightsChange>(layerById(), threshold, has(kPruneWeights), has(kPruneMask));
    }
    return nullptr;
}

void vlSkinLayerCmd::runQuery() {
    if (has(kListLayers)) {
        setResult(MString(requireManager().writeLayerListJson().c_str()));
        return;
    }
    if (has(kLayerAttributesJson)) {
        requireManager();
        setResult(MString(velane::writeLayerJson(*layerById()).c_str()));
        return;
    }
    if (has(kInfluenceInfo)) {
        MObject cluster = velane::firstSkinClusterInSelection(selection, 1);
        if (cluster.isNull())
            throw SilentFailure{MStatus::kInvalidParameter};
        velane::SkinClusterPlugs plugs(cluster);
        setResult(MString(velane::writeInfluenceInfoJson(velane::readInfluences(plugs)).c_str()));
        return;
    }
    if (has(kSkinClusterWriteMode)) {
        setResult(requireManager().updateTracker.skinClusterWriteMode ? "plug" : "skinClusterFn");
        return;
    }
    if (has(kLayerDataAttach)) {
        setResult(primary != nullptr);
        return;
    }
    if (has(kLayerDataNode)) {
        MObject cluster = velane::firstSkinClusterInSelection(selection, 1);
        vlSkinLayerDataNode* node = cluster.isNull() ? nullptr : velane::findDataNode(cluster);
        if (!node)
            throw SilentFailure{MStatus::kFailure};
        setResult(node->name());
        return;
    }
    if (has(kCurrentLayer)) {
        SkinLayerManager& manager = requireManager();
        Layer* current = manager.currentLayer;
        setResult(current && current != manager.root ? static_cast<int>(current->id) : -1);
        return;
    }
    if (has(kUsedInfluences)) {
        requireManager();
        const velane::LayerWeights& weights = layerById()->weights;
        clearResult();
        for (uint32_t c = 0; c < weights.usedColumns(); ++c) {
            for (uint32_t v = 0; v < weights.rows; ++v) {
                if (weights.data[static_cast<std::size_t>(v) * weights.columns + c] > 0.0f) {
                    appendToResult(weights.columnInfluences[c]);
                    break;
                }
            }
        }
        return;
    }
    if (has(kVertexWeights) && has(kPaintTarget) && primary) {
        Layer* layer = layerById();
        int32_t target = velane::parsePaintTarget(stringArg(kPaintTarget));
        MDoubleArray values;
        if (target == velane::kPaintTargetMask || target == velane::kPaintTargetDq) {
            const velane::FloatArray& array = target == velane::kPaintTargetMask ? layer->mask : layer->dq;
            if (array.exists())
                for (uint32_t v = 0; v < primary->vertexCount; ++v)
                    values.append(array[v]);
        } else if (target >= 0 && layer->weights.columnOf(target) >= 0) {
            for (uint32_t v = 0; v < layer->weights.rows; ++v)
                values.append(layer->weights.value(v, target));
        }
        setResult(values);
        return;
    }
    if (has(kHasPaintTarget)) {
        SkinLayerManager& manager = requireManager();
        if (!has(kPaintTarget))
            invalid("paint target is required");
        int32_t target = velane::parsePaintTarget(stringArg(kPaintTarget));
        Layer* layer = layerById();
        bool result = true;
        if (target == velane::kPaintTargetDq && (!layer->children.empty() || !manager.isWeightBlended()))
            result = false;
        setResult(result);
        return;
    }
    if (has(kLayerDataAttachTarget)) {
        clearResult();
        if (!selection.isEmpty()) {
            MObject cluster = velane::firstSkinClusterInSelection(selection, 1);
            if (!cluster.isNull())
                setResult(MFnDependencyNode(cluster).name());
        }
        return;
    }
    if (has(kNumChildren)) {
        requireManager();
        setResult(static_cast<int>(layerById()->children.size()));
        return;
    }
    if (has(kVertexCount)) {
        setResult(static_cast<int>(requireManager().vertexCount));
        return;
    }
    if (has(kInfluenceLimitPerVertex)) {
        setResult(static_cast<int>(requireManager().influenceLimitPerVertex));
        return;
    }
    if (has(kPruneWeightsFilterThreshold)) {
        setResult(static_cast<double>(requireManager().pruneFilterThreshold));
        return;
    }
    if (has(kVertexSelectionWeights)) {
        SkinLayerManager& manager = requireManager();
        velane::VertexSelectionWeights weights;
        velane::computeSelectionWeights(weights, velane::handleObject(manager.selectionMesh));
        if (!weights.weights.empty()) {
            MDoubleArray values;
            for (float w : weights.weights)
                values.append(w);
            setResult(values);
        }
        return;
    }
    if (has(kMirrorWidth)) {
        setResult(requireManager().mirrorSettings.mirrorWidth);
        return;
    }
    if (has(kMirrorAxis)) {
        int32_t axis = requireManager().mirrorSettings.axis;
        setResult(axis == 0 ? "x" : axis == 1 ? "y" : axis == 2 ? "z" : "undefined");
        return;
    }
    if (has(kVertexTransferMode)) {
        int32_t mode = requireManager().mirrorSettings.vertexTransferMode;
        setResult(mode == 0 ? "closestPoint" : mode == 1 ? "uvSpace" : mode == 2 ? "vertexId" : "");
        return;
    }
    throw SilentFailure{MStatus::kInvalidParameter};
}

MStatus vlSkinLayerCmd::undoIt() {
    if (change)
        change->undoIt();
    return MStatus::kSuccess;
}

MStatus vlSkinLayerCmd::redoIt() {
    if (!change)
        return MStatus::kSuccess;
    try {
        change->redoIt();
    } catch (const StatusException& e) {
        displayError(e.what());
        return MStatus(static_cast<MStatus::MStatusCode>(e.codeValue()));
    }
    return MStatus::kSuccess;
}

bool vlSkinLayerCmd::isUndoable() const { return change && change->undoable; }
