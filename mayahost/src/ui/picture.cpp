/*
 * Renders the active view into an RGB picture in software, and reads and writes pictures as PNG
 * files. renderActiveView picks the camera and its projection, then calls updateFrame to get the
 * plug-in shapes to draw. It then fills a Canvas in a fixed order: built-in meshes, the render
 * items of those shapes, each shape's UI drawing, and finally the tool's UI record. Canvas keeps
 * float colour and a depth buffer whose rows start at the bottom, and converts to 8 bits on
 * output. The PNG functions flip rows so that files run top to bottom while pictures stay bottom
 * first.
 */
#include "ui/picture.h"

#include "core/builtin.h"
#include "core/scene.h"
#include "ui/ui_draw.h"
#include "ui/view.h"
#include "ui/viewport.h"

#include <maya/MFloatPointArray.h>
#include <maya/MFnMesh.h>
#include <maya/MIntArray.h>
#include <maya/MPointArray.h>
#include <maya/MShaderManager.h>

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace mh {
namespace ui {

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Rgb {
    float r = 0, g = 0, b = 0;
};

// A screen vertex: pixel position, distance in front of the camera, colour.
struct ScreenVertex {
    // valid stays false until the point projects onto the image, and drawing skips any primitive
    // with an invalid vertex.
    double x = 0, y = 0, depth = 0;
    Rgb colour;
    bool valid = false;
};

// Holds one float RGB triple and one depth per pixel, with row y = 0 at the bottom. Depth is the
// distance in front of the camera and starts at infinity.
class Canvas {
public:
    Canvas(int w, int h, const CameraProjection& p) : w_(w), h_(h), projection_(p) {
        colour_.assign(3 * static_cast<size_t>(w) * h, 0.0f);
        depth_.assign(static_cast<size_t>(w) * h, std::numeric_limits<double>::infinity());
        // Viewport 2.0's default background: a vertical grey gradient.
        for (int y = 0; y < h; ++y) {
            // Grey rises linearly from 0.21 at the bottom row to 0.54 at the top: with 101 rows,
            // row 50 has t = 0.5 and grey 0.375. A one-row canvas uses the bottom grey.
            const float t = h > 1 ? static_cast<float>(y) / (h - 1) : 0.0f;
            const float grey = 0.21f + t * (0.54f - 0.21f);
            for (int x = 0; x < w; ++x)
                set(x, y, {grey, grey, grey});
        }
    }

    // Depth is -z in camera space. Perspective points not beyond the near plane stay invalid,
    // which also removes points behind the camera; orthographic points are checked only by
    // worldToPixel.
    ScreenVertex project(const MPoint& world, const Rgb& colour) const {
        ScreenVertex s;
        const MPoint c = world * projection_.worldInverse;
        s.depth = -c.z;
        s.colour = colour;
        if (!projection_.orthographic && s.depth <= projection_.nearClip)
            return s;
        s.valid = worldToPixel(projection_, w_, h_, world, s.x, s.y);
        return s;
    }

    // Z-buffered triangle with colours interpolated over it.
    void triangle(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c) {
        if (!a.valid || !b.valid || !c.valid)
            return;
        // Twice the signed screen area; a near-zero value means a degenerate triangle with nothing
        // to fill.
        const double area = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
        if (std::fabs(area) < 1e-12)
            return;
        // The pixel bounding box, clamped to the canvas so that off-screen parts cost nothing.
        const int x0 = std::max(0, static_cast<int>(std::floor(std::min({a.x, b.x, c.x}))));
        const int x1 = std::min(w_ - 1, static_cast<int>(std::ceil(std::max({a.x, b.x, c.x}))));
        const int y0 = std::max(0, static_cast<int>(std::floor(std::min({a.y, b.y, c.y}))));
        const int y1 = std::min(h_ - 1, static_cast<int>(std::ceil(std::max({a.y, b.y, c.y}))));
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                // Weights are sampled at pixel centres and divided by the signed area, so inside
                // the triangle all three are non-negative whichever way it winds.
                const double px = x + 0.5, py = y + 0.5;
                const double wa = ((b.x - px) * (c.y - py) - (c.x - px) * (b.y - py)) / area;
                const double wb = ((c.x - px) * (a.y - py) - (a.x - px) * (c.y - py)) / area;
                const double wc = 1.0 - wa - wb;
                if (wa < 0 || wb < 0 || wc < 0)
                    continue;
                // Depth and colour are interpolated linearly in screen space, and a pixel is
                // written only when it is strictly nearer than the stored depth.
                const double depth = wa * a.depth + wb * b.depth + wc * c.depth;
                double& z = depth_[static_cast<size_t>(y) * w_ + x];
                if (depth >= z)
                    continue;
                z = depth;
                set(x, y,
                    {static_cast<float>(wa * a.colour.r + wb * b.colour.r + wc * c.colour.r),
                     static_cast<float>(wa * a.colour.g + wb * b.colour.g + wc * c.colour.g),
                     static_cast<float>(wa * a.colour.b + wb * b.colour.b + wc * c.colour.b)});
            }
    }

    // A line of a width; with depth testing it is drawn over surfaces at (almost) the same depth.
    void line(const ScreenVertex& from, const ScreenVertex& to, const Rgb& colour, float width, bool depthTest) {
        if (!from.valid || !to.valid)
            return;
        // Clipped to the canvas with a margin (Liang-Barsky), so that far-away ends cost nothing.
        double t0 = 0.0, t1 = 1.0;
        const double ex = to.x - from.x, ey = to.y - from.y;
        // The allowed ranges are x in [-8, w + 8] and y in [-8, h + 8]; each p and q pair encodes
        // one of those four bounds.
        const double margin = 8.0;
        const double p[4] = {-ex, ex, -ey, ey};
        const double q[4] = {from.x + margin, w_ + margin - from.x, from.y + margin, h_ + margin - from.y};
        for (int i = 0; i < 4; ++i) {
            // A segment parallel to a bound lies wholly outside it when that bound's q is
            // negative.
            if (p[i] == 0.0) {
                if (q[i] < 0.0)
                    return;
                continue;
            }
            const double r = q[i] / p[i];
            if (p[i] < 0.0)
                t0 = std::max(t0, r);
            else
                t1 = std::min(t1, r);
        }
        // t0 greater than t1 means the segment misses the allowed area entirely.
        if (t0 > t1)
            return;
        // Both clipped ends start from the original start point and move along the segment; depth
        // moves by the same fraction.
        ScreenVertex a = from, b = from;
        a.x += t0 * ex;
        a.y += t0 * ey;
        a.depth += t0 * (to.depth - from.depth);
        b.x += t1 * ex;
        b.y += t1 * ey;
        b.depth += t1 * (to.depth - from.depth);
        const double dx = b.x - a.x, dy = b.y - a.y;
        // Takes one sample per pixel along the longer axis, with at least one step, so samples
        // leave no gaps: a 10 by 3 pixel segment takes 11 samples.
        const int steps = std::max(1, static_cast<int>(std::ceil(std::max(std::fabs(dx), std::fabs(dy)))));
        // Sets the half size of the square brush: widths 1 and 2 give 0 (one pixel), 3 and 4 give
        // 1 (3 by 3), and 5 gives 2.
        const int half = std::max(0, static_cast<int>(std::lround(width)) - 1) / 2;
        for (int i = 0; i <= steps; ++i) {
            const double t = static_cast<double>(i) / steps;
            const int x = static_cast<int>(std::floor(a.x + t * dx));
            const int y = static_cast<int>(std::floor(a.y + t * dy));
            const double depth = a.depth + t * (b.depth - a.depth);
            for (int oy = -half; oy <= half; ++oy)
                for (int ox = -half; ox <= half; ++ox)
                    plot(x + ox, y + oy, colour, depthTest ? depth : -1.0);
        }
    }

    // Fills pixels from floor(c - half) up to but not including ceil(c + half), so centre 10 with
    // half 2 covers 8 to 11. Nothing is depth tested.
    void box(double cx, double cy, double halfW, double halfH, const Rgb& colour) {
        for (int y = static_cast<int>(std::floor(cy - halfH)); y < static_cast<int>(std::ceil(cy + halfH)); ++y)
            for (int x = static_cast<int>(std::floor(cx - halfW)); x < static_cast<int>(std::ceil(cx + halfW)); ++x)
                plot(x, y, colour, -1.0);
    }

    // Each channel is clamped to [0, 1] and rounded onto 0 to 255; rows keep the canvas order,
    // bottom first.
    Picture picture() const {
        Picture p;
        p.width = w_;
        p.height = h_;
        p.rgb.resize(colour_.size());
        for (size_t i = 0; i < colour_.size(); ++i)
            p.rgb[i] = static_cast<unsigned char>(std::lround(std::min(1.0f, std::max(0.0f, colour_[i])) * 255.0f));
        return p;
    }

    int width() const { return w_; }
    int height() const { return h_; }

private:
    void set(int x, int y, const Rgb& c) {
        float* out = &colour_[3 * (static_cast<size_t>(y) * w_ + x)];
        out[0] = c.r;
        out[1] = c.g;
        out[2] = c.b;
    }
    // depth < 0: drawn on top; otherwise drawn when not behind the surface there (with a small bias).
    void plot(int x, int y, const Rgb& c, double depth) {
        if (x < 0 || y < 0 || x >= w_ || y >= h_)
            return;
        if (depth >= 0.0) {
            double& z = depth_[static_cast<size_t>(y) * w_ + x];
            // The bias grows with distance: at depth 100 a line may lie up to 0.1 behind the
            // stored surface and still show.
            if (depth > z + 1e-3 * std::max(1.0, depth))
                return;
            // Keeping the smaller depth means a line never pushes a surface farther away.
            z = std::min(z, depth);
        }
        set(x, y, c);
    }

    int w_, h_;
    CameraProjection projection_;
    std::vector<float> colour_;
    std::vector<double> depth_;
};

// Built-in meshes (not plug-in shapes), flat shaded by the angle of each triangle to the view.
void drawMeshes(Canvas& canvas, const CameraProjection& p) {
    // The camera's origin in world space.
    const MPoint eye = MPoint(0, 0, 0) * p.world;
    const std::vector<NodePtr> nodes = Scene::get().nodes();
    for (const NodePtr& node : nodes) {
        // Skips dead nodes, non-meshes and nodes hidden in the view, and then any mesh whose path
        // or data cannot be read.
        if (!node->alive() || node->type()->apiType != MFn::kMesh || !isShownInView(*node))
            continue;
        MDagPath path;
        if (!MDagPath::getAPathTo(toMObject(node), path))
            continue;
        MFnMesh fn(path);
        MPointArray points;
        MIntArray counts, corners;
        if (!fn.getPoints(points, MSpace::kWorld) || !fn.getTriangles(counts, corners))
            continue;
        // Corners come three per triangle as indices into the world-space points; the per-polygon
        // counts are not needed.
        for (unsigned int t = 0; t + 2 < corners.length(); t += 3) {
            const MPoint& a = points[corners[t]];
            const MPoint& b = points[corners[t + 1]];
            const MPoint& c = points[corners[t + 2]];
            MVector n = (b - a) ^ (c - a);
            // Direction from the triangle's centroid to the eye.
            MVector toEye = eye - (a + (b - a) / 3.0 + (c - a) / 3.0);
            if (p.orthographic)
                toEye = MVector(0, 0, 1) * p.world;
            const double len = n.length() * toEye.length();
            // The absolute cosine shades both sides of a face alike; the shade runs from 0.25
            // edge-on to 0.75 facing the camera.
            const double facing = len > 0 ? std::fabs(n * toEye) / len : 0.0;
            const float shade = static_cast<float>(0.25 + 0.5 * facing);
            const Rgb grey{shade, shade, shade};
            canvas.triangle(canvas.project(a, grey), canvas.project(b, grey), canvas.project(c, grey));
        }
    }
}

template <class T>
const T* bufferData(const std::vector<unsigned char>& bytes) {
    return bytes.empty() ? nullptr : reinterpret_cast<const T*>(bytes.data());
}

// Plug-in shapes: the enabled render items of their overrides, faces first, then lines.
void drawShapes(Canvas& canvas, const std::vector<DrawnShape*>& shapes) {
    using namespace MHWRender;
    // Every shape's triangles go in the first pass and lines in the second, so each line is depth
    // tested against the surfaces of all shapes, not only those drawn before it.
    for (int pass = 0; pass < 2; ++pass)
        for (DrawnShape* shape : shapes) {
            const MVertexBuffer* positions = nullptr;
            const MVertexBuffer* colours = nullptr;
            // Only float3 positions and float4 colours are used; if several buffers match, the
            // last one wins.
            for (int i = 0; i < shape->geometry.vertexBufferCount(); ++i) {
                const MVertexBuffer* b = shape->geometry.vertexBuffer(i);
                const MVertexBufferDescriptor& d = b->descriptor();
                if (d.semantic() == MGeometry::kPosition && d.dimension() == 3 && d.dataType() == MGeometry::kFloat)
                    positions = b;
                else if (d.semantic() == MGeometry::kColor && d.dimension() == 4 && d.dataType() == MGeometry::kFloat)
                    colours = b;
            }
            if (!positions || positions->bytes().empty())
                continue;
            const float* pts = bufferData<float>(positions->bytes());
            const unsigned int count = positions->vertexCount();
            // Colours are used only when they cover exactly as many vertices as the positions.
            const float* cols =
                colours && colours->vertexCount() == count ? bufferData<float>(colours->bytes()) : nullptr;
            const MMatrix world = shape->path.inclusiveMatrix();
            for (int i = 0; i < shape->items.length(); ++i) {
                MRenderItem* item = shape->items.itemAt(i);
                const MIndexBuffer* index = item->indexBuffer();
                // Only enabled items with a 32-bit unsigned index buffer are drawn.
                if (!item->isEnabled() || !index || index->dataType() != MGeometry::kUnsignedInt32)
                    continue;
                const uint32_t* idx = bufferData<uint32_t>(index->bytes());
                const unsigned int n = index->size();
                MShaderInstance* shader = item->getShader();
                // Without a shader, or without these parameters, items are light grey with 1-pixel
                // lines.
                Rgb solid{0.7f, 0.7f, 0.7f};
                float width = 1.0f;
                if (shader) {
                    const std::vector<float> c = shader->parameterValue("solidColor");
                    if (c.size() >= 3)
                        solid = {c[0], c[1], c[2]};
                    const std::vector<float> wv = shader->parameterValue("lineWidth");
                    if (!wv.empty())
                        width = wv[0];
                }
                // Per-vertex colours apply only with the CPV solid shader and matching colour
                // data; every other case uses the solid colour.
                const bool perVertex = shader && shader->stockId() == MShaderManager::k3dCPVSolidShader && cols;
                auto vertex = [&](uint32_t v) {
                    // An index past the vertex count gives an invalid vertex, so that triangle or
                    // line is skipped.
                    if (v >= count)
                        return ScreenVertex();
                    Rgb c = solid;
                    if (perVertex)
                        c = {cols[4 * v], cols[4 * v + 1], cols[4 * v + 2]};
                    return canvas.project(MPoint(pts[3 * v], pts[3 * v + 1], pts[3 * v + 2]) * world, c);
                };
                // Items of other primitive types are not drawn, and indices left after the last
                // full triangle or pair are ignored.
                if (pass == 0 && item->primitive() == MGeometry::kTriangles) {
                    for (unsigned int t = 0; t + 2 < n; t += 3)
                        canvas.triangle(vertex(idx[t]), vertex(idx[t + 1]), vertex(idx[t + 2]));
                } else if (pass == 1 && item->primitive() == MGeometry::kLines) {
                    for (unsigned int e = 0; e + 1 < n; e += 2)
                        canvas.line(vertex(idx[e]), vertex(idx[e + 1]), solid, width, true);
                }
            }
        }
}

// Text as one small block per printed character, bottom left at the position (left aligned).
void drawText(Canvas& canvas, double x, double y, const UIDrawPrimitive& p, const Rgb& c) {
    // Each character is 0.6 of the font size wide and 0.75 high. Alignment 1 centres the text and
    // 2 right-aligns it: at size 12, "ab" is 14.4 wide, so centring moves it 7.2 left. Each block
    // is 0.7 of a character wide, and spaces leave gaps.
    const double charW = 0.6 * p.style.fontSize, charH = 0.75 * p.style.fontSize;
    const double total = charW * p.text.size();
    if (p.alignment == 1)
        x -= total / 2;
    else if (p.alignment == 2)
        x -= total;
    for (size_t i = 0; i < p.text.size(); ++i)
        if (p.text[i] != ' ')
            canvas.box(x + charW * (i + 0.5), y + charH / 2, charW * 0.35, charH / 2, c);
}

void drawUi(Canvas& canvas, const UIDrawRecord& record) {
    for (const UIDrawable& d : record.drawables)
        for (const UIDrawPrimitive& p : d.primitives) {
            const Rgb c{p.style.colour.r, p.style.colour.g, p.style.colour.b};
            // 2D primitives are already in pixels, always valid and at depth 0; 3D ones are
            // projected.
            auto screen = [&](const MPoint& at) {
                if (!p.twoD)
                    return canvas.project(at, c);
                ScreenVertex s;
                s.x = at.x;
                s.y = at.y;
                s.valid = true;
                return s;
            };
            switch (p.kind) {
            case UIDrawPrimitive::Point: {
                const ScreenVertex s = screen(p.a);
                if (s.valid)
                    canvas.box(s.x, s.y, p.style.pointSize / 2, p.style.pointSize / 2, c);
                break;
            }
            // UI lines are not depth tested and draw over everything drawn before them.
            case UIDrawPrimitive::Line: canvas.line(screen(p.a), screen(p.b), c, p.style.lineWidth, false); break;
            case UIDrawPrimitive::Circle:
            case UIDrawPrimitive::Sphere: {
                // A circle in its plane (2D: the screen), as a polygon of 48 sides.
                MVector n = p.twoD || p.kind == UIDrawPrimitive::Sphere ? MVector(0, 0, 1) : p.normal.normal();
                // Crossing with an axis not nearly parallel to n gives a perpendicular u, and v
                // completes the basis: for n = (0, 0, 1), u = (0, -1, 0) and v = (1, 0, 0).
                MVector u = std::fabs(n.x) < 0.9 ? MVector(1, 0, 0) ^ n : MVector(0, 1, 0) ^ n;
                u.normalize();
                const MVector v = n ^ u;
                const int sides = 48;
                for (int i = 0; i < sides; ++i) {
                    const double a0 = 2 * kPi * i / sides, a1 = 2 * kPi * (i + 1) / sides;
                    const MPoint p0 = p.a + (u * std::cos(a0) + v * std::sin(a0)) * p.radius;
                    const MPoint p1 = p.a + (u * std::cos(a1) + v * std::sin(a1)) * p.radius;
                    if (p.filled) {
                        ScreenVertex centre = screen(p.a), s0 = screen(p0), s1 = screen(p1);
                        // Filled pieces get depth 0 so they cover scene surfaces. Because the
                        // depth test is strict, a later filled piece loses on a pixel already at
                        // depth 0, so the first piece drawn there stays.
                        centre.depth = s0.depth = s1.depth = 0.0;
                        canvas.triangle(centre, s0, s1);
                    } else {
                        canvas.line(screen(p0), screen(p1), c, p.style.lineWidth, false);
                    }
                }
                break;
            }
            case UIDrawPrimitive::Rect: {
                // A zero up vector falls back to +Y, and right is up turned a quarter turn
                // clockwise in XY: up (0, 1, 0) gives right (1, 0, 0). scaleX and scaleY are half
                // extents, and only the outline is drawn whatever filled says.
                const MVector up = p.normal.length() > 0 ? p.normal.normal() : MVector(0, 1, 0);
                const MVector right(up.y, -up.x, 0);
                const MPoint corners[4] = {
                    p.a - right * p.scaleX - up * p.scaleY, p.a + right * p.scaleX - up * p.scaleY,
                    p.a + right * p.scaleX + up * p.scaleY, p.a - right * p.scaleX + up * p.scaleY};
                for (int i = 0; i < 4; ++i)
                    canvas.line(screen(corners[i]), screen(corners[(i + 1) % 4]), c, p.style.lineWidth, false);
                break;
            }
            case UIDrawPrimitive::Text: {
                const ScreenVertex s = screen(p.a);
                if (s.valid)
                    drawText(canvas, s.x, s.y, p, c);
                break;
            }
            }
        }
}

} // namespace

