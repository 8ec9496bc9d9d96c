#pragma once

#include <cstdint>

namespace velane {

// Composition of matrices whose rows are exactly 16 floats wide, with every
// used column of the source on the same column of its target (the usual
// skin). These work on 16 vertices at a time with wide registers where the
// processor has them, and give the same bits as blending and capping the
// rows one by one (the sums keep the order of sumRow, nothing is fused that
// was rounded separately).

// Tells whether the wide kernels below can run on this processor. When not,
// the callers keep to their row-by-row loops.
bool wideRowKernelsAvailable();

// For each listed vertex v below `sourceRows`: blends source row v into
// target row v with factor opacity * mask[v] (mask values past `maskCount`,
// or no mask, count as 1). A target row summing to at most the weight
// epsilon takes factor * source alone; otherwise it is scaled by
// min(1, (1 - factor * source sum) / target sum) and factor * source is
// added. Vertices at or past `sourceRows` are left alone.
void blendRows16(const float* source, uint32_t sourceRows, float* target, const uint32_t* verts, uint32_t n,
                 float opacity, const float* mask, uint32_t maskCount);

// What blendRows16 gives on rows that are all zero, without reading them:
// each listed target row becomes source row v times opacity * mask[v], or
// zero for a vertex at or past `sourceRows`.
void setRows16(const float* source, uint32_t sourceRows, float* target, const uint32_t* verts, uint32_t n,
               float opacity, const float* mask, uint32_t maskCount);

// Scales each listed row summing to 1 or more (or to NaN) by 1 / its sum.
// Every listed vertex must be below `rows`.
void capRows16(float* data, uint32_t rows, const uint32_t* verts, uint32_t n);

} // namespace velane
