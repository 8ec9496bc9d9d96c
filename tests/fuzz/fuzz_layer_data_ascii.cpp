// The text container of a saved layer value: what follows `-type "<name>"` in a
// mayaAscii setAttr (version, payload length, then the quoted Base64 chunks in
// braces), split into arguments as the scene reader gives them to readASCII, and
// decoded once a manager is attached.
//
// The text is cut at white space; a whole number becomes an integer argument,
// another number a real one, "{...}" a string array (items between commas, quotes
// removed), anything else a string (quotes removed).
#include "engine/skin_layer_manager.h"
#include "host/skin_layer_data.h"

#include <maya/MArgList.h>
#include <maya/MString.h>
#include <maya/MStringArray.h>

#include <cerrno>
#include "core/scene.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

MString unquoted(const std::string& text) {
    std::string s = text;
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"')
        s = s.substr(1, s.size() - 2);
    return MString(s.c_str(), static_cast<int>(s.size()));
}

void addWord(const std::string& word, MArgList& args) {
    if (word.empty())
        return;
    if (word.front() == '{') {
        MStringArray items;
        const std::size_t end = word.back() == '}' ? word.size() - 1 : word.size();
        std::size_t from = 1;
        while (from < end) {
            std::size_t comma = word.find(',', from);
            if (comma == std::string::npos || comma > end)
                comma = end;
            items.append(unquoted(word.substr(from, comma - from)));
            from = comma + 1;
        }
        args.addArg(items);
        return;
    }
    char* stop = nullptr;
    errno = 0;
    const long whole = std::strtol(word.c_str(), &stop, 10);
    if (*stop == '\0' && errno == 0 && whole >= INT32_MIN && whole <= INT32_MAX) {
        args.addArg(static_cast<int>(whole));
        return;
    }
    const double real = std::strtod(word.c_str(), &stop);
    if (*stop == '\0') {
        args.addArg(real);
        return;
    }
    args.addArg(unquoted(word));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    MArgList args;
    std::size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && isSpace(text[at]))
            ++at;
        std::size_t end = at;
        if (end < text.size() && text[end] == '{') {
            // A brace group is one argument, white space inside it included.
            while (end < text.size() && text[end] != '}')
                ++end;
            end = end < text.size() ? end + 1 : end;
        } else {
            while (end < text.size() && !isSpace(text[end]))
                ++end;
        }
        std::string word;
        for (std::size_t i = at; i < end; ++i)
            if (!isSpace(text[i]))
                word += text[i];
        addWord(word, args);
        at = end;
    }
    SkinLayerData value;
    unsigned int last = 0;
    if (value.readASCII(args, last)) {
        velane::SkinLayerManager manager;
        value.attach(&manager);
    }
    // The host keeps every message shown; none may pile up from run to run.
    mh::Scene::get().clearMessages();
    return 0;
}
