/*
 * Fixes the exact text of the signed query, the user agent and the form body, because the
 * signature is an MD5 over query text and one changed character alters it. The first test takes
 * one set of values through SignedPart, Query and Sign; the others check the helpers for digests,
 * cleaning, trimming and form encoding.
 */
#include "net/payload/RequestSign.h"

#include <gtest/gtest.h>

namespace {

TEST(RequestSignTest, SignsTheLeadingPartOfTheQuery)
{
    RequestSign::Values v;
    v.cmd = 1000;
    v.uid = "0";
    v.vn = "1.0.3";
    v.mid = "abc";
    v.time = 1700000000123;
    v.vc = "103";
    v.sys = "Android13";
    v.model = "Mi 11";
    v.sc = "tap";
    // The signed text ends with time. Fields after it, such as novelid, token and vc, are not
    // covered by the signature.
    EXPECT_EQ(RequestSign::SignedPart(v), "cmd=1000&pl=1&uid=0&vn=1.0.3&mid=abc&time=1700000000123");
    // Unset fields keep their names with nothing after the equals sign, and the blank in the model
    // is not escaped.
    EXPECT_EQ(RequestSign::Query(v),
        "cmd=1000&pl=1&uid=0&vn=1.0.3&mid=abc&time=1700000000123&novelid=3782&lineid=&ot=1&model=Mi 11&sys=Android13"
        "&chl=hobev&token=&sc=tap&vc=103");
    // A line id of 0 is a set value and is written, unlike the unset one above.
    v.lineid = 0;
    EXPECT_NE(RequestSign::Query(v).find("&lineid=0&ot=1&"), std::string::npos);
    // MD5 of "cmd=1000&pl=1&uid=0&vn=1.0.3&mid=abc&time=1700000000123&appkey=k".
    EXPECT_EQ(RequestSign::Sign(RequestSign::SignedPart(v), "k"),
        RequestSign::Md5Hex("cmd=1000&pl=1&uid=0&vn=1.0.3&mid=abc&time=1700000000123&appkey=k"));
    EXPECT_EQ(RequestSign::UserAgent("1.0.3", "hobev", "Android13", "Mi 11"), "QznFiction/1/1.0.3/hobev/Android13/Mi 11");
}

TEST(RequestSignTest, DigestsAreLowercaseHexWithLeadingZeros)
{
    EXPECT_EQ(RequestSign::Md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(RequestSign::Md5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
    // This digest starts with a byte below 16.
    EXPECT_EQ(RequestSign::Md5Hex("message digest"), "f96b697d7cb7938d525a2f31aaf161d0");
    // A leading zero byte must still give two digits.
    EXPECT_EQ(RequestSign::Md5Hex("363"), "00411460f7c92d2124a67ea0f4cb5f85");
}

TEST(RequestSignTest, CleansDeviceTexts)
{
    struct Case {
        const char* in;
        const char* sys;
        const char* model;
    };
    // The system text loses every blank, the model only those at its ends; tabs and line breaks go
    // from both.
    for (auto [in, sys, model] : std::initializer_list<Case> {
             { "  Pixel 7  ", "Pixel7", "Pixel 7" },
             { "Windows 11  (10.0.22000) 64bit", "Windows11(10.0.22000)64bit", "Windows 11  (10.0.22000) 64bit" },
             { "\tA\r\nB\n", "AB", "AB" },
             { "", "", "" },
         }) {
        EXPECT_EQ(RequestSign::CleanSystem(in), sys) << in;
        EXPECT_EQ(RequestSign::CleanModel(in), model) << in;
    }
}

TEST(RequestSignTest, TrimsBlanksOnlyAtTheEnds)
{
    EXPECT_EQ(RequestSign::Trim(" \t a\tb \r\n"), "a\tb");
    // The bytes E3 80 80 are the full-width blank U+3000 in UTF-8.
    EXPECT_EQ(RequestSign::Trim("\xE3\x80\x80 侦探\xE3\x80\x80"), "侦探");
    EXPECT_EQ(RequestSign::Trim("   "), "");
}

TEST(RequestSignTest, FormEncodingRoundTrips)
{
    std::vector<std::pair<std::string, std::string>> fields { { "data", "ab+/c==" }, { "name", "侦探 A&B" }, { "e", "" } };
    std::string body = RequestSign::FormEncode(fields);
    // A plus must be escaped, because decoding reads a bare plus as a blank.
    EXPECT_EQ(body, "data=ab%2B%2Fc%3D%3D&name=%E4%BE%A6%E6%8E%A2%20A%26B&e=");
    EXPECT_EQ(RequestSign::FormDecode("ab%2B%2Fc%3D%3D"), "ab+/c==");
    // Broken escapes such as %zz and a cut-off %4 pass through unchanged.
    EXPECT_EQ(RequestSign::FormDecode("a+b%20c%zz%4"), "a b c%zz%4");
}

} // namespace
