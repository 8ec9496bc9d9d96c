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
//   [0, 0.25]. Where two sides meet on a uv edge (front/top, top/back, back/bottom, right/front, left/front) they
//   share the uvs along it; the unit cube has Maya's 14 uvs, numbered as Maya numbers them.
//
// polyCylinder(r, h, sx, sy, axis): sy+1 rings of sx vertices, ring j (bottom to top) at height -h/2 + h*j/sy,
//   vertex (i, j) at index j*sx+i and angle 2*pi*i/sx measured from +x towards -z (so the ring turns
//   counter-clockwise seen from +y). Faces: the sx*sy side quads, ring by ring, then the bottom cap and the top cap
//   as one sx-sided polygon each (no centre vertex). UVs: the side grid (sx+1)*(sy+1) with u = i/sx, v = 0.5*j/sy
//   (a seam column at u = 1), then the bottom cap circle centred at (0.25, 0.75) and the top cap circle centred at
//   (0.75, 0.75), radius 0.24. The built cylinder along +y is then rotated so that +y points along axis.
//
// polySphere(r, sx, sy): sy-1 rings of sx vertices from the bottom up, ring j (1..sy-1) at latitude -90 + 180*j/sy
//   degrees; vertex i of a ring at angle 2*pi*(i+1)/sx from +x towards -z. Then the south pole and the north pole.
//   Faces: the (sy-2)*sx quads ring by ring, then the sx bottom triangles (i+1, i, south pole), then the sx top
//   triangles (i, i+1, north pole). UVs: (sx+1)*(sy-1) ring uvs, u = i/sx and v = j/sy, the column u = 1 repeating
//   each ring's vertex 0 (the seam); then one uv per pole triangle at u = (i+0.5)/sx, v = 0 (south) and v = 1
//   (north). The default sphere (sx = sy = 20) has 382 vertices, 400 faces and 439 uvs.
#pragma once

#include "geom/mesh_geometry.h"

namespace mh {

MeshGeometry makePolyPlane(double w, double h, int sx, int sy);
MeshGeometry makePolyCube(double w, double h, double d, int sx, int sy, int sz);
MeshGeometry makePolyCylinder(double r, double h, int sx, int sy, const double axis[3]);
MeshGeometry makePolySphere(double r, int sx, int sy);

} // namespace mh
