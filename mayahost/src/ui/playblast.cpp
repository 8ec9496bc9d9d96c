// playblast: a picture of the active view written to an image file (PNG).
#include "cmd/builtin.h"
#include "ui/picture.h"
#include "ui/view.h"

#include <algorithm>
#include <cstdio>

namespace mh {
namespace {

// Renders the active view once and writes it as a PNG, after checking the format and compression
// and building the file name. The command result is the path it wrote.
class PlayblastCmd : public BuiltinCommand {
public:
    static MSyntax syntax() {
        MSyntax s;
        s.addFlag("-fr", "-frame", MSyntax::kDouble);
        s.makeFlagMultiUse("-fr");
        s.addFlag("-fmt", "-format", MSyntax::kString);
        s.addFlag("-c", "-compression", MSyntax::kString);
        s.addFlag("-cf", "-completeFilename", MSyntax::kString);
        s.addFlag("-f", "-filename", MSyntax::kString);
        s.addFlag("-fp", "-framePadding", MSyntax::kLong);
        s.addFlag("-wh", "-widthHeight", MSyntax::kLong, MSyntax::kLong);
        s.addFlag("-p", "-percent", MSyntax::kLong);
        s.addFlag("-v", "-viewer", MSyntax::kBoolean);
        s.addFlag("-os", "-offScreen");
        s.addFlag("-orn", "-showOrnaments", MSyntax::kBoolean);
        s.addFlag("-fo", "-forceOverwrite");
        s.addFlag("-qlt", "-quality", MSyntax::kLong);
        return s;
    }

    MStatus run() override {
        // A missing -format counts as "image", so a call without the flag passes this check. Any
        // other value fails before a path is built.
        const std::string format = flag("-fmt") ? str("-fmt") : std::string("image");
        if (format != "image")
            return fail("playblast: format \"" + format + "\" is not available; use -format image",
                        MStatus::kInvalidParameter);
        const std::string compression = flag("-c") ? str("-c") : std::string("png");
        if (compression != "png")
            return fail("playblast: compression \"" + compression + "\" is not available; use png",
                        MStatus::kInvalidParameter);
        std::string path;
        // -completeFilename wins when both name flags are given, and it is used exactly as typed,
        // with no ".png" appended.
        if (flag("-cf")) {
            path = str("-cf");
        } else if (flag("-f")) {
            // A frame-numbered name, as Maya writes image sequences: name.0001.png.
            const int padding = flag("-fp") ? std::max(1, integer("-fp")) : 4;
            // The frame is truncated toward zero: -frame 12.7 with the default padding gives
            // "name.0012.png", and -framePadding 2 would give "name.12.png".
            const int frame = flag("-fr") ? static_cast<int>(dbl("-fr")) : 1;
            char number[32];
            std::snprintf(number, sizeof(number), "%0*d", padding, frame);
            path = str("-f") + "." + number + ".png";
        } else {
            return fail("playblast: give the file with -completeFilename or -filename", MStatus::kInvalidParameter);
        }
        // The size starts from the active view's current size, and -widthHeight replaces both
        // values before the percent scaling is applied.
        int width = ui::activeView().width, height = ui::activeView().height;
        if (flag("-wh")) {
            width = integer("-wh", 0);
            height = integer("-wh", 1);
        }
        // Maya scales the size by -percent, 50 unless given.
        const int percent = flag("-p") ? std::min(100, std::max(1, integer("-p"))) : 50;
        // Integer division truncates: a 640 x 480 view at the default 50 gives 320 x 240. A
        // 50-pixel width at -percent 1 gives 0, which the check below rejects.
        width = width * percent / 100;
        height = height * percent / 100;
        if (width <= 0 || height <= 0)
            return fail("playblast: the picture size must be positive", MStatus::kInvalidParameter);
        // The header states that the view keeps its own size afterwards, so rendering at a
        // different size does not resize the view.
        const ui::Picture picture = ui::renderActiveView(width, height);
        std::string error;
        if (!ui::writePng(picture, path, error))
            return fail("playblast: " + error);
        // Returning the path lets a caller learn the frame-numbered name built from -filename.
        setResult(MString(path.c_str()));
        return MStatus::kSuccess;
    }
};

CommandRegistrar g_playblast("playblast", makeCommand<PlayblastCmd>, PlayblastCmd::syntax);

} // namespace
} // namespace mh
