#pragma once
#include <string>
#include <vector>

#include "tools/storyc/StoryModel.h"

namespace storyc {

struct Diagnostic {
    enum class Severity { Error, Warning };
    Severity severity = Severity::Error;
    ScriptLocation at;
    std::string message;
    // "file:line: error: message", the form editors jump to.
    std::string ToString() const;
};

// Every finding of one run, in the order found; errors stop a build, warnings do not.
class Diagnostics {
public:
    void Error(const ScriptLocation& at, std::string message);
    void Warning(const ScriptLocation& at, std::string message);
    bool HasErrors() const;
    size_t Count(Diagnostic::Severity severity) const;
    // "2 errors, 1 warning" (an empty string when there are none).
    std::string Summary() const;
    const std::vector<Diagnostic>& All() const { return mItems; }
    std::string ToString() const;

private:
    std::vector<Diagnostic> mItems;
};

} // namespace storyc
