// Values inside directives: words and key=value settings, conditions,
// attribute changes and numbers.
#include "tools/storyc/ScriptParser.h"

#include <algorithm>
#include <charconv>

#include "story/StoryEnums.h"
#include "tools/storyc/ScriptText.h"
#include "tools/storyc/ScriptVocabulary.h"

namespace storyc {

using namespace vocabulary;

// Splits text at blanks into positional words, whose key is empty, and key=value settings, in
// written order. Find looks tokens up by key, Positional and JoinPositional by place.
ScriptParser::Tokens ScriptParser::Tokenize(std::string_view text)
{
    Tokens tokens;
    size_t i = 0;
    // Reads one value at i and moves i past it. There is no escape inside quotes: the next quote
    // mark ends the value. An unclosed one is reported and takes the rest of the text.
    auto readValue = [&](std::string& out) {
        if (i < text.size() && text[i] == '"') {
            size_t close = text.find('"', i + 1);
            if (close == std::string_view::npos) {
                ErrorHere("a quoted value is not closed");
                out = std::string(text.substr(i + 1));
                i = text.size();
                return;
            }
            out = std::string(text.substr(i + 1, close - i - 1));
            i = close + 1;
            return;
        }
        size_t end = text.find_first_of(" \t", i);
        if (end == std::string_view::npos)
            end = text.size();
        out = std::string(text.substr(i, end - i));
        i = end;
    };
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
            ++i;
        if (i >= text.size())
            break;
        Token token;
        size_t keyEnd = i;
        // A key is lower-case letters and underscores directly followed by '='. In "time=30" the
        // key is "time"; "attr:3=1..5" stops at the colon, so i does not move and the whole word
        // becomes a positional value.
        while (keyEnd < text.size() && ((text[keyEnd] >= 'a' && text[keyEnd] <= 'z') || text[keyEnd] == '_'))
            ++keyEnd;
        if (keyEnd > i && keyEnd < text.size() && text[keyEnd] == '=') {
            token.key = std::string(text.substr(i, keyEnd - i));
            i = keyEnd + 1;
        }
        readValue(token.value);
        tokens.push_back(std::move(token));
    }
    return tokens;
}

// Turns a list of KIND:VALUE items into terms. A faulty item is left out and the rest are still
// read, so the result can be shorter than the list.
std::vector<ScriptConditionTerm> ScriptParser::ParseCondition(const std::string& text)
{
    std::vector<ScriptConditionTerm> terms;
    for (const auto& item : SplitList(text)) {
        ScriptConditionTerm term;
        // The first colon divides the item, so further colons stay in the value.
        size_t colon = item.find(':');
        if (colon == std::string::npos) {
            ErrorHere("a condition is KIND:VALUE, not \"" + item + "\"");
            continue;
        }
        term.kind = item.substr(0, colon);
        std::string value = item.substr(colon + 1);
        if (term.kind == "chose" || term.kind == "notchose") {
            // Splitting at the last dot lets the node name contain dots: "intro.ask.2" gives node
            // "intro.ask" and option "2".
            size_t dot = value.rfind('.');
            if (dot == std::string::npos) {
                ErrorHere("chose: names NODE.OPTION");
                continue;
            }
            term.node = value.substr(0, dot);
            term.option = value.substr(dot + 1);
        } else if (term.kind == "branch") {
            term.node = value;
        } else if (term.kind == "deduced" || term.kind == "askright" || term.kind == "askwrong") {
            if (!ParseInt(value, term.value, term.kind.c_str()))
                continue;
        } else if (term.kind == "attr") {
            // attr:ID>=N, attr:ID<=N or attr:ID=A..B
            size_t op = value.find_first_of("<>=");
            int lo = 0, hi = 0;
            if (op == std::string::npos || !ParseInt(value.substr(0, op), term.value, "attribute id"))
                continue;
            // The bound keeps its operator. "12>=5" gives id 12 and bound ">=5", so only min is
            // set, to 5; "12=3..8" gives "=3..8", so min is 3 and max is 8. A bad number is
            // reported by ParseInt and then falls through to the format message.
            std::string bound = value.substr(op);
            if (bound.rfind(">=", 0) == 0 && ParseInt(bound.substr(2), lo, "bound"))
                term.min = lo;
            else if (bound.rfind("<=", 0) == 0 && ParseInt(bound.substr(2), hi, "bound"))
                term.max = hi;
            else if (bound[0] == '=' && bound.find("..") != std::string::npos
                && ParseInt(bound.substr(1, bound.find("..") - 1), lo, "bound")
                && ParseInt(bound.substr(bound.find("..") + 2), hi, "bound")) {
                term.min = lo;
                term.max = hi;
            } else {
                ErrorHere("attr: is written ID>=N, ID<=N or ID=A..B");
                continue;
            }
        } else {
            ErrorHere("unknown condition \"" + term.kind + "\"");
            continue;
        }
        terms.push_back(std::move(term));
    }
    return terms;
}

// Reads one change. The id may already be written when the amount fails, so effect is usable only
// if this returns true.
bool ScriptParser::ParseEffect(const std::string& text, ScriptEffect& effect)
{
    // The search starts at 1 so that a sign in front of the id is not taken for the operator. In
    // "12-5" it is found at 2, giving id 12 and amount 5.
    size_t sign = text.find_first_of("+-", 1);
    if (sign == std::string::npos || !ParseInt(text.substr(0, sign), effect.skuid, "attribute id")
        || !ParseInt(text.substr(sign + 1), effect.num, "amount")) {
        ErrorHere("an attribute change is written ID+N or ID-N, not \"" + text + "\"");
        return false;
    }
    // The direction is held in op, 1 for minus and 0 for plus, apart from the amount.
    effect.op = text[sign] == '-' ? 1 : 0;
    effect.at = mAt;
    return true;
}

// Accepts text only if all of it is one decimal int. On failure it reports the error, using what
// to name the value, and leaves value unchanged, so callers can keep a default.
bool ScriptParser::ParseInt(const std::string& text, int& value, const char* what)
{
    int parsed = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    // from_chars stops at the first character that does not fit, so "12x" is caught by the end
    // check. Numbers too large for int set ec, and leading blanks or a '+' are refused.
    if (text.empty() || ec != std::errc {} || ptr != text.data() + text.size()) {
        ErrorHere(std::string("expected a whole number for ") + what + ", not \"" + text + "\"");
        return false;
    }
    value = parsed;
    return true;
}

// The first setting with this key wins. Null means it is absent, while a pointer to an empty
// string means it was written without a value. The pointer is good only as long as tokens is left
// alone.
const std::string* ScriptParser::Find(const Tokens& tokens, std::string_view key) const
{
    for (const auto& t : tokens)
        if (t.key == key)
            return &t.value;
    return nullptr;
}

// Settings are not counted: in "a time=30 b", index 1 is "b". Past the last word the result is
// empty, the same as for an empty quoted word.
std::string ScriptParser::Positional(const Tokens& tokens, size_t index) const
{
    size_t n = 0;
    for (const auto& t : tokens) {
        if (!t.key.empty())
            continue;
        if (n++ == index)
            return t.value;
    }
    return {};
}

// Joins the words from index from onward with single spaces, so the original spacing and quote
// marks are not kept. Settings between them are left out.
std::string ScriptParser::JoinPositional(const Tokens& tokens, size_t from) const
{
    std::string out;
    size_t n = 0;
    for (const auto& t : tokens) {
        if (!t.key.empty())
            continue;
        if (n++ >= from)
            out += (out.empty() ? "" : " ") + t.value;
    }
    return out;
}

} // namespace storyc
