#include "paint/paint_settings_cmd.h"

#include "paint/core/paint_settings.h"
#include "paint/paint_context_access.h"

#include <maya/MArgDatabase.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using velane::BrushSettings;
using velane::PaintSettings;

namespace PaintSettingsCommand {

const char* const Cmd::commandName = "vln2PaintSettingsCmd";

namespace {

const char* const kPaintMode = "-pm";
const char* const kBrushRadius = "-brr";
const char* const kBrushIntensity = "-bri";
const char* const kDisplayNodeVisible = "-dnv";
const char* const kBrushProjectionMode = "-bpm";
// Pixels; far beyond any view, and small enough to add to a pointer position.
const double kLargestScreenRadius = 1.0e6;

// A settings field the command reads and writes. `record` fields live in the
// brush of the addressed paint mode, the others in the process-wide settings.
struct Field {
    const char* shortName;
    const char* longName;
    MSyntax::MArgType type;
    bool record;
    std::function<double(PaintSettings&, BrushSettings&)> get;
    // Stores the value; returns whether the stored value changed.
    std::function<bool(PaintSettings&, BrushSettings&, double)> set;
};

template <class T>
bool store(T& slot, T value) {
    if (slot == value)
        return false;
    slot = value;
    return true;
}

// A plain field: the value converted to its type, stored when different.
template <class T, class Get>
Field plain(const char* shortName, const char* longName, MSyntax::MArgType type, bool record, Get slot) {
    return Field{shortName,
                 longName,
                 type,
                 record,
                 [slot](PaintSettings& s, BrushSettings& b) { return static_cast<double>(slot(s, b)); },
                 [slot](PaintSettings& s, BrushSettings& b, double v) {
                     return store<T>(slot(s, b), std::is_same<T, bool>::value ? T(v != 0.0) : static_cast<T>(v));
                 }};
}

// The radius slot of the projection in force.
double& radiusSlot(PaintSettings& s, BrushSettings& b) {
    return s.brushProjectionMode == velane::kProjectSurface ? b.surfaceRadius : b.screenRadius;
}

// Every flag with a value, in the order the command processes them; -paintMode
// (after -currentPaintMode) and -displayNodeVisible (last) are handled apart.
const std::vector<Field>& fields() {
    using PS = PaintSettings;
    using BS = BrushSettings;
    static const std::vector<Field> table = {
        plain<int32_t>("-cpm", "-currentPaintMode", MSyntax::kLong, false,
                       [](PS& s, BS&) -> int32_t& { return s.currentPaintMode; }),
        plain<bool>("-rrw", "-redistributeRemovedWeight", MSyntax::kBoolean, false,
                    [](PS& s, BS&) -> bool& { return s.redistributeRemovedWeight; }),
        plain<int32_t>("-bpm", "-brushProjectionMode", MSyntax::kLong, false,
                       [](PS& s, BS&) -> int32_t& { return s.brushProjectionMode; }),
        plain<double>("-brr", "-brushRadius", MSyntax::kDouble, true, radiusSlot),
        plain<float>("-bri", "-brushIntensity", MSyntax::kDouble, true,
                     [](PS&, BS& b) -> float& { return b.intensity; }),
        plain<int32_t>("-brs", "-brushShape", MSyntax::kLong, true,
                       [](PS&, BS& b) -> int32_t& { return b.brushShape; }),
        Field{"-brt", "-brushIterations", MSyntax::kLong, true,
              [](PS&, BS& b) { return static_cast<double>(b.iterations); },
              [](PS& s, BS& b, double v) {
                  const bool changed = store<int32_t>(b.iterations, std::max(static_cast<int32_t>(v), 1));
                  s.fireSettingsChanged();
                  return changed;
              }},
        plain<int32_t>("-inl", "-influencesLimit", MSyntax::kLong, false,
                       [](PS& s, BS&) -> int32_t& { return s.influencesLimit; }),
        plain<bool>("-fiv", "-fixedInfluencesPerVertex", MSyntax::kBoolean, true,
                    [](PS&, BS& b) -> bool& { return b.fixedInfluencesPerVertex; }),
        plain<int32_t>("-tbm", "-tabletMode", MSyntax::kLong, true,
                       [](PS&, BS& b) -> int32_t& { return b.tabletMode; }),
        plain<int32_t>("-wdm", "-weightsDisplayMode", MSyntax::kLong, false,
                       [](PS& s, BS&) -> int32_t& { return s.weightsDisplayMode; }),
        plain<bool>("-led", "-layerEffectsDisplay", MSyntax::kBoolean, false,
                    [](PS& s, BS&) -> bool& { return s.layerEffectsDisplay; }),
        plain<bool>("-inm", "-interactiveMirror", MSyntax::kBoolean, false,
                    [](PS& s, BS&) -> bool& { return s.interactiveMirror; }),
        plain<bool>("-sjs", "-sampleJointOnStrokeStart", MSyntax::kBoolean, false,
                    [](PS& s, BS&) -> bool& { return s.sampleJointOnStrokeStart; }),
        plain<bool>("-ssv", "-showSelectedVertsOnly", MSyntax::kBoolean, false,
                    [](PS& s, BS&) -> bool& { return s.showSelectedVertsOnly; }),
    };
    return table;
}

const Field& field(const char* shortName) {
    for (const Field& f : fields())
        if (std::string(f.shortName) == shortName)
            return f;
    throw std::logic_error(shortName);
}

MStatus readValue(const MArgDatabase& args, const Field& f, double& value) {
    MStatus status;
    switch (f.type) {
    case MSyntax::kBoolean: {
        bool b = false;
        status = args.getFlagArgument(f.shortName, 0, b);
        value = b ? 1.0 : 0.0;
        break;
    }
    case MSyntax::kLong: {
        int i = 0;
        status = args.getFlagArgument(f.shortName, 0, i);
        value = i;
        break;
    }
    default: status = args.getFlagArgument(f.shortName, 0, value); break;
    }
    return status;
}

void setQueryResult(MPxCommand& cmd, const Field& f, double value) {
    switch (f.type) {
    case MSyntax::kBoolean: cmd.setResult(value != 0.0); break;
    case MSyntax::kLong: cmd.setResult(static_cast<int>(value)); break;
    default: cmd.setResult(value); break;
    }
}

// The largest value a flag may store: the intensity is kept in single
// precision (a larger value would become infinite and paint NaN weights) and
// the screen radius becomes a pixel count. Which radius -brushRadius sets
// follows a -brushProjectionMode given in the same call.
double largestValue(const MArgDatabase& args, const PaintSettings& settings, const char* name) {
    if (std::string(name) == kBrushIntensity)
        return std::numeric_limits<float>::max();
    int projection = settings.brushProjectionMode;
    if (args.isFlagSet(kBrushProjectionMode))
        args.getFlagArgument(kBrushProjectionMode, 0, projection);
    return projection == velane::kProjectSurface ? std::numeric_limits<double>::max() : kLargestScreenRadius;
}

std::string shortNumber(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

MStatus invalid(MPxCommand& cmd, const std::string& message) {
    cmd.displayError(MString(message.c_str()));
    return MStatus::kInvalidParameter;
}

} // namespace

void* Cmd::creator() { return new Cmd; }

MSyntax Cmd::syntaxCreator() {
    MSyntax syntax;
    // Declared in this order; processed in the order of fields().
    syntax.addFlag(kPaintMode, "-paintMode", MSyntax::kLong);
    for (const char* name :
         {"-cpm", "-bpm", "-rrw", "-brr", "-bri", "-brs", "-brt", "-inl", "-fiv", "-tbm", "-wdm", "-led"}) {
        const Field& f = field(name);
        syntax.addFlag(f.shortName, f.longName, f.type);
    }
    syntax.addFlag(kDisplayNodeVisible, "-displayNodeVisible", MSyntax::kBoolean);
    for (const char* name : {"-inm", "-sjs", "-ssv"}) {
        const Field& f = field(name);
        syntax.addFlag(f.shortName, f.longName, f.type);
    }
    syntax.enableQuery(true);
    // A query of a mode's brush names the mode: -query -paintMode 4 -brushIntensity.
    syntax.makeFlagQueryWithFullArgs(kPaintMode, false);
    return syntax;
}

MStatus Cmd::doIt(const MArgList& argList) {
    MStatus status;
    MArgDatabase args(syntax(), argList, &status);
    if (!status)
        return status;
    const bool query = args.isQuery();
    PaintSettings& settings = velane::paintSettings();

    // Values that would make a brush paint outside itself are refused before anything is stored.
    if (!query) {
        // Only the two projections exist; any other value would send -brushRadius to the screen radius
        // while stamps and the cursor went on using the surface radius.
        int projection = 0;
        if (args.isFlagSet(kBrushProjectionMode) && args.getFlagArgument(kBrushProjectionMode, 0, projection) &&
            projection != velane::kProjectSurface && projection != velane::kProjectScreen)
            return invalid(*this, "Velane: -brushProjectionMode must be 0 (surface) or 1 (screen), got " +
                                      std::to_string(projection));
        for (const char* name : {kBrushRadius, kBrushIntensity}) {
            double value = 0.0;
            if (!args.isFlagSet(name) || !readValue(args, field(name), value))
                continue;
            if (!std::isfinite(value) || value < 0.0)
                return invalid(*this, std::string("Velane: ") + field(name).longName + " must be zero or more, got " +
                                          std::to_string(value));
            if (value > largestValue(args, settings, name))
                return invalid(*this, std::string("Velane: ") + field(name).longName + " is too large, got " +
                                          shortNumber(value));
        }
    }

    bool changed = false;
    int32_t recordMode = settings.currentPaintMode;
    bool recordModeGiven = false;
    for (const Field& f : fields()) {
        if (f.record && !recordModeGiven && args.isFlagSet(kPaintMode)) {
            // -paintMode is read after -currentPaintMode and before the first record flag.
            int mode = 0;
            status = args.getFlagArgument(kPaintMode, 0, mode);
            if (status)
                recordMode = mode;
            else if (!query)
                return status;
            recordModeGiven = true;
        }
        if (!args.isFlagSet(f.shortName))
            continue;
        if (!recordModeGiven)
            recordMode = settings.currentPaintMode; // follows a -currentPaintMode of this call
        BrushSettings unused;
        BrushSettings& record = f.record ? settings.brushSettingsFor(recordMode) : unused;
        if (query) {
            setQueryResult(*this, f, f.get(settings, record));
            continue;
        }
        double value = 0.0;
        status = readValue(args, f, value);
        if (!status)
            return status;
        changed = f.set(settings, record, value) || changed;
    }
    if (changed)
        settings.fireSettingsChanged();

    if (args.isFlagSet(kDisplayNodeVisible)) {
        velane::PaintContextControls* context = velane::currentPaintContext();
        if (!context) {
            displayError("Velane: -displayNodeVisible needs the paint tool to be active");
            return MStatus::kFailure;
        }
        if (query) {
            setResult(context->displayNodeVisible());
        } else {
            bool visible = false;
            status = args.getFlagArgument(kDisplayNodeVisible, 0, visible);
            if (!status)
                return status;
            context->setDisplayNodeVisible(visible);
        }
    }
    return MStatus::kSuccess;
}

} // namespace PaintSettingsCommand

namespace velane {

namespace {
PaintContextControls*& currentContextSlot() {
    static PaintContextControls* context = nullptr;
    return context;
}
} // namespace

PaintContextControls* currentPaintContext() { return currentContextSlot(); }
void setCurrentPaintContext(PaintContextControls* context) { currentContextSlot() = context; }

} // namespace velane
