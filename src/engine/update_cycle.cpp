#include "engine/skin_layer_manager.h"

#include "engine/compose_rows.h"
#include "engine/constants.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>

namespace velane {

// ---------------------------------------------------------------- locks

UpdateLock::UpdateLock(SkinLayerManager& manager) : manager_(manager), uncaught_(std::uncaught_exceptions()) {
    manager_.acquireUpdateLock();
}

UpdateLock::~UpdateLock() noexcept(false) {
    if (std::uncaught_exceptions() > uncaught_) {
        // Already unwinding: still run the cycle, but never throw a second error.
        try {
            manager_.releaseUpdateLock();
        } catch (...) {}
        return;
    }
    manager_.releaseUpdateLock();
}

void SkinLayerManager::releaseUpdateLock() {
    int32_t before = updateLockDepth--;
    if (before != 1)
        return;
    flush();
    if (afterUpdateCallback)
        afterUpdateCallback(this);
}

void SkinLayerManager::bringUpToDate() {
    if (updateLockDepth == 0 && !updateTracker.dirty.isEmpty())
        UpdateLock lock(*this);
}

// ---------------------------------------------------------------- dirty marks

void SkinLayerManager::markLayer(Layer* layer) {
    for (Layer* l = layer; l && !l->dirty; l = l->parent)
        l->dirty = true;
}

void SkinLayerManager::markDirty(Layer* layer, uint32_t flags) {
    VertexSet& dirty = updateTracker.dirty;
    dirty.clear();
    dirty.setRange(0, vertexCount);
    dirty.flags |= flags;
    markLayer(layer);
    if (layer)
        ++layer->changeCount;
}

void SkinLayerManager::markDirty(Layer* layer, const VertexSet& vertices) {
    updateTracker.dirty.unionWith(vertices);
    markLayer(layer);
    if (layer)
        ++layer->changeCount;
}

void SkinLayerManager::clearDirtyMarks(Layer* layer) {
    if (!layer->dirty)
        return;
    layer->dirty = false;
    for (Layer* child : layer->children)
        clearDirtyMarks(child);
}

void SkinLayerManager::resetDirtySet() {
    updateTracker.dirty.clear();
    updateTracker.dirty.flags = 0;
}

void SkinLayerManager::discardPendingUpdate() {
    resetDirtySet();
    clearDirtyMarks(root);
}

namespace {
MirrorEffectsPreStep g_mirrorEffectsPreStep = nullptr;
} // namespace

void setMirrorEffectsPreStep(MirrorEffectsPreStep step) { g_mirrorEffectsPreStep = step; }
MirrorEffectsPreStep mirrorEffectsPreStep() { return g_mirrorEffectsPreStep; }

void SkinLayerManager::applyMirrorEffectsPreStep() {
    // Mirror effects plug in here; until their step is installed this does nothing.
    if (g_mirrorEffectsPreStep)
        g_mirrorEffectsPreStep(*this);
}

// ---------------------------------------------------------------- preparation

void SkinLayerManager::prepareLayer(Layer* layer) {
    LayerWeights& into = layer->weights;
    for (Layer* child : layer->children) {
        prepareLayer(child);
        const LayerWeights& e = child->effectiveWeights();
        if (into.columns < e.usedColumns())
            into.resize(into.rows, e.usedColumns(), true);
        for (int32_t influence : e.columnInfluences)
            into.ensureColumn(influence);
    }
    for (Layer* child : layer->children) {
        if (!child->enabled)
            continue;
        LayerWeights& e = child->effectiveWeights();
        if (e.rows)
            e.updateColumnTargets();
    }
}

void SkinLayerManager::collectInfluencesAtDirty(const VertexSet& dirty, std::set<uint32_t>& out) const {
    const LayerWeights& w = root->weights;
    const auto columns = columnsWithWeight(
        w, dirty.count(), [&](uint32_t p) { return dirty.at(p); }, [](float x) { return x >= kWeightEpsilon; });
    for (uint32_t c : columns)
        out.insert(static_cast<uint32_t>(w.columnInfluences[c]));
}

// ---------------------------------------------------------------- composition

namespace {

// Vertices are composed in blocks small enough for every group's and the
// root's rows of the block to stay in cache while all layers are blended.
constexpr uint32_t kComposeBlock = 512;

inline float blendFactor(const Layer* child, const FloatArray* mask, uint32_t v) {
    float alpha = child->opacity;
    if (mask && v < mask->count)
        alpha *= mask->data[v];
    return alpha;
}

// True when every used column of `source` lands on the same column of its
// target, so a row blends as one contiguous run.
bool mapsOntoLeadingColumns(const LayerWeights& source) {
    const LayerWeights* t = source.target;
    for (uint32_t j = 0; j < source.usedColumns(); ++j)
        if (source.columnTargets[j] != t->data + j)
            return false;
    return true;
}

// Blends one row `src` of a source into the target row `t` (`targetColumns`
// wide) with factor alpha: the target keeps 1 - alpha * (source row sum) of
// its weight (never more than it has), and alpha * src is added on top. An
// empty target takes alpha * src alone. Column j of the source lands at
// t[j] when Contiguous, else at dst[j][offset]. A nonzero Width fixes the
// used column count and both strides at compile time (a contiguous blend of
// matrices of that width), so the row loops unroll completely.
template <bool Contiguous, uint32_t Width = 0>
inline void blendRow(const float* src, uint32_t sourceColumns, uint32_t used, float* t, uint32_t targetColumns,
                     float* const* dst, size_t offset, float alpha) {
    if (Width) {
        sourceColumns = Width;
        used = Width;
        targetColumns = Width;
    }
    const float b = sumRow(t, targetColumns);
    if (!(b > kWeightEpsilon)) {
        // Empty target: previous values are discarded.
        if (Contiguous) {
            for (uint32_t j = 0; j < used; ++j)
                t[j] = alpha * src[j];
        } else {
            for (uint32_t j = 0; j < used; ++j)
                dst[j][offset] = alpha * src[j];
        }
        return;
    }
    const float s = sumRow(src, sourceColumns);
    const float k = std::fma(-s, alpha, 1.0f) / b;
    if (Contiguous) {
        // One pass: t[j] * k is rounded before the add, exactly as scaling the
        // row first and adding afterwards would. A factor of 1 or more (or a
        // NaN) leaves the row unscaled; multiplying by 1 keeps every value, so
        // no branch is needed.
        const float f = k < 1.0f ? k : 1.0f;
        uint32_t j = 0;
#if defined(__GNUC__)
        const VelaneFloat4 a4 = {alpha, alpha, alpha, alpha};
        const VelaneFloat4 f4 = {f, f, f, f};
        for (; j + 4 <= used; j += 4) {
            const VelaneFloat4 r = a4 * loadFloat4(src + j) + loadFloat4(t + j) * f4;
            __builtin_memcpy(t + j, &r, sizeof(r));
        }
#endif
        for (; j < used; ++j)
            t[j] = alpha * src[j] + t[j] * f;
        for (; j < targetColumns; ++j)
            t[j] *= f;
    } else {
        if (k < 1.0f)
            scaleFloats(t, targetColumns, k);
        for (uint32_t j = 0; j < used; ++j)
            dst[j][offset] = alpha * src[j] + dst[j][offset];
    }
}

template <bool Contiguous, uint32_t Width = 0>
void blendRows(const Layer* child, const LayerWeights& source, LayerWeights& target, const uint32_t* verts,
               uint32_t n) {
    const FloatArray* mask = child->effectiveMask();
    const uint32_t used = source.usedColumns();
    const uint32_t sourceColumns = source.columns;
    const uint32_t targetColumns = target.columns;
    float* const* dst = source.columnTargets.data();
    constexpr uint32_t kAhead = 8;
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t v = verts[i];
#if defined(__GNUC__)
        // Source rows come from memory; ask for them a few vertices early.
        if (i + kAhead < n && verts[i + kAhead] < source.rows)
            __builtin_prefetch(source.row(verts[i + kAhead]));
#endif
        if (v >= source.rows)
            continue;
        const size_t offset = static_cast<size_t>(v) * targetColumns;
        blendRow<Contiguous, Width>(source.row(v), sourceColumns, used, target.data + offset, targetColumns, dst,
                                    offset, blendFactor(child, mask, v));
    }
}

// Whether a blend of `source` onto the leading columns of `target` is one of
// 16 columns everywhere, the usual skin, which gets the unrolled rows.
bool sixteenWide(const LayerWeights& source, const LayerWeights& target) {
    constexpr uint32_t kWidth = 16;
    return source.usedColumns() == kWidth && source.columns == kWidth && target.columns == kWidth;
}

// Whether such a blend goes through the wide 16-column kernels.
bool takesWideRows(const LayerWeights& source, const LayerWeights& target) {
    return sixteenWide(source, target) && wideRowKernelsAvailable();
}

// The mask a child's rows are blended with, as the wide kernels take it.
struct KernelMask {
    const float* data = nullptr;
    uint32_t count = 0;
    explicit KernelMask(const Layer* child) {
        if (const FloatArray* mask = child->effectiveMask()) {
            data = mask->data;
            count = mask->count;
        }
    }
};

// The blend of `child` into rows that are all zero (see setRows16).
void setRowsOf(const Layer* child, const LayerWeights& source, LayerWeights& target, const uint32_t* verts,
               uint32_t n) {
    const KernelMask mask(child);
    setRows16(source.data, source.rows, target.data, verts, n, child->opacity, mask.data, mask.count);
}

template <bool Contiguous>
void blendBlock(const Layer* child, const LayerWeights& source, LayerWeights& target, const uint32_t* verts,
                uint32_t n) {
    if (Contiguous && sixteenWide(source, target)) {
        if (wideRowKernelsAvailable()) {
            const KernelMask mask(child);
            blendRows16(source.data, source.rows, target.data, verts, n, child->opacity, mask.data, mask.count);
        } else {
            blendRows<Contiguous, 16>(child, source, target, verts, n);
        }
    } else
        blendRows<Contiguous>(child, source, target, verts, n);
}

// Clears the given rows. Rows are short, so the stores are written out here
// rather than left to a library call per row; scattered rows are requested a
// few vertices early, as the blends do for their sources.
void zeroRows(LayerWeights& w, const uint32_t* verts, uint32_t n) {
    const uint32_t columns = w.columns;
    // The lists are ascending without repeats, so these are consecutive rows:
    // one block of memory.
    if (n && verts[n - 1] - verts[0] == n - 1) {
        std::memset(w.row(verts[0]), 0, sizeof(float) * columns * n);
        return;
    }
    constexpr uint32_t kAhead = 8;
    for (uint32_t i = 0; i < n; ++i) {
        float* r = w.row(verts[i]);
        uint32_t c = 0;
#if defined(__GNUC__)
        if (i + kAhead < n)
            __builtin_prefetch(w.row(verts[i + kAhead]), 1);
        const VelaneFloat4 zero = {0, 0, 0, 0};
        for (; c + 4 <= columns; c += 4)
            __builtin_memcpy(r + c, &zero, sizeof(zero));
#endif
        for (; c < columns; ++c)
            r[c] = 0.0f;
    }
}

// Caps the given rows at a sum of 1.
void capRowsAtOne(LayerWeights& w, const uint32_t* verts, uint32_t n) {
    if (w.columns == 16 && wideRowKernelsAvailable()) {
        capRows16(w.data, w.rows, verts, n);
        return;
    }
    for (uint32_t i = 0; i < n; ++i)
        w.capRow(verts[i], 1.0f);
}

void addLeafDq(const Layer* child, FloatArray& rootDq, const uint32_t* verts, uint32_t n) {
    const FloatArray* mask = child->effectiveMask();
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t v = verts[i];
        if (v < child->dq.count)
            rootDq.data[v] = std::fma(child->dq.data[v], blendFactor(child, mask, v), rootDq.data[v]);
    }
}

} // namespace

