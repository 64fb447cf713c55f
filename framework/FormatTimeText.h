#pragma once
#include <cstdint>
#include <string>

// An elapsed time as the reader sees it: "1小时2分钟3秒" for 3,723,000 ms,
// with months (30 days) and days before the hours; under one second gives an
// empty text. Negative spans count as none.
std::string FormatTimeText(int64_t milliseconds);
// The same for seconds: whole seconds are formatted; infinity or NaN gives "".
std::string FormatTimeText(double seconds);
