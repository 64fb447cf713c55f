#pragma once
// Records by field name, in both directions.
//
//   struct JRoleName {
//       int id = 0;
//       std::string name;
//       DS_JSON(id, name)
//   };
//
// gives json::Parse<JRoleName>(text), json::Read(element, record) and
// json::Write(record) (compact, in declaration order). A field named with a
// trailing underscore (`typeid_`, a C++ keyword) keeps its JSON key without it.
//
// Reading is lenient, as the story data needs: members without a field are
// ignored, absent or null members keep the field's default, a member of the
// wrong type (or a number out of the field's range) keeps the default too.
// Only text that is not JSON, or a top level of the wrong shape, fails.
#include <simdjson.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "engine/core/Result.h"

#define DS_JSON_PARENS ()
#define DS_JSON_EXPAND(...) DS_JSON_EXPAND4(DS_JSON_EXPAND4(DS_JSON_EXPAND4(DS_JSON_EXPAND4(__VA_ARGS__))))
#define DS_JSON_EXPAND4(...) DS_JSON_EXPAND3(DS_JSON_EXPAND3(DS_JSON_EXPAND3(DS_JSON_EXPAND3(__VA_ARGS__))))
#define DS_JSON_EXPAND3(...) DS_JSON_EXPAND2(DS_JSON_EXPAND2(DS_JSON_EXPAND2(DS_JSON_EXPAND2(__VA_ARGS__))))
#define DS_JSON_EXPAND2(...) DS_JSON_EXPAND1(DS_JSON_EXPAND1(DS_JSON_EXPAND1(DS_JSON_EXPAND1(__VA_ARGS__))))
#define DS_JSON_EXPAND1(...) __VA_ARGS__
#define DS_JSON_FOREACH(macro, ...) __VA_OPT__(DS_JSON_EXPAND(DS_JSON_FOREACH_HELPER(macro, __VA_ARGS__)))
#define DS_JSON_FOREACH_HELPER(macro, a1, ...) macro(a1) __VA_OPT__(DS_JSON_FOREACH_AGAIN DS_JSON_PARENS(macro, __VA_ARGS__))
#define DS_JSON_FOREACH_AGAIN() DS_JSON_FOREACH_HELPER
#define DS_JSON_VISIT_ONE(f) v(::engine::json::detail::KeyOf(#f), f);

#define DS_JSON(...)                                               \
    template <class V>                                             \
    void VisitFields(V&& v) { DS_JSON_FOREACH(DS_JSON_VISIT_ONE, __VA_ARGS__) } \
    template <class V>                                             \
    void VisitFields(V&& v) const { DS_JSON_FOREACH(DS_JSON_VISIT_ONE, __VA_ARGS__) }

namespace engine::json {

using Element = simdjson::dom::element;

// A member kept as its JSON text, for data whose shape a record does not fix.
struct Raw {
    std::string text;
    bool operator==(const Raw&) const = default;
};

namespace detail {
    constexpr std::string_view KeyOf(std::string_view name)
    {
        if (!name.empty() && name.back() == '_')
            name.remove_suffix(1);
        return name;
    }
    struct AnyVisitor {
        template <class F>
        void operator()(std::string_view, F&) { }
    };
}

template <class T>
concept Record = requires(T& t) { t.VisitFields(detail::AnyVisitor {}); };

template <class T>
struct IsVector : std::false_type { };
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type { };
template <class T>
struct IsOptional : std::false_type { };
template <class T>
struct IsOptional<std::optional<T>> : std::true_type { };
template <class T>
struct IsStringMap : std::false_type { };
template <class T>
struct IsStringMap<std::map<std::string, T>> : std::true_type { };

template <class T>
void ReadValue(Element e, T& out);

namespace detail {
    template <class I>
    void ReadInteger(Element e, I& out)
    {
        using Lim = std::numeric_limits<I>;
        if (int64_t i; e.get_int64().get(i) == simdjson::SUCCESS) {
            if (i >= static_cast<int64_t>(Lim::min()) && i <= static_cast<int64_t>(Lim::max()))
                out = static_cast<I>(i);
            return;
        }
        if (double d; e.get_double().get(d) == simdjson::SUCCESS) {
            if (std::isfinite(d) && d == std::floor(d) && d >= static_cast<double>(Lim::min()) && d <= static_cast<double>(Lim::max()))
                out = static_cast<I>(d);
            return;
        }
        if (bool b; e.get_bool().get(b) == simdjson::SUCCESS) {
            out = b ? 1 : 0;
            return;
        }
        // Some servers send numbers as texts.
        if (std::string_view s; e.get_string().get(s) == simdjson::SUCCESS) {
            I v {};
            auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
            if (ec == std::errc() && ptr == s.data() + s.size())
                out = v;
        }
    }

