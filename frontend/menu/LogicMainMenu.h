#pragma once
#include <functional>
#include <string>

#include "framework/LogicBridgeBase.h"

struct JNovelInfo;
struct JStartRead;
class UIMainPanel;

// The main menu's logic: the login sequence (platform or account login, then
// the server's login answer), the novel information that decides which
// reading buttons the menu offers, and the hand-over to the reading
// controller once the server says where reading starts.
class LogicMainMenu : public LogicBridgeBase {
public:
    // The channel whose stored login survives a restart.
    static constexpr const char* CHANNEL_OFFICIAL = "offical";

    // The server's answer to a request whose login token it no longer takes.
    static constexpr int CODE_LOGIN_EXPIRED = 1005;

    UIMainPanel* mUI = nullptr;

    // Whether the stored login survives leaving the menu and the next start:
    // on the official channel, and wherever the configuration keeps it.
    static bool StoredLoginKept();

    // The analytics door (DwpoUmengAna), set by the client's scene: the
    // login's user and the store-page buttons' events.
    static inline std::function<void(const std::string& uid, const std::string& name)> AnalyticsSetUser;
    static inline std::function<void(const std::string& eventName)> AnalyticsTrack;

    void Start() override;
    void AnalysisMsg(MsgBase& msg) override;
    void OnDestroy() override;

    void LoginSuc(const PUserInfo& info) override;

    void Login();
    void DOLogin(MsgBase& msg);
    void DOGetNovelInfo();
    // The stored login was refused: forget it and ask the reader to log in.
    void LoginAgain(const std::string& why);
    void DOShowNovelInfo(const JNovelInfo& info);
    void DoStartRead(MsgBase& msg);

    // A start at the very beginning of the story (the server names neither a
    // save nor a position) restarts the reader's clock: the endings report
    // the time of this run, so a replay from the start counts afresh.
    static bool IsFreshStart(const JStartRead& read);
    static void RecordStartTime();
};
