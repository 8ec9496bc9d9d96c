// Command runtime: registered commands, results, the undo queue and MEL execution.
#pragma once

#include <maya/MArgList.h>
#include <maya/MPxCommand.h>
#include <maya/MStatus.h>
#include <maya/MSyntax.h>

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

class MPxContext;
class MPxToolCommand;

namespace mh {

// The value a command hands back (MPxCommand::setResult/appendToResult).
struct CommandResult {
    enum Type { None, Int, Double, String, IntArray, DoubleArray, StringArray };
    Type type = None;
    std::vector<long long> ints;
    std::vector<double> doubles;
    std::vector<std::string> strings;

    bool isArray() const { return type == IntArray || type == DoubleArray || type == StringArray; }
    // As the script editor shows it: arrays space-separated.
    std::string text() const;
    void clear() { *this = CommandResult(); }
};

std::string formatDouble(double v);

struct CommandEntry {
    std::string name;
    std::function<MPxCommand*()> create;
    std::function<MSyntax()> syntax; // empty: no syntax, arguments go to doIt unchecked
    std::string owner;               // plug-in name; empty for built-in commands
};

struct ContextCommandEntry {
    std::string name;
    std::function<void*()> create; // makes the MPxContextCommand
    std::string toolName;
    std::function<void*()> toolCreate; // makes the MPxToolCommand (may be empty)
    std::function<MSyntax()> toolSyntax;
    std::string owner;
};

class CommandRegistry {
public:
    static CommandRegistry& get();

    // Fail with kFailure when the name is taken (by a command or a context command).
    MStatus add(CommandEntry entry);
    MStatus addContext(ContextCommandEntry entry);
    // Fail with kFailure when absent (or, with an owner, registered by another plug-in).
    MStatus remove(const std::string& name, const std::string& owner);
    MStatus removeContext(const std::string& name, const std::string& toolName, const std::string& owner);
    // Removes every registration of a plug-in; returns the removed names.
    std::vector<std::string> removeOwner(const std::string& owner);

    const CommandEntry* find(const std::string& name) const;
    const ContextCommandEntry* findContext(const std::string& name) const;
    std::vector<std::string> names() const;

private:
    CommandRegistry();
    std::vector<std::unique_ptr<CommandEntry>> commands_;
    std::vector<std::unique_ptr<ContextCommandEntry>> contexts_;
};

// Registers a built-in command at start-up: static CommandRegistrar r("name", creator, syntax);
struct CommandRegistrar {
    CommandRegistrar(const char* name, std::function<MPxCommand*()> create, std::function<MSyntax()> syntax = {});
};

// The result of the innermost running command.
CommandResult& currentResult();

class UndoQueue {
public:
    static UndoQueue& get();
    // Takes a command that has run; drops whatever could have been redone.
    void push(std::unique_ptr<MPxCommand> cmd, const std::string& label);
    // Undo the last done command / redo the next undone one. False (and nothing happens) when there
    // is none; the label of the entry is returned through `label`.
    MStatus undo(std::string& label, bool& any);
    MStatus redo(std::string& label, bool& any);
    void flush();
    size_t size() const { return entries_.size(); }
    size_t position() const { return pos_; }
    std::vector<std::string> labels() const;

private:
    struct Entry {
        std::unique_ptr<MPxCommand> cmd;
        std::string label;
    };
    std::vector<Entry> entries_;
    size_t pos_ = 0;
};

struct RunOptions {
    bool undoEnabled = true;
};

// Runs one command with its arguments. `result` receives its result; `error` a message when it
// fails (the syntax error, the status text, or "Cannot find procedure ...").
MStatus runCommand(const std::string& name, const MArgList& args, const RunOptions& options, CommandResult* result,
                   std::string* error, const std::string& commandText = std::string());

struct MelOptions {
    bool undoEnabled = true;
    bool echoResults = false;    // print "// Result: ... //" for commands that set one
    bool keepGoing = false;      // continue after a failing command
    std::string sourceName;      // file name for error lines; empty for a string
    std::ostream* out = nullptr; // echo and error lines (default std::cout)
};

struct MelOutcome {
    MStatus status;
    CommandResult lastResult; // of the last command run
    int failures = 0;
    std::string firstError; // "name line N: command: message"
};

// Runs MEL text: each statement in turn. A failing command prints
// "// Error: <source> line N: <command>: <message> //" and stops unless keepGoing.
MelOutcome executeMel(const std::string& source, const MelOptions& options);

// Context commands made so far: tool contexts by name.
MPxContext* findToolContext(const std::string& name);
// Destroys the contexts a plug-in made; a current one is first cleaned up as by leaving it.
void destroyToolContexts(const std::string& owner);
// Leaves the current tool (for the select tool) when a plug-in of that owner made it.
void leaveToolContextsOf(const std::string& owner);
// The tool in use: a context made by a context command, or none (the stand-in's select tool,
// named "selectSuperContext").
MPxContext* currentToolContext();
std::string currentToolContextName();
// Leaves the current tool (toolOffCleanup) and makes the named one current (toolOnSetup); an
// empty name or "selectSuperContext" leaves no context current. False for an unknown name.
bool setCurrentToolContext(const std::string& name);

// Tool commands made by a context and not (undoably) finalised are kept here until the
// context makes its next one or is destroyed.
void trackToolCommand(MPxToolCommand* cmd, const MPxContext* context);
bool untrackToolCommand(MPxToolCommand* cmd);
void releaseToolCommands(const MPxContext* context);
// Registers a context made by a context command under a new unique name; returns the name.
std::string addToolContext(MPxContext* context, const std::string& baseName, const std::string& owner);

// Python stand-in: records each line, answers the stylus query.
struct PythonLog {
    static PythonLog& get();
    std::vector<std::string> lines;
    double stylusIntensity = 1.0;
    std::string run(const std::string& line);
};

} // namespace mh
