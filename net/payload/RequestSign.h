#pragma once
// The common query, its signature and the user agent of a server request, as
// pure text computations: the client builds its requests with these, and the
// server checks a request against the same functions. No engine dependencies.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct RequestSign {
    // Every value of the common query of one attempt, as it is sent.
    struct Values {
        int cmd = 0;
        std::string uid = "0";
        int ot = 1;
        int novelid = 3782;
        std::string vc;
        std::string vn;
        std::string chl = "hobev";
        std::string mid;
        std::string sys;   // already without blanks (CleanSystem)
        std::string model; // already trimmed (CleanModel)
        std::optional<int> lineid;
        std::string token;
        std::string sc;
        int64_t time = 0;
    };

    // The constant `pl` of every request.
    static constexpr int Platform = 1;

    // "cmd=…&pl=1&uid=…&vn=…&mid=…&time=…": the part that the signature covers.
    static std::string SignedPart(const Values& v);
    // MD5 of signedPart + "&appkey=" + appKey, 32 lowercase hexadecimal characters.
    static std::string Sign(std::string_view signedPart, std::string_view appKey);
    // The whole query (without the leading "?"): the signed part followed by
    // novelid, lineid (empty without a value), ot, model, sys, chl, token, sc, vc.
    static std::string Query(const Values& v);
    // "QznFiction/1/" + vn + "/" + chl + "/" + sys + "/" + model.
    static std::string UserAgent(std::string_view vn, std::string_view chl, std::string_view sys, std::string_view model);

    // The operating-system text as it is sent: every blank and control character removed.
    static std::string CleanSystem(std::string_view sys);
    // The device model as it is sent: trimmed at both ends; control characters
    // inside are removed, since the model also travels in a header line.
    static std::string CleanModel(std::string_view model);

    // Blanks removed at both ends: ASCII white space and the ideographic
    // space an input method may leave behind.
    static std::string Trim(std::string_view text);

    // application/x-www-form-urlencoded body of the pairs in their order
    // (unreserved characters kept, space as "%20", everything else %XX).
    static std::string FormEncode(const std::vector<std::pair<std::string, std::string>>& fields);
    // Percent-decodes a form or query component ("+" is a space).
    static std::string FormDecode(std::string_view text);

    static std::string Md5Hex(std::string_view text);
};
