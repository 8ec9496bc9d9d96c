/*
 * Describes each flag of the command once and checks that description at compile time.
 * kLayersFlags holds one LayersFlagSpec per LayersFlag enumerator, stored at the position equal to
 * that enumerator's value. The two static_asserts stop the build if an entry is missing, extra or
 * out of place. Because of that, flagSpec can find a flag's spec by plain array indexing. Each
 * spec's use bits tell whether the flag serves an edit, a query or both, and whether a query
 * passes the flag's value as an argument.
 */
#pragma once

// The flags of vln2Layers: one table that gives the syntax its flags and the
// command its lookups (a flag is named by its LayersFlag everywhere).

#include <maya/MSyntax.h>

#include <cstddef>
#include <cstdint>

// Each enumerator's value is its index into kLayersFlags, and Count must stay last because it
// gives the table size. A new flag needs an entry at the same position in the table or the build
// fails; the 50 flags here leave room in uint8_t.
enum class LayersFlag : uint8_t {
    UndoEnabled,
    AddLayer,
    ForceEmpty,
    RemoveLayer,
    LayerAttributesJson,
    Name,
    Opacity,
    Enabled,
    ListLayers,
    LayerId,
    Parent,
    CurrentLayer,
    PaintTarget,
    HasPaintTarget,
    LayerDataAttach,
    LayerDataAttachTarget,
    LayerDataNode,
    UsedInfluences,
    InfluencesMapping,
    ConfigureMirrorEffect,
    MirrorLayerWeights,
    MirrorLayerMask,
    MirrorLayerDq,
    MirrorWidth,
    MirrorAxis,
    MirrorDirection,
    ConfigureMirrorMapping,
    TransferSkinData,
    VertexTransferMode,
    TransparencyToMask,
    MaskToTransparency,
    LayerIndex,
    NumChildren,
    VertexWeights,
    CreateWeightsSnapshot,
    VertexCount,
    InfluenceLimitPerVertex,
    InfluenceInfo,
    SkinClusterWriteMode,
    LayerMergeDown,
    PruneWeights,
    PruneMask,
    PruneWeightsThreshold,
    PruneWeightsFilterThreshold,
    VertexSelectionWeights,
    WeightsBufferSize,
    IndexedColorIndex,
    IndexedColorValue,
    SuspendUpdates,
    Clipboard,
    Count
};

// How a flag is used: in an edit (or a plain call), in a query, or both. A
// query that names its layer or target takes the flag's argument with it.
enum LayersFlagUse : uint8_t {
    // Bits that are OR-ed into LayersFlagSpec::use; kBothUses is 3.
    kEditUse = 1,
    kQueryUse = 2,
    kBothUses = kEditUse | kQueryUse,
    // Marks flags that a query takes as input rather than as the thing asked. runQuery leaves
    // these out when it lists the flags that have no answer, so "-q -numChildren -layerId 3" is
    // not reported as asking about -layerId.
    kQueryArgument = 4,
};

// Describes one flag. argument is the host argument type, where kNoArg means the flag takes no
// value. use is a set of LayersFlagUse bits and can reach 7 (kBothUses | kQueryArgument), which
// fits in uint8_t.
struct LayersFlagSpec {
    LayersFlag flag;
    const char* longName;
    const char* shortName;
    MSyntax::MArgType argument;
    uint8_t use;
};

