/*
 * Mirrors a layer's weights, dq and mask values across the mirror mapping. It writes either into
 * the layer's own data for an explicit edit, or into the layer's effect copies during the update
 * pre-step. mirrorLayerValues is the shared path: it settles the direction, widens the vertex set
 * to every vertex that reads from it, gives each vertex a blend factor from its side coordinate,
 * and runs mirrorWeights and mirrorChannel chunked over the manager's runner. When output and
 * source are the same data, SavedRows holds the source rows the run overwrites before others read
 * them. installMirrorEffects registers the pre-step, which walks dirty layers children first.
 */
#include "mirror/mirror_layer.h"

#include "engine/parallel.h"
#include "engine/skin_layer_manager.h"
#include "mirror/influence_pairs.h"
#include "mirror/mirror_mapping.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace velane {

namespace {

// Factors above this replace the row outright, factors below kMinFactor keep the base values, and
// factors in between blend the two.
constexpr float kFullFactor = 0.999f;
constexpr float kMinFactor = 0.0001f;
// Vertices the mapping does not cover iterate this empty list in mirrorChannel, so their mirrored
// value stays 0.
const std::vector<std::pair<uint32_t, float>> kNoSources;

using Transfer::VertexMapping;

// Copies of source rows (width values each) that a run overwrites before it
// has finished reading them.
class SavedRows {
public:
    // Saves the source rows of the affected vertices' sources that are
    // themselves affected.
    void save(const float* data, uint32_t rows, uint32_t width, const VertexMapping& mapping, VertexSet& affected) {
        width_ = width;
        const uint32_t n = affected.count();
        // Uses a slot per row when more than one row in 16 is affected. With 1000 rows and 70
        // affected, 70 > 62, so a 1000-entry table is used instead of hashing.
        dense_ = n > rows / 16;
        if (dense_)
            denseSlots_.assign(rows, -1);
        for (uint32_t p = 0; p < n; ++p) {
            uint32_t a = affected.at(p);
            if (a >= mapping.size())
                continue;
            for (const auto& s : mapping[a].sources) {
                uint32_t v = s.first;
                // Only sources that are themselves affected can be overwritten during the run.
                // Each one is saved once, and rows past the data are skipped.
                if (v >= rows || !affected.contains(v) || find(v))
                    continue;
                // The slot is the number of rows already saved. A zero width is divided as 1,
                // which gives slot 0 with nothing copied.
                int32_t slot = static_cast<int32_t>(values_.size() / (width ? width : 1));
                if (dense_)
                    denseSlots_[v] = slot;
                else
                    sparseSlots_[v] = slot;
                values_.insert(values_.end(), data + static_cast<size_t>(v) * width,
                               data + static_cast<size_t>(v) * width + width);
            }
        }
    }
    const float* find(uint32_t v) const {
        int32_t slot = -1;
        if (dense_) {
            if (v < denseSlots_.size())
                slot = denseSlots_[v];
        } else {
            auto it = sparseSlots_.find(v);
            if (it != sparseSlots_.end())
                slot = it->second;
        }
        // A null result means the vertex was not saved, and callers then read the live source.
        return slot < 0 ? nullptr : values_.data() + static_cast<size_t>(slot) * width_;
    }
    // The free-function form that SourceRows.saved takes, with this object passed back as the
    // context.
    static const float* lookup(const void* self, uint32_t v) { return static_cast<const SavedRows*>(self)->find(v); }

private:
    uint32_t width_ = 0;
    bool dense_ = false;
    std::vector<int32_t> denseSlots_;
    std::unordered_map<uint32_t, int32_t> sparseSlots_;
    std::vector<float> values_;
};

// The side factor of every affected vertex, in iteration order. A vertex the
// mapping does not cover (a mirror mesh with fewer vertices than the skinned
// one) gets 0: it keeps its own values.
std::vector<float> sideFactors(const VertexMapping& mapping, VertexSet& affected, int32_t direction, double width) {
    const uint32_t n = affected.count();
    std::vector<float> factors(n);
    for (uint32_t p = 0; p < n; ++p) {
        uint32_t a = affected.at(p);
        factors[p] = a < mapping.size() ? mirrorSideFactor(direction, mapping[a].sideCoordinate, width) : 0.0f;
    }
    return factors;
}

void mirrorWeights(Layer& layer, LayerWeights& out, const MirrorSettings& settings, const VertexMapping& mapping,
                   VertexSet& affected, const std::vector<float>& factors, ParallelRunner& runner) {
    LayerWeights& source = layer.weights; // also the base values
    // True when mirroring in place. Rows are then read through SavedRows, and the base copy is
    // skipped because the row already holds the base.
    const bool shared = &out == &source;
    // Room for every column the run adds, in one reallocation.
    std::vector<int32_t> added;
    auto note = [&](int32_t influence) {
        if (influence >= 0 && out.columnOf(influence) < 0 &&
            std::find(added.begin(), added.end(), influence) == added.end())
            added.push_back(influence);
    };
    for (int32_t influence : source.columnInfluences)
        note(influence);
    for (const InfluencePair& p : settings.influencesMapping)
        if (source.columnOf(p.source) >= 0)
            note(p.destination);
    if (!added.empty())
        out.reserveColumns(out.usedColumns() + static_cast<uint32_t>(added.size()));
    // Each source influence gets an output column, so the base copy below has somewhere to land.
    for (int32_t influence : source.columnInfluences)
        out.ensureColumn(influence);
    const std::vector<ResolvedPair> pairs = resolveInfluencePairs(settings.influencesMapping, source, out);
    // copyList[j] is the source column for output column j, or -1 when the source lacks that
    // influence. The base copy translates column order through it.
    std::vector<int32_t> copyList(out.usedColumns());
    for (uint32_t j = 0; j < out.usedColumns(); ++j)
        copyList[j] = source.columnOf(out.columnInfluences[j]);

    SavedRows saved;
    SourceRows rows;
    rows.weights = &source;
    if (shared) {
        // Saved before any chunk starts, since chunks write rows that other chunks' vertices map
        // from.
        saved.save(source.data, source.rows, source.columns, mapping, affected);
        rows.saved = &SavedRows::lookup;
        rows.context = &saved;
    }
    if (!out.hasData())
        return;

    parallelForChunks(runner, affected.count(), [&](uint32_t first, uint32_t count) {
        // Each chunk has its own scratch row for blended mapping.
        std::vector<float> mapped(out.columns);
        for (uint32_t p = first; p < first + count; ++p) {
            const uint32_t a = affected.at(p);
            const float f = factors[p];
            if (a >= out.rows)
                continue;
            const bool full = f > kFullFactor;
            float* row = out.row(a);
            // A separate output first takes the layer's own row in output column order. At full
            // factor this is skipped because mapRow writes the row directly.
            if (!full && !shared) {
                const float* base = a < source.rows && source.hasData() ? source.row(a) : nullptr;
                for (uint32_t j = 0; j < copyList.size(); ++j)
                    row[j] = base && copyList[j] >= 0 ? base[copyList[j]] : 0.0f;
            }
            // Written this way so that a NaN factor also keeps the base.
            if (!(f >= kMinFactor))
                continue;
            if (full) {
                mapRow(mapping[a].sources, rows, pairs, row, out.columns);
            } else {
                mapRow(mapping[a].sources, rows, pairs, mapped.data(), out.columns);
                // Linear blend: with f = 0.25, base 0.8 and mapped 0.4, a column becomes 0.75*0.8
                // + 0.25*0.4 = 0.7.
                for (uint32_t c = 0; c < out.columns; ++c)
                    row[c] = (1.0f - f) * row[c] + f * mapped[c];
            }
            out.capRow(a, 1.0f);
        }
    });
}

void mirrorChannel(const FloatArray& source, FloatArray& out, const VertexMapping& mapping, VertexSet& affected,
                   const std::vector<float>& factors, ParallelRunner& runner) {
    const bool shared = &out == &source;
    SavedRows saved;
    if (shared)
        saved.save(source.data, source.count, 1, mapping, affected);
    parallelForChunks(runner, affected.count(), [&](uint32_t first, uint32_t count) {
        for (uint32_t p = first; p < first + count; ++p) {
            const uint32_t a = affected.at(p);
            const float f = factors[p];
            if (a >= out.count)
                continue;
            float m = 0.0f;
            for (const auto& s : a < mapping.size() ? mapping[a].sources : kNoSources) {
                if (s.first >= source.count)
                    continue;
                // In place, a saved source is read from its copy whatever order the chunks run in.
                const float* kept = shared ? saved.find(s.first) : nullptr;
                m += s.second * (kept ? *kept : source[s.first]);
            }
            const float base = a < source.count ? source[a] : 0.0f;
            // With f = 0.5, base 1 and m = 0.2, the result is 0.5 + 0.1 = 0.6.
            out[a] = (1.0f - f) * base + f * m;
        }
    });
}

// The vertices a run writes: the given ones and, unless they are every
// vertex of the mapping, the vertices depending on them.
VertexSet affectedVertices(VertexSet& vertices, const VertexMapping& mapping) {
    // A range from 0 that covers the whole mapping already contains every dependent, so no list is
    // built.
    if (vertices.isRange() && vertices.rangeStart == 0 && vertices.rangeEnd >= mapping.size())
        return VertexSet::range(vertices.rangeStart, vertices.rangeEnd);
    const uint32_t n = vertices.count();
    if (!vertices.isRange())
        vertices.sortedList();
    // Gathered as a sorted list first: far cheaper than hashing every
    // repeated dependent.
    std::vector<uint32_t> all;
    // Room for each vertex plus about three dependents. A larger count only costs a reallocation.
    all.reserve(static_cast<size_t>(n) * 4);
    for (uint32_t p = 0; p < n; ++p) {
        uint32_t v = vertices.at(p);
        all.push_back(v);
        if (v < mapping.size())
            all.insert(all.end(), mapping[v].dependents.begin(), mapping[v].dependents.end());
    }
    // Removes duplicates, such as a dependent shared by two edited vertices.
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    VertexSet result;
    result.members.reserve(all.size());
    // Fills both the member set and the sorted list, and marks the sorted order valid.
    result.members.insert(all.begin(), all.end());
    result.sorted = std::move(all);
    result.sortedValid = true;
    return result;
}

} // namespace

