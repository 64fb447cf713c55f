#pragma once
#include <exception>
#include <functional>
#include <string>
#include <string_view>

namespace engine {

enum class eLogLevel { Info = 0, Warning = 1, Error = 2, Exception = 3 };

const char* LogLevelName(eLogLevel level);

// The engine log: every layer writes here; the program, tests and tools
// subscribe to see the lines. Safe to call from any thread.
class Log {
public:
    using Sink = std::function<void(eLogLevel, const std::string&)>;

    static void Info(std::string_view text);
    static void Warning(std::string_view text);
    static void Error(std::string_view text);
    static void Exception(std::string_view text);
    static void Exception(const std::exception& e);
    static void Write(eLogLevel level, std::string_view text);

    // Returns a handle for Unsubscribe. Sinks run on the writing thread.
    static int Subscribe(Sink sink);
    static void Unsubscribe(int handle);

    // The built-in stderr sink prints lines at or above this level; it is on
    // by default so a tool or test shows its problems without any set-up.
    static void SetStderrLevel(eLogLevel level);
    static void SetStderrEnabled(bool enabled);
};

} // namespace engine
