/*
 * Collects the findings of a run in one list and turns them into text. Error and Warning append to
 * it, ToString prints one finding per line, and Summary counts them by severity. Adding an error
 * does not interrupt anything, so callers have to ask HasErrors to learn whether the run failed.
 */
#include "tools/storyc/Diagnostics.h"

namespace storyc {

std::string Diagnostic::ToString() const
{
    std::string out = at.file.empty() ? std::string("<story>") : at.file;
    if (at.line > 0)
        out += ":" + std::to_string(at.line);
    out += severity == Severity::Error ? ": error: " : ": warning: ";
    out += message;
    return out;
}

void Diagnostics::Error(const ScriptLocation& at, std::string message)
{
    mItems.push_back({ Diagnostic::Severity::Error, at, std::move(message) });
}

void Diagnostics::Warning(const ScriptLocation& at, std::string message)
{
    mItems.push_back({ Diagnostic::Severity::Warning, at, std::move(message) });
}

bool Diagnostics::HasErrors() const
{
    for (const auto& d : mItems)
        if (d.severity == Diagnostic::Severity::Error)
            return true;
    return false;
}

size_t Diagnostics::Count(Diagnostic::Severity severity) const
{
    size_t n = 0;
    for (const auto& d : mItems)
        n += d.severity == severity ? 1 : 0;
    return n;
}

std::string Diagnostics::Summary() const
{
    auto counted = [](size_t n, const char* one) {
        return std::to_string(n) + " " + one + (n == 1 ? "" : "s");
    };
    std::string out;
    if (size_t errors = Count(Diagnostic::Severity::Error))
        out = counted(errors, "error");
    if (size_t warnings = Count(Diagnostic::Severity::Warning))
        out += (out.empty() ? "" : ", ") + counted(warnings, "warning");
    return out;
}

std::string Diagnostics::ToString() const
{
    std::string out;
    for (const auto& d : mItems)
        out += d.ToString() + "\n";
    return out;
}

} // namespace storyc
