#pragma once

#include <string>
#include <sys/types.h>

namespace testkit {

// A display for tests that open a real window. With DISPLAY set it uses that
// one; otherwise it starts a private Xvfb and lets Xvfb pick a free display
// number itself (-displayfd), so tests running side by side never share or
// kill each other's server. The server stops with the object.
class VirtualDisplay {
public:
    VirtualDisplay();
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    bool Ok() const { return mOk; }
    const std::string& Why() const { return mWhy; }
    const std::string& Name() const { return mName; }

private:
    pid_t mPid = -1;
    bool mOk = false;
    std::string mWhy;
    std::string mName;
};

}