int32_t mirrorDirectionFromCommand(int32_t argument) {
    switch (argument) {
    case 1: return kMirrorPositiveToNegative;
    case 2: return kMirrorGuess;
    case 3: return kMirrorFlip;
    // Argument 0 and any unknown value fall back to negative-to-positive.
    default: return kMirrorNegativeToPositive;
    }
}

int32_t decideMirrorDirection(int32_t direction, const VertexMapping& mapping, VertexSet& vertices) {
    if (direction != kMirrorGuess)
        return direction;
    if (!vertices.isRange())
        vertices.sortedList();
    // Each covered vertex votes +1 for a positive side coordinate and -1 otherwise, so zero counts
    // as negative. Three positive and two others give 1, which picks positive-to-negative, as does
    // a tie.
    int64_t count = 0;
    const uint32_t n = vertices.count();
    for (uint32_t p = 0; p < n; ++p) {
        uint32_t v = vertices.at(p);
        if (v < mapping.size())
            count += mapping[v].sideCoordinate > 0.0 ? 1 : -1;
    }
    return count >= 0 ? kMirrorPositiveToNegative : kMirrorNegativeToPositive;
}

// Flip always copies fully. Otherwise c ramps from 0 at -width/4 to 1 at +width/4: with width 2
// and coordinate 0.25, t = 0.25 + 0.5 = 0.75. A zero width is a hard step at 0.
// Negative-to-positive returns c and the other direction returns 1 - c.
float mirrorSideFactor(int32_t direction, double sideCoordinate, double width) {
    if (direction == kMirrorFlip)
        return 1.0f;
    double c;
    if (width == 0.0) {
        c = sideCoordinate > 0.0 ? 1.0 : 0.0;
    } else {
        double t = 2.0 * sideCoordinate / width + 0.5;
        c = t < 0.0 ? 0.0 : std::min(t, 1.0);
    }
    return static_cast<float>(direction == kMirrorNegativeToPositive ? c : 1.0 - c);
}

