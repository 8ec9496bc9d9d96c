// Polygon primitives for the poly* creation commands.
//
// Layouts (all faces wind counter-clockwise seen from outside, so normals point outwards):
//
// polyPlane(w, h, sx, sy): (sx+1)(sy+1) vertices in the XZ plane; vertex (i, j) has index j*(sx+1)+i and sits at
//   x = -w/2 + w*i/sx, z = h/2 - h*j/sy; face (i, j) has index j*sx+i and vertices (i,j), (i+1,j), (i+1,j+1), (i,j+1);
//   uv ids equal vertex ids with u = i/sx, v = j/sy.
//
// polyCube(w, h, d, sx, sy, sz): the surface vertices of an sx*sy*sz lattice, welded, numbered in the order the faces
//   below first reach them. Faces are emitted side by side, each side a grid of quads (row by row along its v
//   direction): front (+z), top (+y), back (-z), bottom (-y), right (+x), left (-x). Each side has its own uv grid
//   in the cross layout: front, top, back and bottom stacked in the column u in [0.375, 0.625] over v in [0, 0.25],
//   [0.25, 0.5], [0.5, 0.75], [0.75, 1]; right at u in [0.625, 0.875] and left at u in [0.125, 0.375], both v in
//   [0, 0.25].
//
// polyCylinder(r, h, sx, sy, axis): sy+1 rings of sx vertices, ring j (bottom to top) at height -h/2 + h*j/sy,
//   vertex (i, j) at index j*sx+i and angle 2*pi*i/sx measured from +x towards -z (so the ring turns
//   counter-clockwise seen from +y). Faces: the sx*sy side quads, ring by ring, then the bottom cap and the top cap
//   as one sx-sided polygon each (no centre vertex). UVs: the side grid (sx+1)*(sy+1) with u = i/sx, v = 0.5*j/sy
//   (a seam column at u = 1), then the bottom cap circle centred at (0.25, 0.75) and the top cap circle centred at
//   (0.75, 0.75), radius 0.24. The built cylinder along +y is then rotated so that +y points along axis.
#pragma once

#include "geom/mesh_geometry.h"

namespace mh {

MeshGeometry makePolyPlane(double w, double h, int sx, int sy);
MeshGeometry makePolyCube(double w, double h, double d, int sx, int sy, int sz);
MeshGeometry makePolyCylinder(double r, double h, int sx, int sy, const double axis[3]);

} // namespace mh
