/*
 * Splits MEL source into command statements, each a command name followed by argument tokens and
 * ended by a semicolon or the end of the input. Reader walks the text once, keeping a position and
 * a line counter, and skips whitespace and comments between tokens. Each token is classed as a
 * string, an array, a number, a flag or a word. Any syntax error throws ParseError with a line
 * number. parse is the entry point, and quote produces a literal that readString reads back as the
 * same text.
 */
#include "mel/mel_parser.h"

#include <cctype>

namespace mh::mel {
namespace {

class Reader {
public:
    Reader(const std::string& s, int line) : s_(s), line_(line) {}

    std::vector<Statement> run() {
        std::vector<Statement> out;
        Statement cur;
        // True once cur has its command name; it decides whether the next token must be a command
        // name or is an argument.
        bool open = false;
        for (;;) {
            skipSpace();
            if (pos_ >= s_.size())
                break;
            char c = s_[pos_];
            if (c == ';') {
                ++pos_;
                // A semicolon with no open statement, as in ';;', is skipped and produces no empty
                // statement.
                if (open)
                    out.push_back(std::move(cur));
                cur = Statement();
                open = false;
                continue;
            }
            Token t = readToken();
            if (!open) {
                // The first token of a statement must be an identifier word, so a number, string,
                // flag or array there is rejected.
                if (t.kind != Token::Word || !isIdentifier(t.text))
                    throw ParseError(t.line, "Syntax error: expected a command name, found '" + display(t) + "'");
                cur.command = t.text;
                cur.line = t.line;
                open = true;
            } else {
                cur.args.push_back(std::move(t));
            }
        }
        // A last statement with no trailing semicolon is still kept.
        if (open)
            out.push_back(std::move(cur));
        return out;
    }

private:
    static bool isIdentifier(const std::string& w) {
        if (w.empty() || !(std::isalpha(static_cast<unsigned char>(w[0])) || w[0] == '_'))
            return false;
        for (char c : w)
            if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_'))
                return false;
        return true;
    }

    static std::string display(const Token& t) {
        return t.kind == Token::String ? quote(t.text) : t.kind == Token::Array ? "{...}" : t.text;
    }

    void skipSpace() {
        while (pos_ < s_.size()) {
            char c = s_[pos_];
            if (c == '\n') {
                ++line_;
                ++pos_;
            } else if (std::isspace(static_cast<unsigned char>(c))) {
                ++pos_;
            } else if (c == '/' && pos_ + 1 < s_.size() && s_[pos_ + 1] == '/') {
                while (pos_ < s_.size() && s_[pos_] != '\n')
                    ++pos_;
            } else if (c == '/' && pos_ + 1 < s_.size() && s_[pos_ + 1] == '*') {
                int startLine = line_;
                pos_ += 2;
                // Newlines inside a block comment still advance line_ so later tokens keep their
                // true line, but the error reports the comment's first line.
                while (pos_ + 1 < s_.size() && !(s_[pos_] == '*' && s_[pos_ + 1] == '/')) {
                    if (s_[pos_] == '\n')
                        ++line_;
                    ++pos_;
                }
                if (pos_ + 1 >= s_.size())
                    throw ParseError(startLine, "Syntax error: unterminated comment");
                pos_ += 2;
            } else {
                break;
            }
        }
    }

