// The base64 that saved games, covers and replays travel in: one text for each byte string.
#include "server/base/base64.h"

#include <gtest/gtest.h>

namespace {

// Encodes byte strings of 0 to 299 bytes and reads them back, then holds the decoder to whole
// groups of four, the standard alphabet and a single spelling.
TEST(Base64, RoundTripsEveryLengthAndEveryByte) {
    Bytes bytes;
    for (int i = 0; i < 300; ++i) {
        const std::string text = EncodeBase64(bytes);
        EXPECT_EQ(text.size() % 4, 0u);
        EXPECT_EQ(DecodeBase64(text), bytes) << text;
        // 37 shares no factor with 256, so the first 256 steps give each byte value once.
        bytes.push_back(static_cast<std::uint8_t>(i * 37));
    }
    EXPECT_EQ(EncodeBase64(Bytes{'f', 'o', 'o', 'b', 'a'}), "Zm9vYmE=");
}

// "Zg==" and "Zh==" differ only in bits that belong to no byte; ignoring them would give one byte
// two texts.
TEST(Base64, RefusesEverythingButTheOneTextOfTheBytes) {
    struct Case {
        const char* text;
        bool ok;
    } cases[] = {
        {"", true},          {"Zm9v", true},       {"Zm8=", true},    {"Zg==", true},
        {"Zm9", false},      {"Zm9v\n", false},    {"Zm 9v", false},  {"Zg=", false},
        {"Z===", false},     {"Zm=v", false},      {"Zg==Zg==", false}, {"Zh==", false},  // stray bits
        {"Zm9=", false},     {"Zm-v", false},      {"Zm_v", false},   {"====", false},
    };
    for (const Case& c : cases) EXPECT_EQ(DecodeBase64(c.text).has_value(), c.ok) << '"' << c.text << '"';
}

}  // namespace
