#pragma once
// The answer envelope of every server command.
#include <simdjson.h>

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/core/Log.h"
#include "engine/core/Result.h"
#include "engine/json/Json.h"
#include "framework/MsgBase.h"

template <class T>
struct ResponseInfo {
    int code = 0;
    std::string msg;
    std::optional<T> data;
    int cmd = 0;
    int time = 0;
    DS_JSON(code, msg, data, cmd, time)

    bool isSuccess() const { return code == 1; }
    bool isAllSuccess() const { return code == 1 && data.has_value(); }
    std::optional<T> getSingleData() const { return isAllSuccess() ? data : std::nullopt; }

    // The envelope of a request that got no answer: code 0 and the given text.
    static std::string GetFailJson(const std::string& msg);

    // Reads an answer. Fails (with the reader's text) unless the top level is
    // one object whose members have the envelope's shapes; the inside of
    // `data` is read leniently. Text that is empty or JSON null has no
    // envelope: the result holds none.
    static engine::Result<std::optional<ResponseInfo>> Read(std::string_view text);
};

namespace netdetail {

// Whether a JSON value has the shape a field of type T needs.
template <class T>
bool HasShape(engine::json::Element e)
{
    using namespace engine::json;
    if constexpr (std::is_same_v<T, Raw>) {
        return true;
    } else if constexpr (IsOptional<T>::value) {
        return e.is_null() || HasShape<typename T::value_type>(e);
    } else if constexpr (std::is_same_v<T, bool>) {
        return e.is_bool() || e.is_int64() || e.is_uint64();
    } else if constexpr (std::is_arithmetic_v<T> || std::is_enum_v<T>) {
        if (e.is_number())
            return true;
        std::string_view s;
        if (e.get_string().get(s) != simdjson::SUCCESS)
            return false;
        double d = 0;
        auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), d);
        return !s.empty() && ec == std::errc() && ptr == s.data() + s.size();
    } else if constexpr (std::is_same_v<T, std::string>) {
        return e.is_string();
    } else if constexpr (IsVector<T>::value) {
        return e.is_array();
    } else {
        return e.is_object();
    }
}

std::string FailJson(const std::string& msg);

} // namespace netdetail

template <class T>
std::string ResponseInfo<T>::GetFailJson(const std::string& msg)
{
    return netdetail::FailJson(msg);
}

template <class T>
engine::Result<std::optional<ResponseInfo<T>>> ResponseInfo<T>::Read(std::string_view text)
{
    using R = engine::Result<std::optional<ResponseInfo<T>>>;
    size_t b = text.find_first_not_of(" \t\r\n");
    if (b == std::string_view::npos)
        return R(std::nullopt);
    thread_local simdjson::dom::parser parser;
    simdjson::padded_string padded(text);
    engine::json::Element doc;
    if (auto err = parser.parse(padded).get(doc); err != simdjson::SUCCESS)
        return R::Fail(std::string("JSON: ") + simdjson::error_message(err));
    if (doc.is_null())
        return R(std::nullopt);
    simdjson::dom::object obj;
    if (doc.get_object().get(obj) != simdjson::SUCCESS)
        return R::Fail("JSON: the answer is not an object");
    ResponseInfo<T> out;
    for (auto member : obj) {
        // Named variables, not bindings: the lambda below captures them with every compiler.
        std::string_view key = member.key;
        engine::json::Element value = member.value;
        auto check = [&](auto& field) -> bool {
            using F = std::remove_cvref_t<decltype(field)>;
            if (value.is_null())
                return true;
            if (!netdetail::HasShape<F>(value))
                return false;
            engine::json::ReadValue(value, field);
            return true;
        };
        bool ok = true;
        if (key == "code")
            ok = check(out.code);
        else if (key == "msg")
            ok = check(out.msg);
        else if (key == "data")
            ok = check(out.data);
        else if (key == "cmd")
            ok = check(out.cmd);
        else if (key == "time")
            ok = check(out.time);
        if (!ok)
            return R::Fail("JSON: member \"" + std::string(key) + "\" has the wrong type");
    }
    return R(std::optional<ResponseInfo<T>>(std::move(out)));
}

struct MsgHttpBack;

namespace netdetail {

// Dependent on B so that MsgHttpBack may still be incomplete here.
template <class T, class B = MsgHttpBack>
std::optional<ResponseInfo<T>> TryChangeToMsgNetBack(MsgBase& msg)
{
    auto* back = dynamic_cast<B*>(&msg);
    if (!back) {
        engine::Log::Error(std::string("转换成网络回调消息出错") + std::bad_cast().what());
        return std::nullopt;
    }
    return back->template ChangeDataToClass<T>();
}

} // namespace netdetail

template <class T>
std::optional<ResponseInfo<T>> MsgBase::TryChangeToMsgNetBack()
{
    return netdetail::TryChangeToMsgNetBack<T>(*this);
}

#include "net/MsgHttpBack.h"
