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

std::string Diagnostics::ToString() const
{
    std::string out;
    for (const auto& d : mItems)
        out += d.ToString() + "\n";
    return out;
}

} // namespace storyc
