// The Base64 text container of saved layer data.
#include "host/layer_data_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace velane::layerdata;

namespace {

std::string decode(const std::string& text) {
    Bytes out;
    base64DecodeAppend(text, out);
    return std::string(out.begin(), out.end());
}

Bytes patternBytes(std::size_t n) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i)
        b[i] = static_cast<char>((i * 37 + i / 256) & 0xFF);
    return b;
}

} // namespace

TEST(StorageBase64, KnownVectorsEncodeAndDecode) {
    // RFC 4648 section 10, plus bytes that use the last two alphabet characters.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {"\xfb\xff\xbf", "+/+/"},
    };
    for (const auto& [plain, encoded] : cases) {
        EXPECT_EQ(base64Encode(plain.data(), plain.size()), encoded) << plain;
        EXPECT_EQ(decode(encoded), plain) << encoded;
    }
}

TEST(StorageBase64, DecodingStopsAtPaddingOrForeignCharacter) {
    EXPECT_EQ(decode("Zm8=Zm9v"), "fo");    // the first "=" ends the string
    EXPECT_EQ(decode("Zm9v\nYmFy"), "foo"); // so does a character outside the alphabet
    EXPECT_EQ(decode("Zm9v-Ym"), "foo");
    EXPECT_EQ(decode("Zm9vY"), "foo"); // a lone trailing character carries no whole byte
}

TEST(StorageAsciiContainer, PayloadIsCutIntoChunksOf1024Bytes) {
    const Bytes payload = patternBytes(2500);
    const std::string body = asciiContainerBody(payload.data(), payload.size());
    const std::string expected = "2500 {\n\"" + base64Encode(payload.data(), 1024) + "\",\n\"" +
                                 base64Encode(payload.data() + 1024, 1024) + "\",\n\"" +
                                 base64Encode(payload.data() + 2048, 452) + "\"}";
    EXPECT_EQ(body, expected);
    // Each chunk is padded on its own: 1024 bytes end in "==", 452 bytes in one "=".
    const std::string first = base64Encode(payload.data(), 1024);
    const std::string last = base64Encode(payload.data() + 2048, 452);
    EXPECT_EQ(first.size(), 1368u);
    EXPECT_EQ(first.substr(1366), "==");
    EXPECT_EQ(last.size(), 604u);
    EXPECT_EQ(last.substr(600), "Ezg="); // checked with Python's base64 module
}

TEST(StorageAsciiContainer, ChunkBoundaries) {
    // Payload length -> number of quoted strings in the body.
    const std::vector<std::pair<std::size_t, std::size_t>> cases = {{1, 1}, {1023, 1}, {1024, 1}, {1025, 2}, {3072, 3}};
    for (const auto& [size, strings] : cases) {
        const Bytes payload = patternBytes(size);
        const std::string body = asciiContainerBody(payload.data(), payload.size());
        EXPECT_EQ(body.rfind(std::to_string(size) + " {\n\"", 0), 0u) << size;
        EXPECT_EQ(body.back(), '}') << size;
        std::size_t quotes = 0;
        for (char c : body)
            quotes += c == '"';
        EXPECT_EQ(quotes, 2 * strings) << size;
    }
}

TEST(StorageAsciiContainer, ChunksDecodeBackToThePayload) {
    const Bytes payload = patternBytes(2500);
    std::vector<std::string> chunks;
    for (std::size_t at = 0; at < payload.size(); at += 1024)
        chunks.push_back(base64Encode(payload.data() + at, std::min<std::size_t>(1024, payload.size() - at)));
    Bytes out;
    ASSERT_TRUE(decodeAsciiChunks(chunks, 2500, out));
    EXPECT_EQ(out, payload);
    // The stated length must match the decoded bytes exactly.
    EXPECT_FALSE(decodeAsciiChunks(chunks, 2499, out));
    EXPECT_FALSE(decodeAsciiChunks(chunks, 2501, out));
    chunks.pop_back();
    EXPECT_FALSE(decodeAsciiChunks(chunks, 2500, out));
}
