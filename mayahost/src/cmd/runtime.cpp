/*
 * Keeps the host's command machinery: a registry of commands and context commands that is filled
 * lazily from static registrars, a stack of result slots that commands write into while they run,
 * a linear undo queue with a cursor, and the tool contexts with the one that is current.
 * runCommand looks a name up, checks the arguments against the command's syntax, runs doIt inside
 * a fresh result frame and pushes undoable commands onto the queue. Context commands instead build
 * and register a tool context. executeMel parses MEL text into statements and feeds each one to
 * runCommand in turn. All of this state lives in function-local statics shared by the whole
 * process.
 */
#include "cmd/runtime.h"

#include <maya/MArgParser.h>
#include <maya/MGlobal.h>
#include <maya/MPxContext.h>
#include <maya/MEvent.h>
#include <maya/MPxContextCommand.h>
#include <maya/MPxToolCommand.h>

#include "cmd/args.h"
#include "core/events.h"
#include "core/scene.h"
#include "mel/mel_parser.h"

#include <algorithm>
#include <iostream>
#include <map>
#include <sstream>

// Grants the host access to the private parts of command objects.
struct MPxCommandAccess {
    // Installs a syntax directly in the command so that hasSyntax and argument parsing see it; the
    // context-command overload lets runContextCommand start from a bare syntax before appendSyntax
    // adds its flags.
    static void setSyntax(MPxCommand& c, const MSyntax& s) { c.syntax_ = s; }
    static void setSyntax(MPxContextCommand& c, const MSyntax& s) { c.syntax_ = s; }
    // The pointer refers to runContextCommand's local MArgParser and is set back to null before
    // that function returns.
    static void setParser(MPxContextCommand& c, MArgParser* p) { c.parser_ = p; }
};

