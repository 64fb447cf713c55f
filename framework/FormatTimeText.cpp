#include "framework/FormatTimeText.h"

#include <cmath>

namespace {
constexpr int64_t MINUTE = 60;
constexpr int64_t HOUR = 3600;
constexpr int64_t DAY = 86400;
constexpr int64_t MONTH = 2592000;
} // namespace

std::string FormatTimeText(int64_t milliseconds)
{
    int64_t s = milliseconds > 0 ? milliseconds / 1000 : 0;
    std::string text;
    auto unit = [&](int64_t size, const char* name) {
        if (s >= size) {
            text += std::to_string(s / size) + name;
            s %= size;
        }
    };
    unit(MONTH, "个月");
    unit(DAY, "天");
    unit(HOUR, "小时");
    unit(MINUTE, "分钟");
    unit(1, "秒");
    return text;
}

std::string FormatTimeText(double seconds)
{
    // Whole seconds only; a span too large for the count (or not a number) is none.
    if (!std::isfinite(seconds) || seconds <= 0 || seconds > 9.0e15)
        return "";
    return FormatTimeText(static_cast<int64_t>(seconds) * 1000);
}
