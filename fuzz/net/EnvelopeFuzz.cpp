// The client's reading of the server's answer envelope on arbitrary text,
// with a record, a list and raw JSON as the data. Checks: no crash, and an
// envelope that reads has the envelope's code and echoes the same command
// whatever its data is read as.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "net/ResponseInfo.h"
#include "story/ReadingRecords.h"
#include "story/StoreRecords.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto raw = ResponseInfo<engine::json::Raw>::Read(text);
    auto start = ResponseInfo<JStartRead>::Read(text);
    auto slots = ResponseInfo<std::vector<JStoreinfo>>::Read(text);
    if (raw && start && raw.Value() && start.Value() && (raw.Value()->code != start.Value()->code || raw.Value()->cmd != start.Value()->cmd))
        __builtin_trap();
    if (slots && slots.Value())
        (void)slots.Value()->getSingleData();
    return 0;
}