namespace mh {

// Uses the stream's default formatting of six significant digits, so 1.0 prints as 1 and
// 3.14159265 prints as 3.14159.
std::string formatDouble(double v) {
    std::ostringstream os;
    os << v;
    return os.str();
}

// Reads only the vector that matches the type family, so Int and IntArray both read ints: a single
// Int 5 gives "5", an IntArray {1,2,3} gives "1 2 3", and None gives an empty string.
std::string CommandResult::text() const {
    std::ostringstream os;
    switch (type) {
    case None: break;
    case Int:
    case IntArray:
        for (size_t i = 0; i < ints.size(); ++i)
            os << (i ? " " : "") << ints[i];
        break;
    case Double:
    case DoubleArray:
        for (size_t i = 0; i < doubles.size(); ++i)
            os << (i ? " " : "") << formatDouble(doubles[i]);
        break;
    case String:
    case StringArray:
        for (size_t i = 0; i < strings.size(); ++i)
            os << (i ? " " : "") << strings[i];
        break;
    }
    return os.str();
}

// ---------------------------------------------------------------- registry

namespace {
// Holds the built-ins' registration closures until the registry is first fetched; as a
// function-local static it is built on first use, whatever order static registrars in other files
// are initialised in.
std::vector<std::function<void()>>& pendingBuiltins() {
    static std::vector<std::function<void()>> v;
    return v;
}
} // namespace

CommandRegistrar::CommandRegistrar(const char* name, std::function<MPxCommand*()> create,
                                   std::function<MSyntax()> syntax) {
    std::string n(name);
    // The closure captures copies of the name and the callables, so the registrar object need not
    // outlive start-up; the actual add happens later, inside CommandRegistry::get.
    pendingBuiltins().push_back([n, create, syntax] {
        CommandEntry e;
        e.name = n;
        e.create = create;
        e.syntax = syntax;
        CommandRegistry::get().add(std::move(e));
    });
}

CommandRegistry::CommandRegistry() = default;

CommandRegistry& CommandRegistry::get() {
    static CommandRegistry* r = [] {
        auto* reg = new CommandRegistry;
        return reg;
    }();
    // The flag is set before the closures run because each closure calls get() again to add
    // itself; without it, that nested call would replay the whole list.
    static bool builtinsDone = false;
    if (!builtinsDone) {
        builtinsDone = true;
        for (auto& f : pendingBuiltins())
            f();
    }
    return *r;
}

// A name is refused when either list already holds it, so a command and a context command never
// share a name; an entry without a creator is refused as well.
MStatus CommandRegistry::add(CommandEntry entry) {
    if (find(entry.name) || findContext(entry.name) || !entry.create)
        return MStatus::kFailure;
    commands_.push_back(std::make_unique<CommandEntry>(std::move(entry)));
    return MStatus::kSuccess;
}

MStatus CommandRegistry::addContext(ContextCommandEntry entry) {
    if (find(entry.name) || findContext(entry.name) || !entry.create)
        return MStatus::kFailure;
    // When a tool name is given, it is checked against command and context-command names, not
    // against the tool names of other entries.
    if (!entry.toolName.empty() && (find(entry.toolName) || findContext(entry.toolName)))
        return MStatus::kFailure;
    contexts_.push_back(std::make_unique<ContextCommandEntry>(std::move(entry)));
    return MStatus::kSuccess;
}

// Both name and owner must match exactly, so an empty owner removes only built-ins and one plug-in
// cannot remove another's command.
MStatus CommandRegistry::remove(const std::string& name, const std::string& owner) {
    for (auto it = commands_.begin(); it != commands_.end(); ++it) {
        if ((*it)->name == name && (*it)->owner == owner) {
            commands_.erase(it);
            return MStatus::kSuccess;
        }
    }
    return MStatus::kFailure;
}

MStatus CommandRegistry::removeContext(const std::string& name, const std::string& toolName, const std::string& owner) {
    for (auto it = contexts_.begin(); it != contexts_.end(); ++it) {
        // A name and owner match whose tool name differs fails without removing anything; an empty
        // toolName skips that check.
        if ((*it)->name == name && (*it)->owner == owner) {
            if (!toolName.empty() && (*it)->toolName != toolName)
                return MStatus::kFailure;
            contexts_.erase(it);
            return MStatus::kSuccess;
        }
    }
    return MStatus::kFailure;
}

// The returned names list commands first and then context commands, each group in registration
// order.
std::vector<std::string> CommandRegistry::removeOwner(const std::string& owner) {
    std::vector<std::string> removed;
    for (auto it = commands_.begin(); it != commands_.end();) {
        if ((*it)->owner == owner) {
            removed.push_back((*it)->name);
            it = commands_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = contexts_.begin(); it != contexts_.end();) {
        if ((*it)->owner == owner) {
            removed.push_back((*it)->name);
            it = contexts_.erase(it);
        } else {
            ++it;
        }
    }
    return removed;
}

// Linear scan on the exact, case-sensitive name; entries are held by unique_ptr, so a returned
// pointer stays valid while other entries are added or removed, until its own entry is removed.
const CommandEntry* CommandRegistry::find(const std::string& name) const {
    for (const auto& e : commands_)
        if (e->name == name)
            return e.get();
    return nullptr;
}

const ContextCommandEntry* CommandRegistry::findContext(const std::string& name) const {
    for (const auto& e : contexts_)
        if (e->name == name)
            return e.get();
    return nullptr;
}

// Merges both kinds and sorts them by byte value, so names in uppercase come before names in
// lowercase.
std::vector<std::string> CommandRegistry::names() const {
    std::vector<std::string> out;
    for (const auto& e : commands_)
        out.push_back(e->name);
    for (const auto& e : contexts_)
        out.push_back(e->name);
    std::sort(out.begin(), out.end());
    return out;
}

// ---------------------------------------------------------------- results

namespace {
// One slot per running command, with the innermost last; a command that runs another through
// runCommand adds a second slot above its own.
std::vector<CommandResult>& resultStack() {
    static std::vector<CommandResult> s;
    return s;
}

// Pushing in the constructor and popping in the destructor keeps the stack balanced on every early
// return; take copies the top slot, so it must be called before the frame ends.
struct ResultFrame {
    ResultFrame() { resultStack().emplace_back(); }
    ~ResultFrame() { resultStack().pop_back(); }
    CommandResult take() { return resultStack().back(); }
};
} // namespace

CommandResult& currentResult() {
    // Writes made while no frame is on the stack land in this scratch value, which is cleared on
    // every call so nothing carries over between callers.
    static CommandResult outside; // results set outside any command go nowhere
    if (resultStack().empty()) {
        outside.clear();
        return outside;
    }
    return resultStack().back();
}

// ---------------------------------------------------------------- undo queue

UndoQueue& UndoQueue::get() {
    static UndoQueue q;
    return q;
}

void UndoQueue::push(std::unique_ptr<MPxCommand> cmd, const std::string& label) {
    // Entries past the cursor were undone: they can no longer be redone.
    std::vector<Entry> dropped;
    // The dropped commands are moved into a local vector and are destroyed only when push returns,
    // after the new entry is in place.
    while (entries_.size() > pos_) {
        dropped.push_back(std::move(entries_.back()));
        entries_.pop_back();
    }
    entries_.push_back(Entry{std::move(cmd), label});
    // The cursor always ends just past the new entry: with entries A B C and pos_ 1 (B and C
    // undone), pushing D leaves A D with pos_ 2.
    pos_ = entries_.size();
}

MStatus UndoQueue::undo(std::string& label, bool& any) {
    // pos_ counts the entries that are currently done, so entries_[pos_ - 1] is the most recent
    // one.
    any = pos_ > 0;
    if (!any)
        return MStatus::kSuccess;
    Entry& e = entries_[pos_ - 1];
    label = e.label;
    // The cursor moves even when undoIt fails, so the next undo goes to the entry before it
    // instead of retrying.
    --pos_;
    return e.cmd->undoIt();
}

MStatus UndoQueue::redo(std::string& label, bool& any) {
    // Redo replays entries_[pos_]: with three entries and pos_ 1, it runs the second entry and
    // moves pos_ to 2.
    any = pos_ < entries_.size();
    if (!any)
        return MStatus::kSuccess;
    Entry& e = entries_[pos_];
    label = e.label;
    ++pos_;
    return e.cmd->redoIt();
}

// Swapping the entries out first leaves the queue empty before any command is destroyed, so a
// destructor that reaches the queue finds it already cleared.
void UndoQueue::flush() {
    std::vector<Entry> dropped;
    dropped.swap(entries_);
    pos_ = 0;
    // Destroyed newest first, as commands may refer to state their predecessors made.
    while (!dropped.empty())
        dropped.pop_back();
}

// Returns the labels of done and undone entries alike; position() tells where the cursor splits
// them.
std::vector<std::string> UndoQueue::labels() const {
    std::vector<std::string> out;
    for (const auto& e : entries_)
        out.push_back(e.label);
    return out;
}

// ---------------------------------------------------------------- tool contexts

namespace {
// Owns the context object; name is the unique generated name that setCurrentToolContext looks up,
// and owner is the registering plug-in.
struct ContextRecord {
    std::string name;
    std::string owner;
    std::unique_ptr<MPxContext> context;
};
std::vector<ContextRecord>& contexts() {
    static std::vector<ContextRecord> v;
    return v;
}
// A context may hold several pending tool commands; the pointers are deleted by
// releaseToolCommands unless untrackToolCommand removed them first.
std::multimap<const MPxContext*, MPxToolCommand*>& trackedTools() {
    static std::multimap<const MPxContext*, MPxToolCommand*> m;
    return m;
}
} // namespace

// Appends the first free counter starting at 1: with base "myCtx" and "myCtx1" already taken, the
// new context is named "myCtx2". Takes ownership of context.
std::string addToolContext(MPxContext* context, const std::string& baseName, const std::string& owner) {
    std::string name;
    for (int i = 1;; ++i) {
        name = baseName + std::to_string(i);
        if (!findToolContext(name))
            break;
    }
    contexts().push_back(ContextRecord{name, owner, std::unique_ptr<MPxContext>(context)});
    return name;
}

MPxContext* findToolContext(const std::string& name) {
    for (auto& c : contexts())
        if (c.name == name)
            return c.context.get();
    return nullptr;
}

namespace {
std::string& currentToolName() {
    static std::string name;
    return name;
}
} // namespace

// An empty stored name stands for the select tool and yields null.
MPxContext* currentToolContext() { return currentToolName().empty() ? nullptr : findToolContext(currentToolName()); }

// Reports the select tool's name for the empty state, so callers always get a non-empty name.
std::string currentToolContextName() {
    return currentToolName().empty() ? std::string("selectSuperContext") : currentToolName();
}

// The name is checked before the current tool is left, so an unknown name leaves the current tool
// untouched and returns false.
bool setCurrentToolContext(const std::string& name) {
    const bool none = name.empty() || name == "selectSuperContext";
    MPxContext* next = none ? nullptr : findToolContext(name);
    if (!none && !next)
        return false;
    if (MPxContext* previous = currentToolContext()) {
        // Cleared first: a cleanup that runs commands sees no current tool.
        currentToolName().clear();
        previous->toolOffCleanup();
    }
    // Setting the name that is already current still runs that tool's cleanup and then its setup
    // again.
    currentToolName() = none ? std::string() : name;
    if (next) {
        // toolOnSetup gets a default-constructed event, since no input event causes the switch.
        MEvent event;
        next->toolOnSetup(event);
    }
    return true;
}

// Only a current context made by this owner is left; a current context of any other owner stays
// current.
void leaveToolContextsOf(const std::string& owner) {
    for (auto& c : contexts())
        if (c.owner == owner && c.name == currentToolName())
            setCurrentToolContext(std::string());
}

// Leaving comes first so that toolOffCleanup runs while the context still exists; then each owned
// context's tracked tool commands are deleted before erase destroys the context itself.
void destroyToolContexts(const std::string& owner) {
    leaveToolContextsOf(owner);
    auto& v = contexts();
    for (auto it = v.begin(); it != v.end();) {
        if (it->owner == owner) {
            releaseToolCommands(it->context.get());
            it = v.erase(it);
        } else {
            ++it;
        }
    }
}

void trackToolCommand(MPxToolCommand* cmd, const MPxContext* context) { trackedTools().emplace(context, cmd); }

// Linear search over the entries of all contexts; it removes only the first match, does not delete
// the command, and returns false if the command was not tracked.
bool untrackToolCommand(MPxToolCommand* cmd) {
    auto& m = trackedTools();
    for (auto it = m.begin(); it != m.end(); ++it) {
        if (it->second == cmd) {
            m.erase(it);
            return true;
        }
    }
    return false;
}

// Pointers are copied and the range erased before anything is deleted, so a destructor that calls
// untrackToolCommand finds nothing left to remove.
void releaseToolCommands(const MPxContext* context) {
    auto range = trackedTools().equal_range(context);
    std::vector<MPxToolCommand*> doomed;
    for (auto it = range.first; it != range.second; ++it)
        doomed.push_back(it->second);
    trackedTools().erase(range.first, range.second);
    for (MPxToolCommand* c : doomed)
        delete c;
}

// ---------------------------------------------------------------- running commands

namespace {

// Gives the context command a syntax with edit and query enabled, lets appendSyntax extend it and
// checks the arguments against it. Then -edit runs doEditFlags, -query runs doQueryFlags, and
// otherwise makeObj creates a context that is registered under a fresh name and configured with
// doEditFlags.
MStatus runContextCommand(const ContextCommandEntry& entry, const MArgList& args, CommandResult* result,
                          std::string* error) {
    std::unique_ptr<MPxContextCommand> cc(static_cast<MPxContextCommand*>(entry.create()));
    if (!cc) {
        if (error)
            *error = "could not create the context command";
        return MStatus::kFailure;
    }
    // The context command's own flags come from appendSyntax; it takes no objects.
    MSyntax syntax;
    syntax.enableEdit(true);
    syntax.enableQuery(true);
    MPxCommandAccess::setSyntax(*cc, syntax);
    cc->appendSyntax();
    ParsedArgs parsed;
    std::string message;
    MStatus st = parseArgs(cc->syntax().data(), args.data(), parsed, message);
    if (!st) {
        MGlobal::displayError(MString(message.c_str()));
        if (error)
            *error = message;
        return st;
    }
    MArgParser parser(cc->syntax(), args, &st);
    MPxCommandAccess::setParser(*cc, &parser);
    // The frame opens only after a successful parse, so a syntax error never writes a result.
    ResultFrame frame;
    if (parser.isEdit()) {
        st = cc->doEditFlags();
    } else if (parser.isQuery()) {
        st = cc->doQueryFlags();
    } else {
        MPxContext* ctx = cc->makeObj();
        if (!ctx) {
            st = MStatus::kFailure;
        } else {
            // The context keeps a pointer to its registry entry, which stays valid until that
            // entry is removed.
            ctx->setHostEntry(&entry);
            std::string name = addToolContext(ctx, entry.name, entry.owner);
            st = cc->doEditFlags();
            // Whatever doEditFlags set is replaced by the new context's name, even if doEditFlags
            // failed, so creating a context returns its name as a String.
            currentResult().clear();
            currentResult().type = CommandResult::String;
            currentResult().strings.push_back(name);
        }
    }
    // Cleared before the local parser goes out of scope, so the command is not left pointing at
    // it.
    MPxCommandAccess::setParser(*cc, nullptr);
    if (result)
        *result = frame.take();
    if (!st && error)
        *error = st.errorString().asChar();
    return st;
}

} // namespace

MStatus runCommand(const std::string& name, const MArgList& args, const RunOptions& options, CommandResult* result,
                   std::string* error, const std::string& commandText) {
    if (result)
        result->clear();
    CommandRegistry& reg = CommandRegistry::get();
    const CommandEntry* entry = reg.find(name);
    // The command message goes out before running and only for known names, using the full
    // statement text when one is given.
    if (entry || reg.findContext(name))
        raiseCommandMessage(commandText.empty() ? name : commandText);
    // Plain commands take precedence and context commands are tried next; only a name in neither
    // list gets the "Cannot find procedure" error.
    if (!entry) {
        if (const ContextCommandEntry* ce = reg.findContext(name))
            return runContextCommand(*ce, args, result, error);
        std::string msg = "Cannot find procedure \"" + name + "\".";
        MGlobal::displayError(MString(msg.c_str()));
        if (error)
            *error = msg;
        return MStatus::kFailure;
    }
    std::unique_ptr<MPxCommand> cmd(entry->create());
    if (!cmd) {
        if (error)
            *error = "could not create the command";
        return MStatus::kFailure;
    }
    cmd->setCommandString(MString(name.c_str()));
    // Without a syntax callback the arguments reach doIt unchecked; with one, they are checked
    // only when hasSyntax reports true.
    if (entry->syntax) {
        MSyntax syntax = entry->syntax();
        MPxCommandAccess::setSyntax(*cmd, syntax);
        if (cmd->hasSyntax()) {
            ParsedArgs parsed;
            std::string message;
            MStatus st = parseArgs(syntax.data(), args.data(), parsed, message);
            if (!st) {
                // Parse errors are prefixed with the command name and a colon before they are
                // displayed and returned.
                message = name + ": " + message;
                MGlobal::displayError(MString(message.c_str()));
                if (error)
                    *error = message;
                return st;
            }
        }
    }
    MStatus st;
    {
        // The frame is scoped so the result slot is popped before the undo bookkeeping; take
        // copies the slot while it is still on the stack.
        ResultFrame frame;
        st = cmd->doIt(args);
        if (result)
            *result = frame.take();
    }
    if (!st) {
        if (error) {
            // An empty status text becomes "command failed", so a failure always yields a message.
            std::string text = st.errorString().asChar();
            *error = text.empty() ? std::string("command failed") : text;
        }
        return st;
    }
    // Only successful undoable commands move into the queue, labelled with the statement text when
    // one is given; any other command is destroyed when cmd goes out of scope.
    if (options.undoEnabled && cmd->isUndoable())
        UndoQueue::get().push(std::move(cmd), commandText.empty() ? name : commandText);
    return st;
}

namespace {

// Flags and bare words become unquoted strings and quoted strings are marked as quoted; numbers
// keep their source text, with the Int or Double kind the tokenizer decided, and array literals
// always become string arrays.
Arg toArg(const mel::Token& t) {
    Arg a;
    switch (t.kind) {
    case mel::Token::Flag:
    case mel::Token::Word: a = Arg::ofString(t.text); break;
    case mel::Token::String: a = Arg::ofString(t.text, true); break;
    case mel::Token::Number:
        a.kind = t.isInteger ? Arg::Int : Arg::Double;
        a.text = t.text;
        break;
    case mel::Token::Array:
        a.kind = Arg::StringArray;
        a.items = t.items;
        break;
    }
    return a;
}

// Rebuilds a one-line form of the statement for the command message and the undo label: strings
// and array items are requoted with mel::quote, arrays are wrapped in braces with items separated
// by ", ", and other tokens keep their raw text.
std::string statementText(const mel::Statement& s) {
    std::string out = s.command;
    for (const mel::Token& t : s.args) {
        out += ' ';
        if (t.kind == mel::Token::String) {
            out += mel::quote(t.text);
        } else if (t.kind == mel::Token::Array) {
            out += '{';
            for (size_t i = 0; i < t.items.size(); ++i)
                out += (i ? ", " : "") + mel::quote(t.items[i]);
            out += '}';
        } else {
            out += t.text;
        }
    }
    return out;
}

} // namespace

MelOutcome executeMel(const std::string& source, const MelOptions& options) {
    MelOutcome outcome;
    std::ostream& out = options.out ? *options.out : std::cout;
    // The prefix carries its own trailing space, so text with no source name gives lines that
    // start directly with "line N".
    const std::string where = options.sourceName.empty() ? std::string() : options.sourceName + " ";
    std::vector<mel::Statement> statements;
    try {
        // A parse error stops the run before any statement executes and counts as one failure.
        statements = mel::parse(source);
    } catch (const mel::ParseError& e) {
        outcome.status = MStatus::kFailure;
        outcome.failures = 1;
        outcome.firstError = where + "line " + std::to_string(e.line) + ": " + e.what();
        out << "// Error: " << outcome.firstError << " //" << std::endl;
        return outcome;
    }
    for (const mel::Statement& s : statements) {
        MArgList args;
        for (const mel::Token& t : s.args)
            args.data().args.push_back(toArg(t));
        CommandResult result;
        std::string error;
        RunOptions ro;
        ro.undoEnabled = options.undoEnabled;
        // The shown-error count taken here lets the code tell afterwards whether the command
        // displayed an error itself.
        const uint64_t errorsBefore = Scene::get().errorsShown();
        MStatus st = runCommand(s.command, args, ro, &result, &error, statementText(s));
        if (!st) {
            ++outcome.failures;
            // A command that displayed its own error and failed with the bare status code shows only that error;
            // the status text is shown when the command displayed nothing, or set a message of its own.
            const bool genericStatus = st.errorString() == MStatus(st.statusCode()).errorString();
            const bool shown = genericStatus && Scene::get().errorsShown() > errorsBefore;
            // The displayed text then replaces the status text in firstError, and nothing more is
            // printed because the error was already shown.
            if (shown)
                error = Scene::get().lastErrorShown();
            std::string line = where + "line " + std::to_string(s.line) + ": " + s.command + ": " + error;
            if (outcome.firstError.empty())
                outcome.firstError = line;
            if (!shown)
                out << "// Error: " << line << " //" << std::endl;
            // Only the first failure's status is kept; later failures under keepGoing still add to
            // failures.
            if (outcome.status)
                outcome.status = st;
            if (!options.keepGoing)
                return outcome;
            continue;
        }
        // Only successful commands update lastResult, so when the last statement fails, the result
        // of the previous success remains.
        outcome.lastResult = result;
        if (options.echoResults && result.type != CommandResult::None)
            out << "// Result: " << result.text() << " //" << std::endl;
    }
    return outcome;
}

// ---------------------------------------------------------------- python

PythonLog& PythonLog::get() {
    static PythonLog p;
    return p;
}

// Every line is recorded before matching. A line that contains the stylus query anywhere returns
// the intensity formatted by formatDouble, so 0.5 gives "0.5"; every other line returns an empty
// string.
std::string PythonLog::run(const std::string& line) {
    lines.push_back(line);
    if (line.find("pluginCallbacks.getStylusIntensity()") != std::string::npos)
        return formatDouble(stylusIntensity);
    return std::string();
}

} // namespace mh