// In LayersFlag order.
inline constexpr LayersFlagSpec kLayersFlags[] = {
    {LayersFlag::UndoEnabled, "-undoEnabled", "-ue", MSyntax::kBoolean, kEditUse},
    {LayersFlag::AddLayer, "-addLayer", "-add", MSyntax::kNoArg, kEditUse},
    {LayersFlag::ForceEmpty, "-forceEmpty", "-fe", MSyntax::kBoolean, kEditUse},
    {LayersFlag::RemoveLayer, "-removeLayer", "-rm", MSyntax::kNoArg, kEditUse},
    {LayersFlag::LayerAttributesJson, "-layerAttributesJson", "-la", MSyntax::kNoArg, kQueryUse},
    {LayersFlag::Name, "-name", "-n", MSyntax::kString, kEditUse},
    {LayersFlag::Opacity, "-opacity", "-o", MSyntax::kDouble, kEditUse},
    // "-e" is the host's edit flag, so "-enabled" takes "-en" as its short name.
    {LayersFlag::Enabled, "-enabled", "-en", MSyntax::kBoolean, kEditUse},
    {LayersFlag::ListLayers, "-listLayers", "-ll", MSyntax::kNoArg, kQueryUse},
    {LayersFlag::LayerId, "-layerId", "-id", MSyntax::kLong, kBothUses | kQueryArgument},
    {LayersFlag::Parent, "-parent", "-p", MSyntax::kLong, kEditUse},
    {LayersFlag::CurrentLayer, "-currentLayer", "-cl", MSyntax::kLong, kBothUses},
    {LayersFlag::PaintTarget, "-paintTarget", "-pt", MSyntax::kString, kBothUses | kQueryArgument},
    {LayersFlag::HasPaintTarget, "-hasPaintTarget", "-hi", MSyntax::kBoolean, kQueryUse},
    {LayersFlag::LayerDataAttach, "-layerDataAttach", "-lda", MSyntax::kNoArg, kBothUses},
    {LayersFlag::LayerDataAttachTarget, "-layerDataAttachTarget", "-ldt", MSyntax::kNoArg, kQueryUse},
    {LayersFlag::LayerDataNode, "-layerDataNode", "-ldn", MSyntax::kNoArg, kQueryUse},
    {LayersFlag::UsedInfluences, "-usedInfluences", "-lui", MSyntax::kNoArg, kQueryUse},
    {LayersFlag::InfluencesMapping, "-influencesMapping", "-im", MSyntax::kString, kEditUse},
    {LayersFlag::ConfigureMirrorEffect, "-configureMirrorEffect", "-cme", MSyntax::kNoArg, kEditUse},
    {LayersFlag::MirrorLayerWeights, "-mirrorLayerWeights", "-mlw", MSyntax::kBoolean, kEditUse},
    {LayersFlag::MirrorLayerMask, "-mirrorLayerMask", "-mlm", MSyntax::kBoolean, kEditUse},
    {LayersFlag::MirrorLayerDq, "-mirrorLayerDq", "-mld", MSyntax::kBoolean, kEditUse},
    {LayersFlag::MirrorWidth, "-mirrorWidth", "-mw", MSyntax::kDouble, kBothUses},
    {LayersFlag::MirrorAxis, "-mirrorAxis", "-ma", MSyntax::kString, kBothUses},
    {LayersFlag::MirrorDirection, "-mirrorDirection", "-md", MSyntax::kUnsigned, kEditUse},
    {LayersFlag::ConfigureMirrorMapping, "-configureMirrorMapping", "-cmm", MSyntax::kNoArg, kEditUse},
    {LayersFlag::TransferSkinData, "-transferSkinData", "-tsd", MSyntax::kNoArg, kEditUse},
    {LayersFlag::VertexTransferMode, "-vertexTransferMode", "-vtm", MSyntax::kString, kBothUses},
    {LayersFlag::TransparencyToMask, "-transparencyToMask", "-ttm", MSyntax::kNoArg, kEditUse},
    {LayersFlag::MaskToTransparency, "-maskToTransparency", "-mtt", MSyntax::kNoArg, kEditUse},
    {LayersFlag::LayerIndex, "-layerIndex", "-li", MSyntax::kLong, kEditUse},
    {LayersFlag::NumChildren, "-numChildren", "-nch", MSyntax::kLong, kQueryUse},
    {LayersFlag::VertexWeights, "-vertexWeights", "-w", MSyntax::kString, kBothUses},
    {LayersFlag::CreateWeightsSnapshot, "-createWeightsSnapshot", "-ws", MSyntax::kNoArg, kEditUse},
    {LayersFlag::VertexCount, "-vertexCount", "-vc", MSyntax::kLong, kQueryUse},
    {LayersFlag::InfluenceLimitPerVertex, "-influenceLimitPerVertex", "-il", MSyntax::kLong, kBothUses},
    {LayersFlag::InfluenceInfo, "-influenceInfo", "-ini", MSyntax::kNoArg, kQueryUse},
    {LayersFlag::SkinClusterWriteMode, "-skinClusterWriteMode", "-swm", MSyntax::kNoArg, kQueryUse},
    {LayersFlag::LayerMergeDown, "-layerMergeDown", "-lmd", MSyntax::kNoArg, kEditUse},
    {LayersFlag::PruneWeights, "-pruneWeights", "-pw", MSyntax::kNoArg, kEditUse},
    {LayersFlag::PruneMask, "-pruneMask", "-plm", MSyntax::kNoArg, kEditUse},
    {LayersFlag::PruneWeightsThreshold, "-pruneWeightsThreshold", "-pwt", MSyntax::kDouble, kEditUse},
    {LayersFlag::PruneWeightsFilterThreshold, "-pruneWeightsFilterThreshold", "-pft", MSyntax::kDouble, kBothUses},
    {LayersFlag::VertexSelectionWeights, "-vertexSelectionWeights", "-vsw", MSyntax::kNoArg, kQueryUse},
    {LayersFlag::WeightsBufferSize, "-weightsBufferSize", "-wbs", MSyntax::kLong, kEditUse},
    {LayersFlag::IndexedColorIndex, "-indexedColorIndex", "-ici", MSyntax::kLong, kEditUse},
    {LayersFlag::IndexedColorValue, "-indexedColorValue", "-icv", MSyntax::kString, kEditUse},
    {LayersFlag::SuspendUpdates, "-suspendUpdates", "-bu", MSyntax::kBoolean, kEditUse},
    {LayersFlag::Clipboard, "-clipboard", "-cpb", MSyntax::kString, kEditUse},
};

// The number of real flags, excluding Count itself.
constexpr std::size_t kLayersFlagCount = static_cast<std::size_t>(LayersFlag::Count);
// Fails the build when the table has more or fewer entries than LayersFlag has flags.
static_assert(sizeof(kLayersFlags) / sizeof(kLayersFlags[0]) == kLayersFlagCount, "one entry per flag");

// Returns false at the first entry whose flag differs from its index. For example, if the Name and
// Opacity rows were swapped, index 5 would hold Opacity (value 6).
constexpr bool layersFlagsInOrder() {
    for (std::size_t i = 0; i < kLayersFlagCount; ++i)
        if (static_cast<std::size_t>(kLayersFlags[i].flag) != i)
            return false;
    return true;
}
// With this check in place, indexing kLayersFlags by a LayersFlag always yields that flag's own
// spec.
static_assert(layersFlagsInOrder(), "kLayersFlags is indexed by LayersFlag");

// Constant-time lookup that relies on the order check above. flag must be one of the real flags;
// Count is past the end of the table.
constexpr const LayersFlagSpec& flagSpec(LayersFlag flag) { return kLayersFlags[static_cast<std::size_t>(flag)]; }
