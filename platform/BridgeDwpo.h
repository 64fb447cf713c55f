#pragma once
#include <string>

#include "platform/Bridge.h"

class MonoBase;

// The bridge component the client carries, with the helpers the rest of the
// client calls: logout, account deletion, sharing, advertisements, role info.
class BridgeDwpo : public Bridge {
public:
    int GetLoginType() override { return static_cast<int>(eLoginType::TYPE_HOBEV); }

    static void Logout();
    static void DeleteAccount();
    static void Share(const std::string& shareJson, int flag);
    // Starts a rewarded advertisement for `requester`; the status reaches the
    // listeners with `flag`.
    static void ShowAD(MonoBase* requester, const std::string& placementId, int flag, const std::string& chapterId);
    static void UploadRoleInfo();

    void ShowDelAccount(const std::string& errorMsg) override;
    void ShowADStatus(const PADInfo& info) override;

protected:
    void ClearStoredLogin() override;
};
