// The markup code on arbitrary text: the conversions, the dialogue length,
// the node preparation and the name replacements. The input is split at its
// first two NUL bytes into a line, a lead name and a chosen name, so names
// that occur in the line (and ones that contain each other) are reached.
// Checks: no crash, removing markup never makes a text longer, a length is
// never negative, and a line without the lead's name is left as it was.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "story/QznUtils.h"

namespace {
std::string_view Cut(std::string_view& rest)
{
    size_t nul = rest.find('\0');
    std::string_view part = rest.substr(0, nul);
    rest = nul == std::string_view::npos ? std::string_view() : rest.substr(nul + 1);
    return part;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    std::string_view text = Cut(rest);
    std::string_view leadName = Cut(rest);
    std::string_view chosenName = rest;

    std::string rich = QznUtils::ConverRichText(text);
    std::string normal = QznUtils::ConverNormalText(text);
    if (normal.size() > text.size())
        __builtin_trap();
    if (QznUtils::CaculateDilogLength(text) < 0 || QznUtils::CaculateDilogLength(rich) < 0)
        __builtin_trap();
    (void)QznUtils::HasDebris(text);
    (void)QznUtils::HasDebris(rich);
    (void)QznUtils::ConverNormalText(rich);

    JConInfo con;
    con.SetCont(std::string(text));
    con.roledata.say.roleid = 7;
    QznUtils::PrepareShowText(con);
    if (con.TextLength < 0)
        __builtin_trap();
    JRoleName lead { 1, std::string(leadName) };
    JRoleName chosen { 1, std::string(chosenName) };
    QznUtils::ReplaceLeadName(con, lead, { JRoleName { 2, "旁人" }, chosen });
    if ((lead.rolename.empty() || text.find(lead.rolename) == std::string_view::npos) && con.Cont() != text)
        __builtin_trap();
    QznUtils::ApplyRevealedName(con, { JRoleName { 7, std::string(chosenName) } });
    QznUtils::PrepareShowText(con);
    return 0;
}
