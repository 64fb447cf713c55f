#pragma once
#include <optional>
#include <string>
#include <utility>

namespace engine {

// A value or the text of what went wrong; I/O, parsing, decryption and
// network results travel as these and are checked where the next step is decided.
template <class T>
class [[nodiscard]] Result {
public:
    Result(T value)
        : mValue(std::move(value))
    {
    }
    static Result Fail(std::string error)
    {
        Result r;
        r.mError = std::move(error);
        if (r.mError.empty())
            r.mError = "unknown error";
        return r;
    }
    bool Ok() const { return mValue.has_value(); }
    explicit operator bool() const { return Ok(); }
    T& Value() & { return *mValue; }
    const T& Value() const& { return *mValue; }
    T&& Value() && { return std::move(*mValue); }
    T* operator->() { return &*mValue; }
    const T* operator->() const { return &*mValue; }
    T& operator*() { return *mValue; }
    const std::string& Error() const { return mError; }
    T ValueOr(T fallback) const { return mValue ? *mValue : std::move(fallback); }

private:
    Result() = default;
    std::optional<T> mValue;
    std::string mError;
};

// A result without a value.
class [[nodiscard]] Status {
public:
    Status() = default;
    static Status Fail(std::string error)
    {
        Status s;
        s.mError = error.empty() ? "unknown error" : std::move(error);
        s.mFailed = true;
        return s;
    }
    bool Ok() const { return !mFailed; }
    explicit operator bool() const { return Ok(); }
    const std::string& Error() const { return mError; }

private:
    bool mFailed = false;
    std::string mError;
};

} // namespace engine
