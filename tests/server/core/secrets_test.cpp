// The server's credentials: random, of their forms, and link codes as players type them.
#include "server/core/secrets.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(Secrets, AreRandomAndOfTheirForms) {
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        const std::string id = NewPlayerId(), secret = NewSecret(), code = NewLinkCode();
        EXPECT_TRUE(IsPlayerIdForm(id)) << id;
        EXPECT_TRUE(IsSecretForm(secret)) << secret;
        EXPECT_EQ(NormalizeLinkCode(code), code);
        EXPECT_TRUE(seen.insert(id).second && seen.insert(secret).second && seen.insert(code).second);
    }
    EXPECT_EQ(HashCredential("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");  // SHA-256
}

TEST(Secrets, ALinkCodeReadsAsThePlayerTypesIt) {
    struct Case {
        const char* typed;
        const char* code;  // null: no code
    } cases[] = {
        {"7KQ2M-X9D4R", "7KQ2M-X9D4R"},
        {"7kq2mx9d4r", "7KQ2M-X9D4R"},
        {" 7KQ2M X9D4R ", "7KQ2M-X9D4R"},
        {"OIL00-11111", "01100-11111"},  // O for zero, I and L for one
        {"7KQ2M-X9D4", nullptr},         // one short
        {"7KQ2M-X9D4RR", nullptr},       // one over
        {"7KQ2M-X9D4U", nullptr},        // U is not a symbol
        {"7KQ2M_X9D4R", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        auto code = NormalizeLinkCode(c.typed);
        if (c.code) {
            EXPECT_EQ(code, c.code) << c.typed;
        } else {
            EXPECT_EQ(code, std::nullopt) << c.typed;
        }
    }
}

}  // namespace
