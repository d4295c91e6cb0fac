/*
 * Checks that JsonReader::Parse accepts exactly one whole value and that the JsonValue accessors
 * read a member only when its kind matches. A rejected text gives an empty node. Text, Number and
 * Object on any other kind, or on an empty node, fall back to "", 0 or an empty node. The file
 * also covers EncodeUriComponent, which passes unreserved characters through and escapes every
 * other byte.
 */
#include "player/net/Json.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "player/core/Text.h"
#include "player/net/HttpClient.h"

namespace norla {
namespace {

TEST(JsonTest, ParsesOnlyWholeValues) {
    struct Case {
        std::string text;
        bool valid;
    };
    // Each case pairs a text with whether Parse accepts it. Whitespace around one value passes; a
    // byte-order mark in front, trailing text, a second value or a cut-off object each give the
    // empty node.
    const std::vector<Case> cases = {
        {"", false},
        {"   ", false},
        // A byte-order mark as the client hands it on.
        {Utf8ToLocal("\xEF\xBB\xBF{\"a\":1}"), false},
        {"  " + Gbk("\xE3\x80\x80") + "{\"a\":1} ", true},  // ASCII and full-width spaces
        {"{\"a\":1} x", false},
        {"{\"a\":1}{}", false},
        {"{\"a\":1}\n", true},
        {"{\"a\":", false},
        {"[1,2]", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(JsonReader::Parse(c.text).IsEmpty(), !c.valid) << c.text;
    }
    // Leading spaces are skipped rather than merely tolerated: the member is still read as 7.
    EXPECT_EQ(JsonReader::Parse("  {\"a\":7}").Number("a"), 7);
}

TEST(JsonTest, ReadsMembersByKind) {
    const JsonValue root = JsonReader::Parse(
        R"({"msg":"ok \u4e2d\"","code":"200","n":-1.5e2,"t":true,"z":null,"arr":[1],)"
        R"("data":{"phone_num":"138","vip_level":3,"inner":{"x":"y"}}})");
    ASSERT_FALSE(root.IsEmpty());
    EXPECT_EQ(root.Text("msg"), Gbk("ok 中\""));
    EXPECT_EQ(root.Number("code"), 0);  // digits in a string are not a number
    EXPECT_EQ(root.Text("code"), "200");
    // The exponent is applied: -1.5 times 10 squared gives -150.
    EXPECT_EQ(root.Number("n"), -150);
    EXPECT_EQ(root.Text("n"), "");
    // None of these members is a string or a number, so Text and Number fall back for each. Only
    // "data" is an object, so Object is empty for every other name, including the absent key.
    for (const char* name : {"t", "z", "arr", "data", "missing"}) {
        EXPECT_EQ(root.Number(name), 0) << name;
        EXPECT_EQ(root.Text(name), "") << name;
        EXPECT_TRUE(root.Object(name).IsEmpty() == (std::string(name) != "data")) << name;
    }

    JsonValue data = root.Object("data");
    EXPECT_EQ(data.Text("phone_num"), "138");
    EXPECT_EQ(data.Number("vip_level"), 3);
    EXPECT_EQ(data.Object("inner").Text("x"), "y");

    // A member node stays valid after its root is gone.
    JsonValue inner = JsonReader::Parse(R"({"data":{"k":"v"}})").Object("data");
    EXPECT_EQ(inner.Text("k"), "v");
}

TEST(JsonTest, EmptyNodesReadAsNothing) {
    // Object on a member that does not exist gives the empty node, and every accessor on it must
    // return its fallback rather than fail.
    const JsonValue empty = JsonReader::Parse(R"({"code":200})").Object("data");
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_EQ(empty.Text("loginSign"), "");
    EXPECT_EQ(empty.Number("tstime"), 0);
    EXPECT_TRUE(empty.Object("x").IsEmpty());
    EXPECT_TRUE(JsonValue().IsEmpty());
    // A root that is not an object has no members.
    EXPECT_EQ(JsonReader::Parse("\"text\"").Text(""), "");
}

TEST(JsonTest, GbkTextRoundTripsAndUnmappableBecomesQuestionMark) {
    const JsonValue root = JsonReader::Parse(Gbk(R"({"name":"歌手","thai":"a\u0e01b"})"));
    EXPECT_EQ(root.Text("name"), Gbk("歌手"));
    // The unmappable character becomes a single "?" between a and b, so its neighbours are kept as
    // they are.
    EXPECT_EQ(root.Text("thai"), "a?b");
}

TEST(JsonTest, EncodeUriComponent) {
    struct Case {
        std::string text;
        std::string encoded;
    };
    // Letters, digits and the marks -_.!~*'() pass through unchanged. Reserved marks, "%" itself,
    // tab, newline and 0x7F become uppercase %XX escapes.
    const std::vector<Case> cases = {
        {"", ""},
        {"a b&c", "a%20b%26c"},
        {"AZaz09-_.!~*'()", "AZaz09-_.!~*'()"},
        {"/?:@=+$,#%\"", "%2F%3F%3A%40%3D%2B%24%2C%23%25%22"},
        {Gbk("歌手-歌名"), "%E6%AD%8C%E6%89%8B-%E6%AD%8C%E5%90%8D"},
        {"\t\n\x7F", "%09%0A%7F"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EncodeUriComponent(c.text), c.encoded) << c.text;
    }
}

}  // namespace
}  // namespace norla