void SkinLayerManager::composeDqOnly(Layer* layer, const uint32_t* verts, uint32_t n) {
    for (Layer* child : layer->children) {
        if (!child->enabled)
            continue;
        if (!child->children.empty())
            composeDqOnly(child, verts, n);
        else if (child->dq.exists())
            addLeafDq(child, root->dq, verts, n);
    }
}

void SkinLayerManager::composeLayer(Layer* layer, const uint32_t* verts, uint32_t n, uint32_t flags) {
    if (!layer->dirty || layer->children.empty())
        return;
    const bool weightsPass = (flags & kWeightsPassMask) != 0;
    const bool dqPass = (flags & kChangeDq) != 0;
    LayerWeights& into = layer->weights;

    // The rows start from zero. The first child blended into zero rows only
    // scales its own into them; where the wide kernels take that child, it is
    // written so at once instead of clearing the rows first.
    bool cleared = !(weightsPass && into.hasData());
    for (Layer* child : layer->children) {
        if (!child->enabled) {
            // Not blended, but a switched-off group's own weights still follow
            // its children for whoever reads them; its leaves' dq stays out.
            if (weightsPass && !child->children.empty())
                composeLayer(child, verts, n, flags & ~static_cast<uint32_t>(kChangeDq));
            continue;
        }
        composeLayer(child, verts, n, flags);
        // A clean group keeps its weights composite, but its leaves' blend
        // weights still have to reach the root's cleared dq entries.
        if (dqPass && !child->dirty && !child->children.empty())
            composeDqOnly(child, verts, n);

        const LayerWeights& e = child->effectiveWeights();
        if (e.usedColumns() && weightsPass && e.rows && e.hasData()) {
            const bool contiguous = mapsOntoLeadingColumns(e);
            if (!cleared && contiguous && takesWideRows(e, into)) {
                setRowsOf(child, e, into, verts, n);
            } else {
                if (!cleared)
                    zeroRows(into, verts, n);
                if (contiguous)
                    blendBlock<true>(child, e, into, verts, n);
                else
                    blendBlock<false>(child, e, into, verts, n);
            }
            cleared = true;
        }
        if (dqPass && child->children.empty() && child->dq.exists())
            addLeafDq(child, root->dq, verts, n);
    }
    if (!cleared)
        zeroRows(into, verts, n);

    if (into.hasData())
        capRowsAtOne(into, verts, n);
}

