// Pictures of the active view: a software rendering of what Viewport 2.0 would show (plug-in shapes
// through their geometry overrides, other meshes flat shaded, the UI drawables of the frame), and PNG
// files written and read through libpng.
#pragma once

#include <string>
#include <vector>

namespace mh {
namespace ui {

// RGB, 8 bits per channel; row 0 is the bottom row (pixel origin at the bottom left, as in the view).
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;

    const unsigned char* at(int x, int y) const { return &rgb[3 * (static_cast<size_t>(y) * width + x)]; }
};

// Draws a frame of the active view at width x height pixels (the view keeps its own size afterwards).
Picture renderActiveView(int width, int height);

// Writes a PNG (its first row is the top of the picture). False with `error` set on failure.
bool writePng(const Picture& picture, const std::string& path, std::string& error);
// Reads an 8-bit RGB or RGBA PNG back into a picture (row 0 at the bottom).
bool readPng(const std::string& path, Picture& picture, std::string& error);

} // namespace ui
} // namespace mh
