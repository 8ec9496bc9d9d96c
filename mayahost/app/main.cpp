// mayahost: the headless host program. Runs MEL scripts and strings against the stand-in scene.
#include <maya/MGlobal.h>

#include "cmd/runtime.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#ifdef MAYAHOST_HAVE_READLINE
#include <readline/history.h>
#include <readline/readline.h>
#endif

namespace {

// Printed for -h or --help, and the run then ends with status 0 whatever other arguments were
// given.
const char* kHelp = "Usage: mayahost [--keep-going] FILE.mel...\n"
                    "       mayahost [--keep-going] -c \"command; command\"\n"
                    "       mayahost              (interactive prompt when standard input is a terminal)\n"
                    "\n"
                    "Runs MEL against an in-memory scene. Statements end with ';'; '//' starts a comment.\n"
                    "Every command that sets a result prints \"// Result: VALUE //\" (arrays space-separated).\n"
                    "Displayed errors and warnings print as \"// Error: text //\" and \"// Warning: text //\".\n"
                    "A failing command prints \"// Error: FILE line N: command: message //\" and stops the run\n"
                    "with exit status 1, unless --keep-going is given (the status is still 1 at the end).\n"
                    "\n"
                    "Plug-ins load by name from MAYA_PLUG_IN_PATH, from modules on MAYA_MODULE_PATH and from\n"
                    "the build's module folder (loadPlugin Velane2). Besides Maya's commands the host offers:\n"
                    "  pythonCallLog [-clear]      the Python lines plug-ins ran (no Python interpreter here)\n"
                    "  stylusIntensity -value V    the answer to the stylus pressure query (default 1)\n"
                    "  undoInfo [-flush]           the undo queue labels\n"
                    "\n"
                    "Options:\n"
                    "  -c TEXT         run TEXT instead of files\n"
                    "  --keep-going    continue after a failing command\n"
                    "  -h, --help      this text\n";

// Returns the number of failing commands and only ever sets failed, never clears it. A failure in
// one file therefore still gives status 1 at the end when --keep-going lets later files run.
int runText(const std::string& text, const std::string& source, bool keepGoing, bool& failed) {
    mh::MelOptions o;
    o.echoResults = true;
    o.keepGoing = keepGoing;
    o.sourceName = source;
    mh::MelOutcome out = mh::executeMel(text, o);
    if (out.failures > 0)
        failed = true;
    return out.failures;
}

// Always passes keepGoing = true to runText, so a failing line prints its error and the prompt
// continues. The keepGoing argument is not used.
void interactive(bool keepGoing) {
    bool failed = false;
#ifdef MAYAHOST_HAVE_READLINE
    for (;;) {
        char* line = readline("mel> ");
        if (!line)
            break;
        std::string text(line);
        // readline returns a malloc'd buffer, so it is freed with free once copied into text.
        std::free(line);
        // Empty lines are skipped and kept out of the history.
        if (text.empty())
            continue;
        add_history(text.c_str());
        runText(text, "", true, failed);
    }
#else
    std::string text;
    std::cout << "mel> " << std::flush;
    while (std::getline(std::cin, text)) {
        if (!text.empty())
            runText(text, "", true, failed);
        std::cout << "mel> " << std::flush;
    }
#endif
    (void)keepGoing;
    // Ends the output with a newline after end of input, so the shell's prompt starts on a fresh
    // line.
    std::cout << std::endl;
}

} // namespace

// Leaves without tearing the scene down: nothing needs saving at exit, and a large scene
// would only cost time to free.
[[noreturn]] void leave(int code) {
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    // _Exit skips destructors and atexit handlers, which includes the stream flushes they would
    // do. That is why every stream is flushed first; otherwise buffered results could be lost.
    std::_Exit(code);
}

int run(int argc, char** argv);

int main(int argc, char** argv) { leave(run(argc, argv)); }

int run(int argc, char** argv) {
    bool keepGoing = false;
    std::vector<std::string> files;
    std::string command;
    bool haveCommand = false;
    // A later -c replaces an earlier one. Any other argument starting with '-' ends the run with
    // status 2, and every remaining argument is taken as a file.
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "-h" || a == "--help") {
            std::cout << kHelp;
            return 0;
        }
        if (a == "--keep-going") {
            keepGoing = true;
        } else if (a == "-c") {
            if (i + 1 >= argc) {
                std::cerr << "mayahost: -c needs a command string\n";
                return 2;
            }
            command = argv[++i];
            haveCommand = true;
        } else if (!a.empty() && a[0] == '-') {
            std::cerr << "mayahost: unknown option " << a << " (see --help)\n";
            return 2;
        } else {
            files.push_back(a);
        }
    }
    bool failed = false;
    // -c wins over files: when both are given, the files are not run.
    if (haveCommand) {
        runText(command, "", keepGoing, failed);
    } else if (!files.empty()) {
        for (const std::string& f : files) {
            std::ifstream in(f);
            if (!in) {
                // An unreadable file stops the run with status 1 even under --keep-going.
                std::cout << "// Error: cannot read " << f << " //" << std::endl;
                return 1;
            }
            std::stringstream ss;
            ss << in.rdbuf();
            runText(ss.str(), f, keepGoing, failed);
            // Because failed only accumulates, without --keep-going this stops after the first
            // file that has a failure.
            if (failed && !keepGoing)
                return 1;
        }
    } else if (::isatty(0)) {
        interactive(keepGoing);
        return 0;
    } else {
        // Piped standard input is read whole and run as one text named "<stdin>".
        std::stringstream ss;
        ss << std::cin.rdbuf();
        runText(ss.str(), "<stdin>", keepGoing, failed);
    }
    return failed ? 1 : 0;
}
