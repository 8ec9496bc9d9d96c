#include "cmd/args.h"

#include <maya/MArgDatabase.h>
#include <maya/MArgParser.h>
#include <maya/MGlobal.h>
#include <maya/MSelectionList.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace mh {

namespace {

// The whole text must be a base-10 integer. Trailing characters, an empty string or an
// out-of-range value (errno set by strtoll) all fail, so "12x" and "1.5" are rejected here.
bool parseLong(const std::string& s, long long& out) {
    if (s.empty())
        return false;
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(s.c_str(), &end, 10);
    if (errno != 0 || end == s.c_str() || *end != '\0')
        return false;
    out = v;
    return true;
}

bool parseReal(const std::string& s, double& out) {
    // Leading whitespace is refused explicitly because strtod would skip it. Infinities, NaN and
    // values that overflow to infinity also fail.
    if (s.empty() || std::isspace(static_cast<unsigned char>(s[0])))
        return false;
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    if (end == s.c_str() || *end != '\0' || !std::isfinite(v))
        return false;
    out = v;
    return true;
}

std::string lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string withDash(const char* name) {
    if (!name)
        return std::string();
    std::string s(name);
    if (!s.empty() && s[0] != '-')
        s.insert(s.begin(), '-');
    return s;
}

} // namespace

// The letter check keeps negative numbers such as "-5" or "-.5" as values, while "-v" counts as a
// flag.
bool Arg::isFlag() const {
    return kind == String && !quoted && text.size() >= 2 && text[0] == '-' &&
           std::isalpha(static_cast<unsigned char>(text[1]));
}

Arg Arg::ofInt(long long v) {
    Arg a;
    a.kind = Int;
    a.text = std::to_string(v);
    return a;
}

Arg Arg::ofDouble(double v) {
    Arg a;
    a.kind = Double;
    std::ostringstream os;
    // 17 significant digits let any double round-trip exactly through its text.
    os.precision(17);
    os << v;
    a.text = os.str();
    return a;
}

Arg Arg::ofBool(bool v) {
    Arg a;
    a.kind = Bool;
    a.text = v ? "true" : "false";
    return a;
}

Arg Arg::ofString(const std::string& s, bool quoted) {
    Arg a;
    a.kind = String;
    a.text = s;
    a.quoted = quoted;
    return a;
}

bool Arg::toBool(bool& out) const {
    if (kind == StringArray)
        return false;
    // Words are matched case-insensitively, so "ON" and "Yes" are accepted.
    const std::string t = lower(text);
    if (t == "true" || t == "on" || t == "yes" || t == "1") {
        out = true;
        return true;
    }
    if (t == "false" || t == "off" || t == "no" || t == "0") {
        out = false;
        return true;
    }
    double d;
    // Other numbers count only for the Int and Double kinds, where nonzero means true: Int "2"
    // gives true, but String "2" fails.
    if ((kind == Int || kind == Double) && parseReal(text, d)) {
        out = d != 0.0;
        return true;
    }
    return false;
}

bool Arg::toInt(long long& out) const {
    if (kind == StringArray)
        return false;
    if (kind == Bool) {
        out = text == "true";
        return true;
    }
    if (parseLong(text, out))
        return true;
    double d; // "3.0" and "1e2" are whole numbers too
    // Whole-valued reals are accepted within long long range: "3.0" gives 3 and "3.5" fails.
    // Magnitudes of 9.2e18 and above fail instead of overflowing the cast.
    if (parseReal(text, d) && d == std::floor(d) && std::fabs(d) < 9.2e18) {
        out = static_cast<long long>(d);
        return true;
    }
    return false;
}

bool Arg::toDouble(double& out) const {
    if (kind == StringArray)
        return false;
    if (kind == Bool) {
        out = text == "true" ? 1.0 : 0.0;
        return true;
    }
    return parseReal(text, out);
}

FlagSpec* SyntaxData::find(const std::string& name) {
    for (FlagSpec& f : flags)
        if (f.shortName == name || f.longName == name)
            return &f;
    return nullptr;
}

const FlagSpec* SyntaxData::find(const std::string& name) const { return const_cast<SyntaxData*>(this)->find(name); }

