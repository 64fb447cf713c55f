/*
 * Checks reading JSON into plain structs and writing it back. DS_JSON lists the members that take
 * part, and the tests show the resulting contract: bad text or a wrong top-level type fails as a
 * whole, while a bad member merely keeps its default.
 */
#include <gtest/gtest.h>

#include "engine/json/Json.h"

namespace json = engine::json;

namespace {
struct Inner {
    // Not zero, so a kept default can be told from a value that was zeroed.
    int a = 5;
    std::string b;
    DS_JSON(a, b)
    bool operator==(const Inner&) const = default;
};
enum class eKind : int { One = 1, Two = 2 };
struct Outer {
    int id = 0;
    // typeid is a C++ keyword, hence the underscore; the JSON key is "typeid" without it.
    int typeid_ = 0;
    int64_t big = 0;
    float f = 0;
    bool flag = false;
    std::string text;
    Inner inner;
    std::optional<Inner> maybe;
    std::vector<Inner> list;
    std::vector<int> ids;
    std::map<std::string, int> counts;
    eKind kind = eKind::One;
    json::Raw raw;
    DS_JSON(id, typeid_, big, f, flag, text, inner, maybe, list, ids, counts, kind, raw)
    bool operator==(const Outer&) const = default;
};
}

TEST(JsonTest, ReadsByNameWithDefaultsForAbsentAndWrongMembers)
{
    auto r = json::Parse<Outer>(R"({"text":"线索\n一","id":7,"unknown":{"x":[1,2]},"typeid":3,
        "big":9000000000,"f":1.5,"flag":true,"inner":{"b":"x"},"list":[{"a":1},{}],"ids":[1,"2",3.0],
        "counts":{"k":4},"kind":2,"raw":{"any":[1,{"y":null}]}})");
    ASSERT_TRUE(r.Ok()) << r.Error();
    const Outer& o = r.Value();
    EXPECT_EQ(o.id, 7);
    EXPECT_EQ(o.typeid_, 3);
    EXPECT_EQ(o.big, 9000000000LL);
    EXPECT_FLOAT_EQ(o.f, 1.5f);
    EXPECT_TRUE(o.flag);
    EXPECT_EQ(o.text, "线索\n一");
    // The input gives only b, so a keeps its 5. The empty object in the list behaves the same way.
    EXPECT_EQ(o.inner, (Inner { 5, "x" }));
    EXPECT_FALSE(o.maybe.has_value());
    ASSERT_EQ(o.list.size(), 2u);
    EXPECT_EQ(o.list[1].a, 5);
    // The string "2" and the whole-valued 3.0 are both accepted as integers.
    EXPECT_EQ(o.ids, (std::vector<int> { 1, 2, 3 }));
    EXPECT_EQ(o.counts.at("k"), 4);
    EXPECT_EQ(o.kind, eKind::Two);
    // A raw member keeps its piece of the input as text, nested values included.
    EXPECT_EQ(o.raw.text, R"({"any":[1,{"y":null}]})");
}

TEST(JsonTest, WrongTypesAndOutOfRangeNumbersKeepDefaults)
{
    struct Case {
        const char* in;
    };
    for (auto c : std::initializer_list<Case> {
             { R"({"id":"x"})" }, { R"({"id":1e40})" }, { R"({"id":99999999999})" }, { R"({"id":1.5})" },
             { R"({"id":[1]})" }, { R"({"id":null})" }, { R"({"inner":7})" }, { R"({"list":{"a":1}})" } }) {
        auto r = json::Parse<Outer>(c.in);
        // Parsing still succeeds; only the offending member is passed over. 1.5 is refused where
        // 3.0 was accepted, and 99999999999 does not fit an int.
        ASSERT_TRUE(r.Ok()) << c.in;
        EXPECT_EQ(r->id, 0) << c.in;
        EXPECT_EQ(r->inner.a, 5) << c.in;
        EXPECT_TRUE(r->list.empty()) << c.in;
    }
}

TEST(JsonTest, BadTextOrWrongTopLevelFails)
{
    for (const char* in : { "", "{", "[1,2", "{\"id\":1,}", "nul", "\xff\xfe" })
        EXPECT_FALSE(json::Parse<Outer>(in).Ok()) << in;
    EXPECT_FALSE(json::Parse<Outer>("[1]").Ok());
    EXPECT_FALSE(json::Parse<std::vector<Inner>>("{}").Ok());
    EXPECT_TRUE(json::Parse<std::vector<Inner>>("[]").Ok());
}

TEST(JsonTest, WritesCompactInDeclarationOrderAndRoundTrips)
{
    Outer o;
    o.id = 1;
    o.typeid_ = 2;
    o.text = "他说：\"走\"\t\x01";
    o.maybe = Inner { 3, "y" };
    o.list = { Inner { 1, "a" } };
    o.ids = { 4, 5 };
    o.counts = { { "z", 1 } };
    o.kind = eKind::Two;
    // Written out unquoted, so it has to be valid JSON itself.
    o.raw.text = "[true]";
    std::string text = json::Write(o);
    EXPECT_EQ(text, R"({"id":1,"typeid":2,"big":0,"f":0,"flag":false,"text":"他说：\"走\"\t\u0001","inner":{"a":5,"b":""},)"
                    R"("maybe":{"a":3,"b":"y"},"list":[{"a":1,"b":"a"}],"ids":[4,5],"counts":{"z":1},"kind":2,"raw":[true]})");
    auto back = json::Parse<Outer>(text);
    ASSERT_TRUE(back.Ok()) << back.Error();
    EXPECT_EQ(back.Value(), o);
}
