#pragma once
#include <string_view>

#include "engine/core/Math.h"

// The client's named colours, written as HTML colour texts.
struct DwpoColor {
    static constexpr const char* C_EB6877 = "#EB6877";
    static constexpr const char* C_DDDDDD = "#DDDDDD";
    static constexpr const char* C_0E0E0E = "#0E0E0E";
    static constexpr const char* C_999999 = "#999999";
    static constexpr const char* C_CB9467 = "#CB9467";

    // Transparent black for a text that is not a colour.
    static engine::Color GetColor(std::string_view color)
    {
        return engine::Color::ParseHtml(color).value_or(engine::Color::Clear());
    }
};
