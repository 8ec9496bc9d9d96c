// Value types of the stand-in host: string formatting and parsing, statuses, row-vector matrices.
#include <gtest/gtest.h>

#include <maya/MEulerRotation.h>
#include <maya/MIntArray.h>
#include <maya/MMatrix.h>
#include <maya/MPoint.h>
#include <maya/MQuaternion.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MStringArray.h>
#include <maya/MVector.h>

#include <cmath>

// Both arguments are always 120 and 100, so ^1s expands to 120 and ^2s to 100. The cases check
// reordering, repetition, a doubled caret that becomes a literal caret, an unmatched ^3s that
// expands to nothing, and a template with no placeholder. Every case must still report kSuccess.
TEST(MStringTest, FormatReplacesNumberedPlaceholders) {
    struct Case {
        const char* fmt;
        const char* expected;
    } cases[] = {
        {"weight values were found for vertex ^1s but mesh only has ^2s vertices",
         "weight values were found for vertex 120 but mesh only has 100 vertices"},
        {"^2s before ^1s", "100 before 120"},
        {"repeat ^1s ^1s", "repeat 120 120"},
        {"caret ^^1s stays", "caret ^1s stays"},
        {"unused ^3s is empty", "unused  is empty"},
        {"no placeholder", "no placeholder"},
    };
    for (const Case& c : cases) {
        MString s;
        // MString() + int appends the number's decimal text to an empty string, giving "120" and
        // "100".
        MString a = MString() + 120, b = MString() + 100;
        EXPECT_EQ(MStatus::kSuccess, s.format(c.fmt, a, b).statusCode());
        EXPECT_STREQ(c.expected, s.asChar()) << c.fmt;
    }
}

// isInt needs the whole text to be an integer, with surrounding spaces allowed as " 13 " shows,
// and within int range, so "99999999999" is a double but not an int. "12abc" is neither, yet
// asDouble still reads its leading 12.
TEST(MStringTest, NumberParsing) {
    struct Case {
        const char* text;
        bool isInt;
        bool isDouble;
        int asInt;
        double asDouble;
    } cases[] = {
        {"42", true, true, 42, 42.0},
        {"-7", true, true, -7, -7.0},
        {" 13 ", true, true, 13, 13.0},
        {"0.25", false, true, 0, 0.25},
        {"1e3", false, true, 1000, 1000.0},
        {"abc", false, false, 0, 0.0},
        {"12abc", false, false, 12, 12.0},
        {"", false, false, 0, 0.0},
        {"99999999999", false, true, 0, 99999999999.0},
    };
    for (const Case& c : cases) {
        MString s(c.text);
        EXPECT_EQ(c.isInt, s.isInt()) << c.text;
        EXPECT_EQ(c.isDouble, s.isDouble()) << c.text;
        // asInt is checked only for valid ints, so the 1000 listed for "1e3" is never compared.
        if (c.isInt) {
            EXPECT_EQ(c.asInt, s.asInt()) << c.text;
        }
        // asDouble is also checked where the expected value is nonzero, which is how the
        // leading-number result of "12abc" gets tested.
        if (c.isDouble || c.asDouble != 0.0) {
            EXPECT_DOUBLE_EQ(c.asDouble, s.asDouble()) << c.text;
        }
    }
}

TEST(MStringTest, SplitSubstringCaseAndUtf8) {
    MStringArray parts;
    // Empty fields are dropped, so "a,,b,c," yields exactly three parts: a, b and c.
    MString("a,,b,c,").split(',', parts);
    ASSERT_EQ(3u, parts.length());
    EXPECT_EQ(MString("a"), parts[0]);
    EXPECT_EQ(MString("c"), parts[2]);

    MString s("VelaneData_skinCluster1");
    // substring takes inclusive start and end byte indices, so bytes 6 to 9 are "Data".
    EXPECT_EQ(MString("Data"), s.substring(6, 9));
    EXPECT_EQ(MString("velanedata_skincluster1"), s.toLowerCase());
    // index gives the byte position of the first match, or -1 when the character is absent. indexW
    // finds "skin" at 11, just after the underscore at 10.
    EXPECT_EQ(10, s.index('_'));
    EXPECT_EQ(-1, s.index('#'));
    EXPECT_EQ(11, s.indexW(MString("skin")));

    // length counts bytes while numChars and the W methods count characters. substringW(1, 2)
    // spans characters 1 and 2: the two-byte é and the l.
    MString u("h\xc3\xa9llo"); // "héllo": 6 bytes, 5 characters
    EXPECT_EQ(6u, u.length());
    EXPECT_EQ(5u, u.numChars());
    EXPECT_EQ(MString("\xc3\xa9l"), u.substringW(1, 2));

    // Appending an int and a double adds their text, and 0.5 prints without trailing zeros.
    MString joined = MString("n=") + 3 + " x=" + 0.5;
    EXPECT_EQ(MString("n=3 x=0.5"), joined);
}