Picture renderActiveView(int width, int height) {
    ActiveView& view = activeView();
    // The view takes the picture's size while rendering, and the earlier size is restored at the
    // end, even when there is no camera.
    const int savedW = view.width, savedH = view.height;
    setActiveViewSize(width, height);
    Picture result;
    NodePtr camera = activeCamera();
    // Without a camera the result stays default-constructed.
    if (camera) {
        const CameraProjection p = cameraProjection(*camera, width, height);
        // The shapes returned by updateFrame carry the path, geometry, render items and UI record
        // used below.
        const std::vector<DrawnShape*> shapes = updateFrame();
        Canvas canvas(width, height, p);
        drawMeshes(canvas, p);
        drawShapes(canvas, shapes);
        for (DrawnShape* shape : shapes)
            drawUi(canvas, shape->ui);
        // The tool's record comes last, so it draws over everything else.
        drawUi(canvas, toolDrawRecord());
        result = canvas.picture();
    }
    setActiveViewSize(savedW, savedH);
    return result;
}

// Writes 8-bit RGB without alpha; an empty picture is refused before any file is opened.
bool writePng(const Picture& picture, const std::string& path, std::string& error) {
    if (picture.width <= 0 || picture.height <= 0) {
        error = "nothing to write";
        return false;
    }
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        error = "cannot open " + path + " for writing";
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports errors by jumping back to this setjmp, so both failed setup and later write
    // errors end in this cleanup.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        error = "cannot write " + path;
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, picture.width, picture.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int row = 0; row < picture.height; ++row) {
        // The file's first row is the top of the picture.
        const unsigned char* data = picture.at(0, picture.height - 1 - row);
        png_write_row(png, const_cast<png_bytep>(data));
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // A failed close can lose buffered data, so it also counts as a write error.
    const bool closed = std::fclose(file) == 0;
    if (!closed)
        error = "cannot write " + path;
    return closed;
}

