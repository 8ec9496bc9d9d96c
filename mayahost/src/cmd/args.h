// Internal forms of command arguments, syntaxes and parse results.
#pragma once

#include <maya/MArgList.h>
#include <maya/MStatus.h>
#include <maya/MSyntax.h>

#include <memory>
#include <string>
#include <vector>

class MSelectionList;

namespace mh {

struct Arg {
    enum Kind { Int, Double, Bool, String, StringArray };
    Kind kind = String;
    std::string text;               // scalar value as written (numbers keep their spelling)
    std::vector<std::string> items; // StringArray items
    bool quoted = false;            // came from a quoted script string: never taken for a flag

    bool isFlag() const; // an unquoted string "-x..." whose second character is a letter
    static Arg ofInt(long long v);
    static Arg ofDouble(double v);
    static Arg ofBool(bool v);
    static Arg ofString(const std::string& s, bool quoted = false);

    // Conversions used by MArgList and the parser; false when the argument does not fit.
    bool toBool(bool& out) const;
    bool toInt(long long& out) const;
    bool toDouble(double& out) const;
};

struct ArgListData {
    std::vector<Arg> args;
};

struct FlagSpec {
    std::string shortName; // with dash
    std::string longName;  // with dash
    std::vector<MSyntax::MArgType> types;
    bool multiUse = false;
    bool queryWithArgs = false;
};

struct SyntaxData {
    std::vector<FlagSpec> flags;
    std::vector<MSyntax::MArgType> commandArgs;
    MSyntax::MObjectFormat objectFormat = MSyntax::kNone;
    unsigned minObjects = 0;
    unsigned maxObjects = ~0u;
    bool selectionAsDefault = false;
    bool query = false;
    bool edit = false;

    FlagSpec* find(const std::string& name);
    const FlagSpec* find(const std::string& name) const;
};

struct FlagUse {
    std::vector<Arg> args;
    unsigned position = 0; // index of the flag in the argument list
};

struct ParsedArgs {
    bool query = false;
    bool edit = false;
    SyntaxData syntax;                                          // the syntax parsed against
    std::vector<std::pair<size_t, std::vector<FlagUse>>> flags; // syntax flag index, uses; in order of first use
    std::vector<Arg> commandArgs;
    std::vector<std::string> objectNames;
    std::shared_ptr<MSelectionList> objects; // resolved objects (kSelectionList) or selection default

    const std::vector<FlagUse>* uses(const char* flag) const;
};

// Checks args against syntax. On failure returns kInvalidParameter with a message in
// `error` (the caller decides whether to display it).
MStatus parseArgs(const SyntaxData& syntax, const ArgListData& args, ParsedArgs& out, std::string& error);

const char* argTypeName(MSyntax::MArgType t);

} // namespace mh
