/*
 * Tests the MEL parser. parse splits source text into statements, each with a command name, the
 * line it starts on, and argument tokens classed as flag, number, string, word or array. Malformed
 * input throws ParseError, which carries the line of the fault. mh::mel::quote builds a string
 * literal that parse reads back unchanged.
 */
#include <gtest/gtest.h>

#include "mel/mel_parser.h"

using mh::mel::parse;
using mh::mel::ParseError;
using mh::mel::Token;

TEST(MelParser, SplitsStatementsAndClassifiesTokens) {
    // The MEL string "pl\"a\\n" unescapes to pl"a followed by a backslash and n, as the check on
    // args[5] below expects.
    auto st = parse("polyPlane -w 2.5 -sx 4 -n \"pl\\\"a\\\\n\";  // trailing comment\n"
                    "select -r plane.vtx[0:5] plane.f[3];\n"
                    "/* block\n comment */ setAttr -type \"t\" 14 3 {\"QUJD\",\n \"RA==\"};\n"
                    "move -r -1.5 -.5 1e3 |a|b\n");
    ASSERT_EQ(st.size(), 4u);

    EXPECT_EQ(st[0].command, "polyPlane");
    EXPECT_EQ(st[0].line, 1);
    // The six arguments are -w, 2.5, -sx, 4, -n and the string, so 2.5 is not an integer and 4 is.
    ASSERT_EQ(st[0].args.size(), 6u);
    EXPECT_EQ(st[0].args[0].kind, Token::Flag);
    EXPECT_EQ(st[0].args[0].text, "-w");
    EXPECT_EQ(st[0].args[1].kind, Token::Number);
    EXPECT_FALSE(st[0].args[1].isInteger);
    EXPECT_TRUE(st[0].args[3].isInteger);
    EXPECT_EQ(st[0].args[5].kind, Token::String);
    EXPECT_EQ(st[0].args[5].text, "pl\"a\\n");

    EXPECT_EQ(st[1].line, 2);
    ASSERT_EQ(st[1].args.size(), 3u);
    EXPECT_EQ(st[1].args[1].kind, Token::Word);
    EXPECT_EQ(st[1].args[1].text, "plane.vtx[0:5]");
    EXPECT_EQ(st[1].args[2].text, "plane.f[3]");

    EXPECT_EQ(st[2].line, 4);
    // The five arguments are -type, "t", 14, 3 and the braced array, whose items lose their
    // quotes.
    ASSERT_EQ(st[2].args.size(), 5u);
    EXPECT_EQ(st[2].args[4].kind, Token::Array);
    EXPECT_EQ(st[2].args[4].items, (std::vector<std::string>{"QUJD", "RA=="}));

    // Negative numbers are numbers, not flags; the last statement needs no semicolon.
    ASSERT_EQ(st[3].args.size(), 5u);
    EXPECT_EQ(st[3].args[1].kind, Token::Number);
    EXPECT_EQ(st[3].args[1].text, "-1.5");
    EXPECT_EQ(st[3].args[2].kind, Token::Number);
    EXPECT_EQ(st[3].args[3].text, "1e3");
    EXPECT_EQ(st[3].args[4].text, "|a|b");
}

TEST(MelParser, WordsThatLookNumericStayWords) {
    // Trailing letters keep both tokens words. "-2x" is neither a number nor a flag.
    auto st = parse("ls 1abc -2x;");
    ASSERT_EQ(st.size(), 1u);
    ASSERT_EQ(st[0].args.size(), 2u);
    EXPECT_EQ(st[0].args[0].kind, Token::Word);
    EXPECT_EQ(st[0].args[1].kind, Token::Word);
}

TEST(MelParser, EmptyStatementsAndCommentsOnly) {
    // Stray semicolons produce no empty statements, and a comment alone produces nothing.
    EXPECT_TRUE(parse(";;  // nothing\n").empty());
    EXPECT_EQ(parse("undo;;redo").size(), 2u);
}

TEST(MelParser, ReportsErrorsWithTheirLine) {
    struct Case {
        const char* src;
        int line;
        const char* fragment;
    };
    const Case cases[] = {
        {"ls;\nprint \"open", 2, "unterminated string"},        {"ls;\n\n{\"a\"};", 3, "expected a command name"},
        {"setAttr x {\"a\" \"b\"};", 1, "expected ',' or '}'"}, {"setAttr x {\"a\",};", 1, "empty array item"},
        {"ls /* never closed", 1, "unterminated comment"},      {"ls , a;", 1, "unexpected ','"},
    };
    for (const Case& c : cases) {
        try {
            parse(c.src);
            ADD_FAILURE() << "no error for: " << c.src;
        } catch (const ParseError& e) {
            EXPECT_EQ(e.line, c.line) << c.src;
            EXPECT_NE(std::string(e.what()).find(c.fragment), std::string::npos) << c.src << " -> " << e.what();
        }
    }
}

TEST(MelParser, QuoteRoundTrips) {
    // The text holds a quote, a backslash, a newline and a tab, each of which quote must escape
    // for parse to restore it.
    const std::string text = "a\"b\\c\nd\te";
    auto st = parse("print " + mh::mel::quote(text) + ";");
    ASSERT_EQ(st.size(), 1u);
    EXPECT_EQ(st[0].args[0].text, text);
}

// Arrays do not nest: a long run of opening braces is refused at the second one rather than read
// one level deeper per brace until the stack runs out.
TEST(MelParser, NestedArraysAreRefusedWithoutDeepRecursion) {
    const std::string src = "setAttr x " + std::string(1 << 20, '{');
    try {
        parse(src);
        ADD_FAILURE() << "no error for nested braces";
    } catch (const ParseError& e) {
        EXPECT_EQ(e.line, 1);
        EXPECT_NE(std::string(e.what()).find("arrays hold strings or numbers"), std::string::npos) << e.what();
    }
}