// A default status is success and converts to true. Any other code converts to false and still
// compares equal to its enum value.
TEST(MStatusTest, CodesCompareAndConvert) {
    MStatus s;
    EXPECT_TRUE(s);
    EXPECT_EQ(MStatus::kSuccess, s.statusCode());
    s = MStatus::kNotFound;
    EXPECT_FALSE(s);
    EXPECT_TRUE(s == MStatus::kNotFound);
    EXPECT_EQ(7, static_cast<int>(s.statusCode()));
    // Only requires a non-empty error string for a failure code; the wording is not checked.
    EXPECT_NE(std::string(), std::string(s.errorString().asChar()));
    EXPECT_EQ(3, static_cast<int>(MStatus::kInvalidParameter));
    EXPECT_EQ(8, static_cast<int>(MStatus::kEndOfFile));
}

// Trace: {5,6,7}, insert 4 at 0 gives {4,5,6,7}, append gives {4,5,6,7,8}, and remove(2) drops the
// 6, leaving {4,5,7,8}. Removing past the end fails, and growing to 6 zero-fills the new slots.
TEST(MIntArrayTest, MayaArrayOperations) {
    int raw[] = {5, 6, 7};
    MIntArray a(raw, 3);
    a.insert(4, 0);
    a.append(8);
    EXPECT_EQ(MStatus::kSuccess, a.remove(2).statusCode());
    ASSERT_EQ(4u, a.length());
    EXPECT_EQ(4, a[0]);
    EXPECT_EQ(7, a[2]);
    EXPECT_FALSE(a.remove(10));
    a.setLength(6);
    EXPECT_EQ(0, a[5]);
}

TEST(MMatrixTest, RowVectorConventionAndInverse) {
    // Translation lives in row 3 and points multiply from the left.
    MMatrix t;
    t[3][0] = 1.0;
    t[3][1] = 2.0;
    t[3][2] = 3.0;
    // Rotating 90 degrees about z turns (1,0,0) into (0,1,0). Because p * r * t applies r first,
    // the translation (1,2,3) then moves it to (1,3,3).
    MMatrix r = MEulerRotation(0.0, 0.0, M_PI / 2).asMatrix();
    MPoint p = MPoint(1.0, 0.0, 0.0) * r * t; // rotate x onto y, then translate
    EXPECT_TRUE(p.isEquivalent(MPoint(1.0, 3.0, 3.0), 1e-9)) << p;

    MMatrix m = r * t;
    // The inverse is checked both ways: the product with m is the identity, and the inverse maps
    // the placed point back to (1,0,0).
    EXPECT_TRUE((m * m.inverse()).isEquivalent(MMatrix::identity, 1e-12));
    EXPECT_TRUE((MPoint(1.0, 3.0, 3.0) * m.inverse()).isEquivalent(MPoint(1.0, 0.0, 0.0), 1e-9));
    // Vectors ignore translation.
    EXPECT_TRUE((MVector(1.0, 0.0, 0.0) * m).isEquivalent(MVector(0.0, 1.0, 0.0), 1e-9));
    // A singular matrix does not invert into garbage.
    MMatrix z;
    // Zeroing one diagonal entry of the identity leaves a singular matrix. Only finite entries are
    // required of its inverse, not any particular values.
    z[0][0] = 0.0;
    MMatrix zi = z.inverse();
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_TRUE(std::isfinite(zi[i][j]));
}

TEST(MQuaternionTest, MatrixRoundTripMatchesEuler) {
    MEulerRotation e(0.3, -0.7, 1.1);
    MQuaternion q;
    // Assigning a matrix to a quaternion takes its rotation. Converting back must give the same
    // matrix, and decompose must recover the angles (0.3, -0.7, 1.1).
    q = e.asMatrix();
    EXPECT_TRUE(q.asMatrix().isEquivalent(e.asMatrix(), 1e-9));
    EXPECT_TRUE(MEulerRotation::decompose(e.asMatrix()).isEquivalent(e, 1e-9));
}