bool mirrorLayerValues(Layer& layer, const MirrorOutput& output, MirrorSettings& settings, VertexSet& vertices,
                       LayerDataSnapshot* recorder, const MirrorOptions& options, VertexSet& affected) {
    // Returns false with nothing written when there are no influence pairs or no mirror mapping
    // can be had.
    if (settings.influencesMapping.empty())
        return false;
    if (!ensureMirrorMapping(settings))
        return false;
    const VertexMapping& mapping = settings.mirrorMapping;
    const int32_t direction = decideMirrorDirection(options.direction, mapping, vertices);
    // The caller's affected set is replaced. Change flags are added below only for channels that
    // ran.
    affected = affectedVertices(vertices, mapping);
    if (!affected.isRange())
        affected.sortedList();
    const std::vector<float> factors = sideFactors(mapping, affected, direction, settings.mirrorWidth);
    // A layer without a manager uses the default runner.
    ParallelRunner& runner = layer.manager ? layer.manager->runner() : defaultParallelRunner();

    if (options.mirrorWeights && layer.weights.hasData() && output.weights) {
        // Captured before each write, so the recorder holds the values from before the mirror.
        if (recorder)
            recorder->captureWeights(affected);
        mirrorWeights(layer, *output.weights, settings, mapping, affected, factors, runner);
        affected.flags |= kChangeWeights;
    }
    if (options.mirrorDq && layer.dq.exists() && output.dq) {
        if (recorder)
            recorder->captureArray(recorder->dq, affected);
        mirrorChannel(layer.dq, *output.dq, mapping, affected, factors, runner);
        affected.flags |= kChangeDq;
    }
    if (options.mirrorMask && layer.mask.exists() && output.mask) {
        if (recorder)
            recorder->captureArray(recorder->mask, affected);
        mirrorChannel(layer.mask, *output.mask, mapping, affected, factors, runner);
        affected.flags |= kChangeWeightsAlt;
    }
    return true;
}

