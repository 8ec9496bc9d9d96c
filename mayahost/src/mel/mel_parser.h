// A small MEL reader: statements of the form `command -flag value ... objects;`.
// No variables or control flow; enough for scripts and for the scene file reader.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace mh::mel {

struct Token {
    enum Kind {
        Flag,   // -name or -n (a dash followed by a letter)
        Word,   // bare word: command names, object and component names, true/false
        String, // double-quoted text, escapes resolved
        Number, // integer or real literal, sign included
        Array,  // { item, item, ... } of strings or numbers
    };
    Kind kind = Word;
    std::string text;               // the value (for Array: empty)
    std::vector<std::string> items; // for Array: the item texts
    bool isInteger = false;         // for Number: no fraction or exponent
    int line = 0;
};

struct Statement {
    std::string command;
    std::vector<Token> args;
    int line = 0; // line of the command name
};

struct ParseError : std::runtime_error {
    ParseError(int line, const std::string& msg) : std::runtime_error(msg), line(line) {}
    int line;
};

// Splits a script into statements. Throws ParseError on an unterminated string, a stray
// character or a malformed array.
std::vector<Statement> parse(const std::string& source, int firstLine = 1);

// MEL string literal with the escapes the reader understands (\" \\ \n \t \r).
std::string quote(const std::string& text);

} // namespace mh::mel
