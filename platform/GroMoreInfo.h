#pragma once
#include <functional>
#include <string>

// One rewarded-advertisement request: the placement and what to do when the
// reward is earned or the advertisement fails. Each callback runs at most
// once per request, whichever comes first.
struct GroMoreInfo {
    std::string codeId;
    std::function<void()> sucCallback;
    std::function<void(int code, const std::string& message)> failCallback;
};