    template <class T>
    struct FieldTable {
        struct Entry {
            std::string_view key;
            size_t offset;
            void (*read)(void* field, Element e);
        };
        std::vector<Entry> entries;
        std::unordered_map<std::string_view, size_t> index;

        static const FieldTable& Get()
        {
            static const FieldTable table = Build();
            return table;
        }
        static FieldTable Build()
        {
            FieldTable t;
            T sample {};
            const char* base = reinterpret_cast<const char*>(&sample);
            sample.VisitFields([&](std::string_view key, auto& field) {
                using F = std::remove_cvref_t<decltype(field)>;
                size_t offset = static_cast<size_t>(reinterpret_cast<const char*>(&field) - base);
                t.entries.push_back({ key, offset, [](void* p, Element e) { ReadValue(e, *static_cast<F*>(p)); } });
            });
            for (size_t i = 0; i < t.entries.size(); ++i)
                t.index.emplace(t.entries[i].key, i);
            return t;
        }
    };
}

template <class T>
void ReadValue(Element e, T& out)
{
    if (e.is_null())
        return;
    if constexpr (std::is_same_v<T, bool>) {
        if (bool b; e.get_bool().get(b) == simdjson::SUCCESS)
            out = b;
        else if (int64_t i; e.get_int64().get(i) == simdjson::SUCCESS)
            out = i != 0;
    } else if constexpr (std::is_enum_v<T>) {
        std::underlying_type_t<T> raw = static_cast<std::underlying_type_t<T>>(out);
        detail::ReadInteger(e, raw);
        out = static_cast<T>(raw);
    } else if constexpr (std::is_integral_v<T>) {
        detail::ReadInteger(e, out);
    } else if constexpr (std::is_floating_point_v<T>) {
        if (double d; e.get_double().get(d) == simdjson::SUCCESS)
            out = static_cast<T>(d);
        else if (std::string_view s; e.get_string().get(s) == simdjson::SUCCESS) {
            T v {};
            auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
            if (ec == std::errc() && ptr == s.data() + s.size())
                out = v;
        }
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (std::string_view s; e.get_string().get(s) == simdjson::SUCCESS)
            out.assign(s);
    } else if constexpr (std::is_same_v<T, Raw>) {
        out.text = simdjson::minify(e);
    } else if constexpr (IsOptional<T>::value) {
        typename T::value_type inner {};
        ReadValue(e, inner);
        out = std::move(inner);
    } else if constexpr (IsVector<T>::value) {
        simdjson::dom::array arr;
        if (e.get_array().get(arr) != simdjson::SUCCESS)
            return;
        out.clear();
        out.reserve(arr.size());
        // Read in place: a temporary would cost a construction, a move and a
        // destruction of every (often large) element.
        for (Element item : arr) {
            if constexpr (std::is_same_v<typename T::value_type, bool>) {
                bool value = false;
                ReadValue(item, value);
                out.push_back(value);
            } else {
                ReadValue(item, out.emplace_back());
            }
        }
    } else if constexpr (IsStringMap<T>::value) {
        simdjson::dom::object obj;
        if (e.get_object().get(obj) != simdjson::SUCCESS)
            return;
        for (auto [key, value] : obj)
            ReadValue(value, out[std::string(key)]);
    } else if constexpr (Record<T>) {
        simdjson::dom::object obj;
        if (e.get_object().get(obj) != simdjson::SUCCESS)
            return;
        const auto& table = detail::FieldTable<T>::Get();
        char* base = reinterpret_cast<char*>(&out);
        size_t guess = 0;
        for (auto [key, value] : obj) {
            // Members usually come in field order, so the next field is tried first.
            // Writers that leave out default members skip a field or two, so a
            // short look ahead saves most hash lookups.
            size_t at = table.entries.size();
            for (size_t probe = guess, end = std::min(guess + 3, table.entries.size()); probe < end; ++probe) {
                if (table.entries[probe].key == key) {
                    at = probe;
                    break;
                }
            }
            if (at == table.entries.size()) {
                auto it = table.index.find(key);
                if (it == table.index.end())
                    continue;
                at = it->second;
            }
            table.entries[at].read(base + table.entries[at].offset, value);
            guess = at + 1;
        }
    } else {
        static_assert(sizeof(T) == 0, "no JSON reading for this type");
    }
}

namespace detail {
    template <class T>
    Result<T> ParseDocument(simdjson::dom::parser& parser, const char* data, size_t size)
    {
        Element doc;
        if (auto err = parser.parse(data, size, false).get(doc); err != simdjson::SUCCESS)
            return Result<T>::Fail(std::string("JSON: ") + simdjson::error_message(err));
        T out {};
        if constexpr (Record<T> || IsStringMap<T>::value) {
            if (!doc.is_object())
                return Result<T>::Fail("JSON: expected an object");
        } else if constexpr (IsVector<T>::value) {
            if (!doc.is_array())
                return Result<T>::Fail("JSON: expected an array");
        }
        ReadValue(doc, out);
        return out;
    }
    // One parser per thread and target type, so that a reader of one type
    // may parse another text while its own document is still being walked.
    template <class T>
    simdjson::dom::parser& ThreadParser()
    {
        thread_local simdjson::dom::parser parser;
        return parser;
    }
}

// Parses text into a record, a list or any readable value.
template <class T>
Result<T> Parse(std::string_view text)
{
    simdjson::padded_string padded(text);
    return detail::ParseDocument<T>(detail::ThreadParser<T>(), padded.data(), padded.size());
}

// The same without copying a large text: the reader needs a few spare bytes
// after the text, so `text` may grow its capacity (its content stays).
template <class T>
Result<T> ParseInPlace(std::string& text)
{
    if (text.capacity() < text.size() + simdjson::SIMDJSON_PADDING)
        text.reserve(text.size() + simdjson::SIMDJSON_PADDING);
    return detail::ParseDocument<T>(detail::ThreadParser<T>(), text.data(), text.size());
}

// ---- writing ----

void WriteString(std::string& out, std::string_view s);

template <class T>
void WriteValue(std::string& out, const T& v)
{
    if constexpr (std::is_same_v<T, bool>) {
        out += v ? "true" : "false";
    } else if constexpr (std::is_enum_v<T>) {
        out += std::to_string(static_cast<std::underlying_type_t<T>>(v));
    } else if constexpr (std::is_integral_v<T>) {
        out += std::to_string(v);
    } else if constexpr (std::is_floating_point_v<T>) {
        if (!std::isfinite(v)) {
            out += "0";
            return;
        }
        char buf[64];
        auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, v);
        out.append(buf, ptr);
    } else if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, std::string_view> || std::is_same_v<T, const char*>) {
        WriteString(out, v);
    } else if constexpr (std::is_same_v<T, Raw>) {
        out += v.text.empty() ? "null" : v.text;
    } else if constexpr (IsOptional<T>::value) {
        if (v)
            WriteValue(out, *v);
        else
            out += "null";
    } else if constexpr (IsVector<T>::value) {
        out += '[';
        bool first = true;
        for (const auto& item : v) {
            if (!first)
                out += ',';
            first = false;
            WriteValue(out, static_cast<const typename T::value_type&>(item));
        }
        out += ']';
    } else if constexpr (IsStringMap<T>::value) {
        out += '{';
        bool first = true;
        for (const auto& [key, value] : v) {
            if (!first)
                out += ',';
            first = false;
            WriteString(out, key);
            out += ':';
            WriteValue(out, value);
        }
        out += '}';
    } else if constexpr (Record<T>) {
        out += '{';
        bool first = true;
        v.VisitFields([&](std::string_view key, const auto& field) {
            if (!first)
                out += ',';
            first = false;
            WriteString(out, key);
            out += ':';
            WriteValue(out, field);
        });
        out += '}';
    } else {
        static_assert(sizeof(T) == 0, "no JSON writing for this type");
    }
}

// Compact JSON of a value, record fields in declaration order.
template <class T>
std::string Write(const T& v)
{
    std::string out;
    WriteValue(out, v);
    return out;
}

} // namespace engine::json
