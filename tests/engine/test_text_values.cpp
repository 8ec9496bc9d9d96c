// Reading integers, numbers and comma lists out of command and script text.
#include "engine/text_values.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace velane;

namespace {

// Each row is read twice, into a 64-bit and a 32-bit target, so one text checks both readInteger
// overloads; an empty optional means that read must return false.
TEST(TextValues, IntegerTable) {
    struct Case {
        const char* text;
        std::optional<int64_t> wide;   // as 64 bits; none: refused
        std::optional<int32_t> narrow; // as 32 bits
    };
    // Range rows: "2147483648" is INT32_MAX + 1, so only the 64-bit read accepts it, and
    // "9223372036854775808" is INT64_MAX + 1, so both reads refuse it.
    const Case cases[] = {
        {"0", 0, 0},
        {"42", 42, 42},
        {"+7", 7, 7},
        {"-12", -12, -12},
        {"007", 7, 7}, // decimal, not octal
        {"  3\t", 3, 3},
        {"\n5\r\n", 5, 5}, // any white space around the digits
        {"", {}, {}},
        {" \t", {}, {}},
        {"+", {}, {}},
        {"-", {}, {}},
        {"- 5", {}, {}},
        {"1 2", {}, {}},
        {"12x", {}, {}},
        {"x12", {}, {}},
        {"1.5", {}, {}},
        {"1e3", {}, {}},
        {"0x10", {}, {}},
        {"2147483647", 2147483647, 2147483647},
        {"-2147483648", -2147483648LL, INT32_MIN},
        {"2147483648", 2147483648LL, {}},
        {"-2147483649", -2147483649LL, {}},
        {"9223372036854775807", INT64_MAX, {}},
        {"9223372036854775808", {}, {}}, // overflows 64 bits
        {"-99999999999999999999", {}, {}},
    };
    for (const Case& c : cases) {
        // The text is quoted in the trace so that empty and white-space-only rows can be told
        // apart in a failure message.
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        // Preset to -77 so that a read which reports success without writing its target fails the
        // value check.
        int64_t wide = -77;
        // ASSERT stops at the first wrong result, before the target value is compared.
        ASSERT_EQ(readInteger(c.text, wide), c.wide.has_value());
        if (c.wide) {
            EXPECT_EQ(wide, *c.wide);
        }
        int32_t narrow = -77;
        ASSERT_EQ(readInteger(c.text, narrow), c.narrow.has_value());
        if (c.narrow) {
            EXPECT_EQ(narrow, *c.narrow);
        }
    }
}

// readFinite must refuse a comma decimal, trailing text, "inf", "nan" and "1e999", which is beyond
// the range of a double.
TEST(TextValues, FiniteTable) {
    struct Case {
        const char* text;
        std::optional<double> value;
    };
    const Case cases[] = {
        {"0.25", 0.25}, {" -1e-3 ", -1e-3}, {"7", 7.0},  {"", {}},      {" ", {}},   {"1,5", {}},
        {"0.5x", {}},   {"inf", {}},        {"nan", {}}, {"1e999", {}}, {"- 1", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        double value = -77.0;
        ASSERT_EQ(readFinite(c.text, value), c.value.has_value());
        if (c.value) {
            EXPECT_DOUBLE_EQ(value, *c.value);
        }
    }
}

// Empty parts and the spaces inside a part are kept: ",a,,b ," has four commas and yields five
// parts, and "" yields one empty part.
TEST(TextValues, SplitCommaKeepsEveryPart) {
    using Parts = std::vector<std::string>;
    EXPECT_EQ(splitComma(""), Parts{""});
    EXPECT_EQ(splitComma("a"), Parts{"a"});
    EXPECT_EQ(splitComma(",a,,b ,"), (Parts{"", "a", "", "b ", ""}));
}

} // namespace
