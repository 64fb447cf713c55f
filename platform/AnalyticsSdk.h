#pragma once
#include <map>
#include <string>

// The analytics service as the client drives it. A phone build plugs its
// analytics SDK in here; the desktop build plugs in AnalyticsFileSink. Calls
// come from the main thread (DwpoUmengAna brings them there).
class AnalyticsSdk {
public:
    virtual ~AnalyticsSdk() = default;
    virtual void Init(const std::string& clientId, const std::string& channel, const std::string& version) = 0;
    virtual void TrackEvent(const std::string& eventName, const std::map<std::string, std::string>& values) = 0;
    virtual void SetUser(const std::string& uid, const std::string& name) = 0;
    virtual void ClearUser() = 0;
};
