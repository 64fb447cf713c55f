/*
 * Pairs words of the script with numbers in constant tables. The templates search such a table or
 * list its words and take its length from the array type, so a new row needs no other change here.
 * The last two functions test label characters and split comma lists.
 */
#pragma once
// The words of the script language shared by the parser's parts: the named
// values of directives and small list helpers.
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tools/storyc/ScriptText.h"

namespace storyc::vocabulary {

struct NamedValue {
    const char* name;
    int value;
};

constexpr NamedValue kOptionTypes[] = {
    { "single", 1 }, { "multi", 2 }, { "partner", 3 }, { "retry", 4 }, { "ask", 10 },
};
constexpr NamedValue kChapterTypes[] = {
    { "normal", 0 }, { "copy", 1 }, { "ask", 2 }, { "partner", 3 }, { "dead", 4 }, { "comic", 5 },
    { "adventure", 6 }, { "retry", 7 }, { "egg", 8 }, { "copy_finish", 9 },
};
constexpr NamedValue kWeathers[] = {
    { "follow", -1 }, { "clear", 0 }, { "sun", 1 }, { "night", 2 }, { "snow", 3 }, { "rain", 4 },
};
constexpr NamedValue kOvers[] = {
    { "white_slow", 1 }, { "black_slow", 2 }, { "white_fast", 3 }, { "black_fast", 4 }, { "white_push", 5 },
    { "black_push", 6 },
};
constexpr NamedValue kAddons[] = {
    { "shake", 1 }, { "white_shake", 2 }, { "black_shake", 3 }, { "open_eye", 4 },
};
constexpr NamedValue kEndings[] = {
    { "pause", 1 }, { "branch", 2 }, { "all", 3 }, { "continue", 4 },
};
constexpr NamedValue kRoleTypes[] = {
    { "costar", 0 }, { "lead", 1 }, { "passer", 2 },
};

// Matches the whole word, case included. A miss gives nullptr rather than a number, since 0 and -1
// are real values in the tables.
template <size_t N>
const NamedValue* Lookup(const NamedValue (&table)[N], std::string_view name)
{
    for (const auto& entry : table)
        if (name == entry.name)
            return &entry;
    return nullptr;
}

// The separator is added only once out has text, so kRoleTypes gives "costar, lead, passer".
template <size_t N>
std::string Names(const NamedValue (&table)[N])
{
    std::string out;
    for (const auto& entry : table)
        out += (out.empty() ? "" : ", ") + std::string(entry.name);
    return out;
}

// The views point at the tables' string literals and so stay valid for the whole run.
template <size_t N>
std::vector<std::string_view> Words(const NamedValue (&table)[N])
{
    std::vector<std::string_view> out;
    for (const auto& entry : table)
        out.emplace_back(entry.name);
    return out;
}

inline bool IsLabelChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'
        || c == '.';
}

// Items are trimmed and blank ones dropped: "a, ,b" gives "a" and "b".
inline std::vector<std::string> SplitList(const std::string& text)
{
    std::vector<std::string> out;
    std::string item;
    std::istringstream in(text);
    while (std::getline(in, item, ','))
        if (!Trim(item).empty())
            out.emplace_back(Trim(item));
    return out;
}

} // namespace storyc::vocabulary
