/*
 * Decides whether an iPhone has a notch by joining the digits of its model name into one number;
 * other devices, and an unset DeviceModel, count as having none.
 */
#include "platform/BridgeIOS.h"

#include <charconv>

#include "engine/core/Log.h"

bool BridgeIOS::ModelHasNotch(const std::string& model)
{
    if (model.rfind("iPhone", 0) != 0)
        return false;
    std::string digits;
    for (char c : model.substr(6))
        if (c != ',')
            digits += c;
    int n = 0;
    auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    if (ec != std::errc() || ptr != digits.data() + digits.size())
        n = 0;
    // "iPhone10,3" gives 103 and passes, "iPhone10,5" gives 105 and fails.
    return n == 103 || (n >= 106 && n != 128);
}

bool BridgeIOS::hasNotch()
{
    std::string model = DeviceModel ? DeviceModel() : std::string();
    bool notch = ModelHasNotch(model);
    if (model.rfind("iPhone", 0) == 0)
        engine::Log::Error((notch ? "是刘海屏" : "不是刘海屏") + model);
    return notch;
}
