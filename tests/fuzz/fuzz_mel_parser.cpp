// The MEL parser the host's scripts and mayaAscii scenes go through. Besides parsing the input,
// the input quoted as a string literal must read back as exactly itself.
#include "mel/mel_parser.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        mh::mel::parse(text);
    } catch (const mh::mel::ParseError&) {}
    const std::vector<mh::mel::Statement> quoted = mh::mel::parse("print " + mh::mel::quote(text) + ";");
    if (quoted.size() != 1 || quoted[0].args.size() != 1 || quoted[0].args[0].kind != mh::mel::Token::String ||
        quoted[0].args[0].text != text)
        std::abort();
    return 0;
}
