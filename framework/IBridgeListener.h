#pragma once
#include <functional>

struct PShareInfo;
struct PUserInfo;
struct PADInfo;

// What the platform bridge calls back on its listeners: share, login and
// advertisement results.
class IBridgeListener {
public:
    virtual ~IBridgeListener() = default;
    virtual void ShareSuc(const PShareInfo& info) = 0;
    virtual void LoginSuc(const PUserInfo& info) = 0;
    virtual void ShowADStatus(const PADInfo& info) = 0;

    // Set by the platform bridge: a listener that is destroyed before the
    // client ends calls it so the bridge stops calling it.
    static inline std::function<void(IBridgeListener*)> ListenerGone;
};
