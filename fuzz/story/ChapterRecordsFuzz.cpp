// The chapter records on arbitrary JSON: a chapter's nodes and the story's
// data maps. Checks: no crash, and what reads writes back to text that
// reads again into the same text (nothing read is lost on the way out).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "story/ContentRecords.h"
#include "story/JGameDataMaps.h"

namespace {
template <class T>
void RoundTrip(std::string_view text)
{
    auto first = engine::json::Parse<T>(text);
    if (!first)
        return;
    std::string written = engine::json::Write(first.Value());
    auto second = engine::json::Parse<T>(written);
    if (!second || engine::json::Write(second.Value()) != written)
        __builtin_trap();
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    RoundTrip<std::vector<JConInfo>>(text);
    RoundTrip<JConInfo>(text);
    RoundTrip<JGameDataMaps>(text);
    return 0;
}
