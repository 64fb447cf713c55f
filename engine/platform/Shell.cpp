/*
 * Opens web addresses through a replaceable callback or, without one, through a spawned xdg-open,
 * and percent-encodes query text.
 */
#include "engine/platform/Shell.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <thread>

#include "engine/core/Log.h"

extern char** environ;

namespace engine {

bool Shell::OpenURL(const std::string& url)
{
    if (url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0) {
        Log::Error("refused to open a non-web address: " + url);
        return false;
    }
    if (UrlOpener) {
        UrlOpener(url);
        return true;
    }
    // The address is one argument of xdg-open, never shell text.
    pid_t pid = 0;
    const char* argv[] = { "xdg-open", url.c_str(), nullptr };
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
        Log::Error("could not start the system browser for " + url);
        return false;
    }
    // Reaped in the background so no zombie stays; the browser outlives it.
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
    return true;
}

std::string Shell::EscapeQuery(const std::string& text)
{
    // A byte becomes two hex digits, high half first: a space (0x20) gives "%20", and the two
    // UTF-8 bytes of "é" give "%C3%A9". The unsigned loop variable keeps isalnum defined and the
    // digit index within 0 to 15.
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~')
            out += static_cast<char>(c);
        else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

} // namespace engine