    // Accepts an optional sign and a leading dot before a digit, such as '-.5' or '+3' but not
    // '-x'; tryNumber then decides whether the whole token is a number.
    static bool isNumberStart(const std::string& s, size_t p) {
        size_t i = p;
        if (i < s.size() && (s[i] == '-' || s[i] == '+'))
            ++i;
        if (i < s.size() && s[i] == '.')
            ++i;
        return i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]));
    }

    // A number literal ends at a separator; "1abc" is a word, not a number.
    bool tryNumber(Token& t) {
        // '1.' and '.5' read as non-integer numbers; in '1e' the exponent is not taken, the 'e'
        // then fails the separator check, and the token falls through to a word.
        size_t i = pos_;
        if (s_[i] == '-' || s_[i] == '+')
            ++i;
        bool digits = false, integer = true;
        while (i < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i]))) {
            ++i;
            digits = true;
        }
        if (i < s_.size() && s_[i] == '.') {
            integer = false;
            ++i;
            while (i < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i]))) {
                ++i;
                digits = true;
            }
        }
        if (!digits)
            return false;
        if (i < s_.size() && (s_[i] == 'e' || s_[i] == 'E')) {
            size_t j = i + 1;
            if (j < s_.size() && (s_[j] == '-' || s_[j] == '+'))
                ++j;
            if (j < s_.size() && std::isdigit(static_cast<unsigned char>(s_[j]))) {
                integer = false;
                i = j;
                while (i < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i])))
                    ++i;
            }
        }
        // Returning false leaves pos_ untouched, so readToken can read the same text again as a
        // flag or a word.
        if (i < s_.size() && !isSeparator(s_[i]))
            return false;
        t.kind = Token::Number;
        t.text = s_.substr(pos_, i - pos_);
        t.isInteger = integer;
        pos_ = i;
        return true;
    }

    // '[' and ']' are not separators, so a word runs on into a bracketed index.
    static bool isSeparator(char c) {
        return std::isspace(static_cast<unsigned char>(c)) || c == ';' || c == ',' || c == '}' || c == '{' || c == '"';
    }

    std::string readString() {
        int startLine = line_;
        ++pos_; // opening quote
        std::string out;
        while (pos_ < s_.size() && s_[pos_] != '"') {
            char c = s_[pos_++];
            if (c == '\n') {
                ++line_;
            } else if (c == '\\' && pos_ < s_.size()) {
                char e = s_[pos_++];
                switch (e) {
                case 'n': c = '\n'; break;
                case 't': c = '\t'; break;
                case 'r': c = '\r'; break;
                case '\n':
                    ++line_;
                    c = '\n';
                    break;
                default: c = e; break; // \" \\ and anything else stand for themselves
                }
            }
            out.push_back(c);
        }
        // Running off the end without a closing quote reports the line where the string began.
        if (pos_ >= s_.size())
            throw ParseError(startLine, "Syntax error: unterminated string");
        ++pos_;
        return out;
    }

    std::string readWord() {
        size_t start = pos_;
        int depth = 0; // inside [...] anything but ; and quotes is part of the word
        while (pos_ < s_.size()) {
            char c = s_[pos_];
            // Brackets nest by depth, so 'a[b[1]]' stays one word; a ']' at depth 0 is an ordinary
            // character of the word.
            if (c == '[')
                ++depth;
            if (c == ']' && depth > 0)
                --depth;
            if (depth == 0 && isSeparator(c))
                break;
            // Even inside brackets a semicolon, quote or newline ends the word, so a missing ']'
            // cannot carry the word past the statement or line.
            if (depth > 0 && (c == ';' || c == '"' || c == '\n'))
                break;
            ++pos_;
        }
        return s_.substr(start, pos_ - start);
    }

    // Numbers are tried before flags, so '-1' is a number and '-x' a flag.
    Token readToken() {
        Token t;
        t.line = line_;
        char c = s_[pos_];
        if (c == '"') {
            t.kind = Token::String;
            t.text = readString();
            return t;
        }
        if (c == '{') {
            t.kind = Token::Array;
            ++pos_;
            // Items are kept as text only; expectItem says whether an item or a separator comes
            // next, so '{}' is an empty array while '{,1}', '{1,,2}' and '{1,}' throw.
            bool expectItem = true;
            for (;;) {
                skipSpace();
                if (pos_ >= s_.size())
                    throw ParseError(t.line, "Syntax error: unterminated array");
                char d = s_[pos_];
                if (d == '}') {
                    ++pos_;
                    if (expectItem && !t.items.empty())
                        throw ParseError(line_, "Syntax error: empty array item");
                    break;
                }
                if (d == ',') {
                    if (expectItem)
                        throw ParseError(line_, "Syntax error: empty array item");
                    expectItem = true;
                    ++pos_;
                    continue;
                }
                if (!expectItem)
                    throw ParseError(line_, "Syntax error: expected ',' or '}' in array");
                // Refused before reading it: nested braces would otherwise recurse once per brace.
                if (d == '{')
                    throw ParseError(line_, "Syntax error: arrays hold strings or numbers");
                Token item = readToken();
                // Numbers, strings and words are accepted as items; a flag such as '-x' is not.
                if (item.kind == Token::Flag)
                    throw ParseError(item.line, "Syntax error: arrays hold strings or numbers");
                t.items.push_back(item.text);
                expectItem = false;
            }
            return t;
        }
        // A stray ',' or '}' outside an array cannot start any token.
        if (c == ',' || c == '}')
            throw ParseError(line_, std::string("Syntax error: unexpected '") + c + "'");
        if (isNumberStart(s_, pos_) && tryNumber(t))
            return t;
        if (c == '-' && pos_ + 1 < s_.size() && std::isalpha(static_cast<unsigned char>(s_[pos_ + 1]))) {
            t.kind = Token::Flag;
            t.text = readWord();
            return t;
        }
        t.kind = Token::Word;
        t.text = readWord();
        // readWord returns nothing when it stops at once, as on the ';' in '{;}'.
        if (t.text.empty())
            throw ParseError(line_, std::string("Syntax error: unexpected '") + c + "'");
        return t;
    }

    // Only a reference to the source is kept, so the text must outlive the Reader; parse meets
    // this by using a temporary Reader.
    const std::string& s_;
    size_t pos_ = 0;
    int line_;
};

} // namespace

// firstLine is the number given to the source's first line, so every token, statement and error
// line counts from it.
std::vector<Statement> parse(const std::string& source, int firstLine) { return Reader(source, firstLine).run(); }

std::string quote(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        default: out.push_back(c);
        }
    }
    out += "\"";
    return out;
}

} // namespace mh::mel
