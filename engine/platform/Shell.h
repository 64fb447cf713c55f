#pragma once
#include <functional>
#include <string>

namespace engine {

// Hands things to the desktop: opening a web address in the system browser.
class Shell {
public:
    // Opens an http or https address; anything else is refused and logged.
    // Returns whether the address was handed on.
    static bool OpenURL(const std::string& url);
    // Replaces the system browser (tests, kiosks); none restores it.
    static inline std::function<void(const std::string&)> UrlOpener;
    // Percent-encodes a text for a query value.
    static std::string EscapeQuery(const std::string& text);
};

} // namespace engine
