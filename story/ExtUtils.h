/*
 * Offers small helpers that tolerate absent values, so callers need no check of their own before
 * testing, walking or changing a list, text or record. AddData and Join both turn values into text
 * through ToText, which therefore fixes how numbers and booleans look in request parameters. The
 * class holds no state.
 */
#pragma once
#include <charconv>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

// Generic helpers for texts, lists and records. A pointer argument stands
// for a value that may be absent.
class ExtUtils {
public:
    static bool IsNullOrEmpty(const std::string* text) { return !text || text->empty(); }
    static bool IsNullOrEmpty(std::string_view text) { return text.empty(); }
    static bool IsNullOrEmpty(const std::optional<std::string>& text) { return !text || text->empty(); }

    template <class T>
    static bool IsNotEmpty(const std::vector<T>* list) { return list && !list->empty(); }
    template <class T>
    static bool IsNotEmpty(const std::vector<T>& list) { return !list.empty(); }

    // An absent list contains nothing, so the answer for null is true, as it is for an empty list.
    template <class T>
    static bool IsNotContains(const std::vector<T>* list, const T& value)
    {
        if (!list)
            return true;
        for (const auto& item : *list)
            if (item == value)
                return false;
        return true;
    }

    template <class T, class F>
    static void ForEach(const std::vector<T>* list, F&& action)
    {
        if (!list)
            return;
        for (const auto& item : *list)
            action(item);
    }

    // Runs the action on the record in place and returns the same optional, so calls can be
    // chained; an absent record or an empty action changes nothing.
    template <class T>
    static std::optional<T>& Apply(std::optional<T>& record, const std::function<void(T&)>& action)
    {
        if (record && action)
            action(*record);
        return record;
    }

    // Adds key → value as text unless the value is absent; for building request parameters.
    template <class V>
    static std::map<std::string, std::string>& AddData(std::map<std::string, std::string>& map, const std::string& key, const std::optional<V>& value)
    {
        // An absent value leaves an entry already stored under the key as it was; a present one
        // overwrites it.
        if (value)
            map[key] = ToText(*value);
        return map;
    }
    // For plain values. An optional argument picks the overload above, because that template is
    // the more specialised one.
    template <class V>
    static std::map<std::string, std::string>& AddData(std::map<std::string, std::string>& map, const std::string& key, const V& value)
    {
        map[key] = ToText(value);
        return map;
    }

    // {1, 2, 3} with "," gives "1,2,3", or "[1,2,3]" with asList. Text elements are not quoted or
    // escaped, and an empty list gives "" or "[]".
    template <class T>
    static std::string Join(const std::vector<T>& list, std::string_view separator, bool asList = false)
    {
        std::string out = asList ? "[" : "";
        for (size_t i = 0; i < list.size(); ++i) {
            if (i > 0)
                out += separator;
            out += ToText(list[i]);
        }
        if (asList)
            out += "]";
        return out;
    }

    // Keeps elements 0…startIndex.
    template <class T>
    static void RemoveAangeToLast(std::vector<T>& list, int startIndex)
    {
        // With five elements and startIndex 1, the first two stay. A negative index or one at or
        // past the last element removes nothing. The cast comes before the + 1 so that the sum is
        // not computed in int.
        if (startIndex >= 0 && static_cast<size_t>(startIndex) + 1 < list.size())
            list.erase(list.begin() + startIndex + 1, list.end());
    }

    // Records are values with value members, so a copy shares nothing.
    template <class T>
    static T DeepClone(const T& record) { return record; }

    // 0 when the text is not a decimal 64-bit number.
    static int64_t ToLong(std::string_view text)
    {
        int64_t v = 0;
        auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
        // The whole text must be consumed: "12" gives 12, while "12a", " 12", an empty text and an
        // overflowing number give 0.
        return (ec == std::errc() && ptr == text.data() + text.size()) ? v : 0;
    }

    static void ReplaceAll(std::string& text, std::string_view from, std::string_view to)
    {
        if (from.empty())
            return;
        // Searching goes on behind the inserted text, so replacing "a" with "aa" ends instead of
        // matching its own output.
        for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
    }

private:
    template <class V>
    static std::string ToText(const V& v)
    {
        // The order of the cases matters: bool is also an arithmetic type and would otherwise come
        // out as "1" or "0". Floating-point values get six decimals, so 0.5 becomes "0.500000".
        // Types outside the first three cases need an operator<<.
        if constexpr (std::is_convertible_v<V, std::string_view>)
            return std::string(std::string_view(v));
        else if constexpr (std::is_same_v<V, bool>)
            return v ? "True" : "False";
        else if constexpr (std::is_arithmetic_v<V>)
            return std::to_string(v);
        else {
            std::ostringstream s;
            s << v;
            return s.str();
        }
    }
};