// Reads any PNG as 8-bit RGB: 16-bit channels are reduced, alpha is dropped, and palette and grey
// images are expanded.
bool readPng(const std::string& path, Picture& picture, std::string& error) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        error = "cannot open " + path;
        return false;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(file);
        error = "cannot read " + path;
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    png_set_strip_16(png);
    png_set_strip_alpha(png);
    png_set_palette_to_rgb(png);
    png_set_gray_to_rgb(png);
    png_read_update_info(png, info);
    const int w = static_cast<int>(png_get_image_width(png, info));
    const int h = static_cast<int>(png_get_image_height(png, info));
    // After these conversions each row must be exactly three bytes per pixel; any other layout is
    // refused rather than misread.
    if (png_get_rowbytes(png, info) != static_cast<size_t>(3 * w)) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(file);
        error = "unexpected PNG layout in " + path;
        return false;
    }
    picture.width = w;
    picture.height = h;
    picture.rgb.assign(3 * static_cast<size_t>(w) * h, 0);
    // Rows are stored in reverse, so picture row 0 is the file's bottom row, matching writePng.
    for (int row = 0; row < h; ++row)
        png_read_row(png, &picture.rgb[3 * static_cast<size_t>(h - 1 - row) * w], nullptr);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return true;
}

} // namespace ui
} // namespace mh