// Matches either flag name, dash optional. Returns null when the flag did not appear in the parsed
// list, including when the syntax does not know it.
const std::vector<FlagUse>* ParsedArgs::uses(const char* flag) const {
    const std::string name = withDash(flag);
    for (const auto& f : flags) {
        const FlagSpec& spec = syntax.flags[f.first];
        if (spec.shortName == name || spec.longName == name)
            return &f.second;
    }
    return nullptr;
}

const char* argTypeName(MSyntax::MArgType t) {
    switch (t) {
    case MSyntax::kBoolean: return "boolean";
    case MSyntax::kLong: return "int";
    case MSyntax::kUnsigned: return "unsigned int";
    case MSyntax::kDouble: return "double";
    case MSyntax::kDistance: return "distance";
    case MSyntax::kAngle: return "angle";
    case MSyntax::kTime: return "time";
    case MSyntax::kString: return "string";
    case MSyntax::kSelectionItem: return "object name";
    default: return "nothing";
    }
}

namespace {

bool fits(const Arg& a, MSyntax::MArgType t) {
    long long i;
    double d;
    bool b;
    switch (t) {
    case MSyntax::kBoolean: return a.toBool(b);
    case MSyntax::kLong: return a.toInt(i);
    // kUnsigned is an int that must not be negative.
    case MSyntax::kUnsigned: return a.toInt(i) && i >= 0;
    case MSyntax::kDouble:
    case MSyntax::kDistance:
    case MSyntax::kAngle:
    case MSyntax::kTime: return a.kind != Arg::Bool && a.toDouble(d);
    case MSyntax::kString:
    // String and object-name types accept any scalar, numbers included, but not a string array.
    case MSyntax::kSelectionItem: return a.kind != Arg::StringArray;
    default: return false;
    }
}

std::string shown(const Arg& a) {
    if (a.kind == Arg::StringArray)
        return "{...}";
    return "'" + a.text + "'";
}

} // namespace