void SkinLayerManager::composeChunk(const VertexSet& dirty, uint32_t first, uint32_t count, uint32_t flags) {
    uint32_t verts[kComposeBlock];
    LayerWeights& w = root->weights;
    const bool weightsPass = (flags & kWeightsPassMask) != 0;
    for (uint32_t start = first; start < first + count; start += kComposeBlock) {
        const uint32_t n = std::min(kComposeBlock, first + count - start);
        for (uint32_t i = 0; i < n; ++i)
            verts[i] = dirty.at(start + i);
        composeLayer(root, verts, n, flags);
        if (!weightsPass || !w.hasData())
            continue;
        if (influenceLimitPerVertex != 0)
            for (uint32_t i = 0; i < n; ++i)
                w.limitRow(verts[i], influenceLimitPerVertex);
        if (pruneFilterThreshold > 0.0f)
            for (uint32_t i = 0; i < n; ++i)
                w.pruneRow(verts[i], pruneFilterThreshold);
        capRowsAtOne(w, verts, n);
    }
}

void SkinLayerManager::composeGroupWeights(Layer* group, VertexSet& vertices) {
    if (!group || !group->dirty || group->children.empty())
        return;
    if (!vertices.isRange())
        vertices.sortedList();
    // Only rows the layers have: a dirty set can name vertices past the mesh.
    std::vector<uint32_t> verts;
    const uint32_t count = vertices.count();
    verts.reserve(count);
    for (uint32_t p = 0; p < count; ++p) {
        const uint32_t v = vertices.at(p);
        if (v < vertexCount)
            verts.push_back(v);
    }
    if (verts.empty())
        return;
    prepareLayer(group);
    if (!group->weights.hasData())
        return;
    // Weights only: the leaves' dq goes to the root's entries, which the
    // update itself clears and adds up.
    parallelForChunks(runner(), static_cast<uint32_t>(verts.size()), [this, group, &verts](uint32_t first, uint32_t n) {
        for (uint32_t start = first; start < first + n; start += kComposeBlock)
            composeLayer(group, verts.data() + start, std::min(kComposeBlock, first + n - start), kChangeWeights);
    });
}

