/*
 * Copies the text in one pass, swapping holes for the argument. Inserted text is not searched
 * again, so an argument containing "{0}" stays as it is.
 */
#include "framework/DwpoString.h"

std::string DwpoString::Format(std::string_view text, std::string_view arg)
{
    constexpr std::string_view hole = "{0}";
    std::string out;
    out.reserve(text.size() + arg.size());
    size_t pos = 0;
    for (size_t at; (at = text.find(hole, pos)) != std::string_view::npos; pos = at + hole.size()) {
        out.append(text.substr(pos, at - pos));
        out.append(arg);
    }
    out.append(text.substr(pos));
    return out;
}