MStatus parseArgs(const SyntaxData& syntax, const ArgListData& list, ParsedArgs& out, std::string& error) {
    out = ParsedArgs();
    out.syntax = syntax;
    const std::vector<Arg>& args = list.args;
    auto isQueryFlag = [&](const Arg& a) {
        return syntax.query && a.isFlag() && (a.text == "-q" || a.text == "-query");
    };
    auto isEditFlag = [&](const Arg& a) { return syntax.edit && a.isFlag() && (a.text == "-e" || a.text == "-edit"); };
    // The first pass finds query and edit flags anywhere in the list, so a -q written after
    // another flag still stops that flag from taking arguments, as in "-w -q".
    for (const Arg& a : args) {
        if (isQueryFlag(a))
            out.query = true;
        if (isEditFlag(a))
            out.edit = true;
    }
    std::vector<Arg> positional;
    for (size_t i = 0; i < args.size();) {
        const Arg& a = args[i];
        if (!a.isFlag()) {
            positional.push_back(a);
            ++i;
            continue;
        }
        if (isQueryFlag(a) || isEditFlag(a)) {
            ++i;
            continue;
        }
        // Looked up in the copy held by out, so the pointer difference below is a valid index into
        // out.syntax.flags.
        const FlagSpec* spec = out.syntax.find(a.text);
        if (!spec) {
            error = "Invalid flag '" + a.text + "'";
            return MStatus::kInvalidParameter;
        }
        const size_t specIndex = static_cast<size_t>(spec - out.syntax.flags.data());
        std::vector<FlagUse>* uses = nullptr;
        // Uses are grouped by spec index, so "-w" and "-width" count as the same flag in the
        // single-use check.
        for (auto& f : out.flags)
            if (f.first == specIndex)
                uses = &f.second;
        if (!uses) {
            out.flags.emplace_back(specIndex, std::vector<FlagUse>());
            // The pointer is taken after emplace_back and stays valid until the push below,
            // because nothing else is added to out.flags in between.
            uses = &out.flags.back().second;
        } else if (!spec->multiUse) {
            error = "Flag '" + a.text + "' can only be used once";
            return MStatus::kInvalidParameter;
        }
        FlagUse use;
        use.position = static_cast<unsigned>(i);
        ++i;
        // In query mode a flag takes no arguments unless makeFlagQueryWithFullArgs set
        // queryWithArgs.
        const bool takesArgs = !(out.query && !spec->queryWithArgs);
        if (takesArgs) {
            for (size_t k = 0; k < spec->types.size(); ++k) {
                // A following flag ends the arguments early; a negative number is not a flag, so
                // it is consumed as a value.
                if (i >= args.size() || args[i].isFlag()) {
                    error = "Flag '" + a.text + "' needs " + std::to_string(spec->types.size()) + " argument" +
                            (spec->types.size() == 1 ? "" : "s") + " of type " + argTypeName(spec->types[0]);
                    return MStatus::kInvalidParameter;
                }
                if (!fits(args[i], spec->types[k])) {
                    error = "Invalid argument " + std::to_string(k + 1) + " for flag '" + a.text +
                            "': " + shown(args[i]) + " is not of type " + argTypeName(spec->types[k]);
                    return MStatus::kInvalidParameter;
                }
                use.args.push_back(args[i]);
                ++i;
            }
        }
        uses->push_back(std::move(use));
    }

    // Positional values fill the declared command arguments first, in order; anything left over
    // becomes objects.
    size_t p = 0;
    for (size_t k = 0; k < syntax.commandArgs.size(); ++k, ++p) {
        if (p >= positional.size()) {
            error =
                "Missing command argument " + std::to_string(k + 1) + " of type " + argTypeName(syntax.commandArgs[k]);
            return MStatus::kInvalidParameter;
        }
        if (!fits(positional[p], syntax.commandArgs[k])) {
            error = "Invalid command argument " + std::to_string(k + 1) + ": " + shown(positional[p]) +
                    " is not of type " + argTypeName(syntax.commandArgs[k]);
            return MStatus::kInvalidParameter;
        }
        out.commandArgs.push_back(positional[p]);
    }
    // Without an object format, any leftover positional value is an error.
    if (syntax.objectFormat == MSyntax::kNone || syntax.objectFormat == MSyntax::kInvalidObjectFormat) {
        if (p < positional.size()) {
            error = "Too many arguments: " + shown(positional[p]) + " is not expected";
            return MStatus::kInvalidParameter;
        }
        return MStatus::kSuccess;
    }
    for (; p < positional.size(); ++p) {
        if (positional[p].kind == Arg::StringArray) {
            // A string array given as a positional value contributes each of its items as a
            // separate object name.
            for (const std::string& s : positional[p].items)
                out.objectNames.push_back(s);
        } else {
            out.objectNames.push_back(positional[p].text);
        }
    }
    auto selection = std::make_shared<MSelectionList>();
    // The active selection is used only when no object names were written, and its names are also
    // copied into objectNames.
    if (out.objectNames.empty() && syntax.selectionAsDefault) {
        MGlobal::getActiveSelectionList(*selection);
        MStringArray names;
        selection->getSelectionStrings(names);
        for (unsigned k = 0; k < names.length(); ++k)
            out.objectNames.push_back(names[k].asChar());
    } else if (syntax.objectFormat == MSyntax::kSelectionList) {
        // Each name must add successfully. The count below uses the selection's length for
        // kSelectionList, not the number of names.
        for (const std::string& name : out.objectNames) {
            if (!selection->add(MString(name.c_str()))) {
                error = "No object matches name: " + name;
                return MStatus::kInvalidParameter;
            }
        }
    }
    // objects is set even when nothing was added, so callers get an empty list rather than null.
    out.objects = selection;
    const unsigned count = syntax.objectFormat == MSyntax::kSelectionList
                               ? selection->length()
                               : static_cast<unsigned>(out.objectNames.size());
    // With the default limits of 0 and the largest unsigned, an untouched syntax accepts any
    // number of objects.
    if (count < syntax.minObjects) {
        error = "Not enough objects: at least " + std::to_string(syntax.minObjects) + " required";
        return MStatus::kInvalidParameter;
    }
    if (count > syntax.maxObjects) {
        error = "Too many objects: at most " + std::to_string(syntax.maxObjects) + " allowed";
        return MStatus::kInvalidParameter;
    }
    return MStatus::kSuccess;
}

} // namespace mh