// ---------------------------------------------------------------- the cycle

void SkinLayerManager::flush() {
    VertexSet& dirty = updateTracker.dirty;
    if (dirty.isEmpty())
        return;

    try {
        applyMirrorEffectsPreStep();

        // Vertices past the mesh (left over from a larger vertex count) are dropped.
        if (dirty.isRange()) {
            dirty.rangeEnd = std::min(dirty.rangeEnd, vertexCount);
            if (dirty.rangeStart >= dirty.rangeEnd) {
                resetDirtySet();
                return;
            }
        } else {
            const size_t before = dirty.members.size();
            const uint32_t n = vertexCount;
            dirty.members.eraseIf([n](uint32_t v) { return v >= n; });
            if (dirty.members.size() != before)
                dirty.sortedValid = false;
            if (dirty.members.empty()) {
                resetDirtySet();
                return;
            }
            dirty.sortedList();
        }

        const uint32_t flags = dirty.flags;
        const bool weightsPass = (flags & kWeightsPassMask) != 0;
        const bool dqPass = (flags & kChangeDq) != 0;
        SkinHostBinding* h = host();
        std::set<uint32_t>& influences = updateTracker.influencesToWrite;

        const bool rootHadData = root->weights.hasData();
        if (!rootHadData) {
            influences.clear();
            if (h && skinCluster)
                for (uint32_t i : h->matrixLogicalIndices(skinCluster))
                    influences.insert(i);
        } else if (weightsPass) {
            influences.clear();
            collectInfluencesAtDirty(dirty, influences);
        }

        const uint32_t n = dirty.count();
        if (dqPass) {
            root->dq.grow(vertexCount, 0.0f);
            for (uint32_t p = 0; p < n; ++p)
                root->dq.data[dirty.at(p)] = 0.0f;
        }

        prepareLayer(root);

        parallelForChunks(runner(), n, [this, &dirty, flags](uint32_t first, uint32_t count) {
            composeChunk(dirty, first, count, flags);
        });

        clearDirtyMarks(root);

        if (weightsPass) {
            if (rootHadData)
                collectInfluencesAtDirty(dirty, influences);
            if (h && skinCluster)
                h->writeWeights(*this, dirty, std::vector<uint32_t>(influences.begin(), influences.end()),
                                root->weights);
        }
        if (dqPass && h && skinCluster && root->dq.exists())
            h->writeBlendWeights(*this, dirty, root->dq);

        displayState.recolour.unionWith(dirty);
    } catch (...) {
        resetDirtySet();
        throw;
    }
    resetDirtySet();
}

} // namespace velane