void mirrorLayer(Layer& layer, VertexSet vertices, LayerDataSnapshot* recorder, const MirrorOptions& options) {
    SkinLayerManager& manager = *layer.manager;
    UpdateLock lock(manager);
    VertexSet affected;
    if (!mirrorLayerValues(layer, MirrorOutput::own(layer), manager.mirrorSettings, vertices, recorder, options,
                           affected))
        return;
    // Nothing is marked when every channel was switched off or absent.
    if (affected.flags)
        manager.markDirty(&layer, affected);
}

void mirrorWholeLayer(Layer& layer, LayerDataSnapshot* recorder, const MirrorOptions& options) {
    mirrorLayer(layer, VertexSet::range(0, layer.manager->vertexCount), recorder, options);
}

namespace {

// The copies take the layer's own values at the given vertices.
void copyOwnValues(Layer& layer, VertexSet& vertices) {
    LayerEffects& fx = layer.effects;
    if (!vertices.isRange())
        vertices.sortedList();
    const uint32_t n = vertices.count();
    if (fx.config.mirrorWeights && layer.weights.hasData()) {
        LayerWeights& out = fx.mirroredWeights;
        for (int32_t influence : layer.weights.columnInfluences)
            out.ensureColumn(influence);
        for (uint32_t p = 0; p < n; ++p) {
            uint32_t v = vertices.at(p);
            if (v >= out.rows || v >= layer.weights.rows)
                continue;
            // Zeroed first so influences the layer lacks leave no stale values. Columns are
            // matched by influence, not by index.
            out.zeroRow(v);
            for (uint32_t j = 0; j < layer.weights.usedColumns(); ++j)
                out.row(v)[out.columnOf(layer.weights.columnInfluences[j])] = layer.weights.row(v)[j];
        }
    }
    auto copyArray = [&](bool on, const FloatArray& own, FloatArray& copy) {
        if (!on || !own.exists())
            return;
        for (uint32_t p = 0; p < n; ++p) {
            uint32_t v = vertices.at(p);
            // Vertices past either array are skipped.
            if (v < own.count && v < copy.count)
                copy[v] = own[v];
        }
    };
    copyArray(fx.config.mirrorMask, layer.mask, fx.mirroredMask);
    copyArray(fx.config.mirrorDq, layer.dq, fx.mirroredDq);
}

void preStepLayer(Layer& layer, VertexSet& dirty) {
    // A clean layer's whole subtree is skipped.
    if (!layer.dirty)
        return;
    // Children run first, so a group composes from children whose mirror effects have already been
    // applied.
    for (Layer* child : layer.children)
        preStepLayer(*child, dirty);
    // A group's weights are its children's composite: mirroring them before
    // the update composes them would mirror the previous edit's result.
    if (layer.effects.config.mirrorWeights && !layer.children.empty() && (dirty.flags & kWeightsPassMask) &&
        layer.manager)
        layer.manager->composeGroupWeights(&layer, dirty);
    applyMirrorEffects(layer, dirty);
}

} // namespace

void applyMirrorEffects(Layer& layer, VertexSet& dirty) {
    LayerEffects& fx = layer.effects;
    if (!fx.config.anyActive() || !layer.manager)
        return;
    SkinLayerManager& manager = *layer.manager;
    // The effect copies grow to the layer's sizes with zeros before anything writes into them.
    if (layer.mask.exists())
        fx.mirroredMask.grow(layer.mask.count, 0.0f);
    if (layer.dq.exists())
        fx.mirroredDq.grow(layer.dq.count, 0.0f);
    fx.mirroredWeights.setRowCount(manager.vertexCount);

    VertexSet affected;
    if (!mirrorLayerValues(layer, MirrorOutput::effects(layer), manager.mirrorSettings, dirty, nullptr, fx.config,
                           affected)) {
        // Without pairs or a mapping, the copies still follow the layer's own values at the dirty
        // vertices.
        copyOwnValues(layer, dirty);
        return;
    }
    // Vertices the mirror wrote join the dirty set, so the update recomposes them too.
    dirty.unionWith(affected);
}

void mirrorEffectsPreStep(SkinLayerManager& manager) {
    if (manager.root)
        preStepLayer(*manager.root, manager.updateTracker.dirty);
}

// Registers mirrorEffectsPreStep as the engine's mirror pre-step.
void installMirrorEffects() { setMirrorEffectsPreStep(&mirrorEffectsPreStep); }

} // namespace velane
