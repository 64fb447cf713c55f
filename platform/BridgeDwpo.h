#pragma once
#include <cstdint>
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
    // The failure code of a start refused because another advertisement runs.
    static constexpr int CODE_BUSY = -3;

    // Starts a rewarded advertisement for `requester` (its loading indicator
    // shows at once): every listener hears STATUS_PLAY_START with `flag`
    // now, and later STATUS_WARD or STATUS_PLAY_FAIL. One at a time: a start
    // while another runs is refused with the failure toast, and nobody hears
    // of it (the running one keeps its flag).
    static void ShowAD(MonoBase* requester, const std::string& placementId, int flag, const std::string& chapterId);
    // Whether an advertisement started here is still waiting for its result.
    static bool ADRunning() { return sADRequest != 0; }
    static void UploadRoleInfo();

    void ShowDelAccount(const std::string& errorMsg) override;
    void ShowADStatus(const PADInfo& info) override;

    void OnDestroy() override;

protected:
    void ClearStoredLogin() override;

private:
    static void SendStatus(int flag, int code, const std::string& errorMsg, eADStatus status);
    static void Finish(uint64_t request);
    // The advertisement that runs (0: none), and the count of all started.
    static inline uint64_t sADRequest = 0;
    static inline uint64_t sADCount = 0;
};
