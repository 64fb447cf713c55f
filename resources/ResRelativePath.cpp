/*
 * Judges a relative name by its text alone, first character by character, then part by part.
 */
#include "resources/ResRelativePath.h"

bool ResRelativePath::IsContained(std::string_view path)
{
    if (path.empty() || path.front() == '/')
        return false;
    for (char ch : path) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7f || c == '\\' || c == ':' || c == '%' || c == '?' || c == '#')
            return false;
    }
    // Whole parts are compared: "a/../b" splits into "a", ".." and "b" and is refused, while
    // "a..b" passes.
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        if (path.substr(start, end - start) == "..")
            return false;
        start = end + 1;
    }
    return true;
}
