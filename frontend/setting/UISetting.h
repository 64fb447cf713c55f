#pragma once
#include "framework/UIBase.h"
#include "framework/StoryMsgRecords.h"

namespace engine {
class Button;
class Label;
class Node;
class Slider;
class Toggle;
}

// The settings panel: the three volumes, the account (copy the user id, log
// out, delete the account after two confirmations), saving and loading,
// the credits, the community group, back to the main menu, and the version.
// Which buttons show depends on where it was opened: the main menu (0),
// reading (1) or the system menu's volume button (2, volumes only).
class UISetting : public UIBase {
public:
    static constexpr const char* PREFAB = "Prefabs/UISetting";
    static constexpr float HEIGHT_ALL = 525;
    static constexpr float HEIGHT_HIDE_BTN = 425;
    static constexpr double STORE_HIDE_DELAY = 1.0;
    static constexpr double SECOND_CONFIRM_DELAY = 0.3;
    static constexpr double HOME_HIDE_DELAY = 0.5;

    enum : int { INTO_MENU = 0, INTO_READ = 1, INTO_VOLUME = 2 };

    engine::Button* mBtnClose = nullptr;
    engine::Button* mBtnSaveStore = nullptr;
    engine::Button* mBtnReadStore = nullptr;
    engine::Button* mBtnMaker = nullptr;
    engine::Button* mBtnQQGroup = nullptr;
    engine::Button* mBtnLogout = nullptr;
    engine::Button* mBtnHome = nullptr;
    engine::Button* mBtnDelete = nullptr;
    engine::Button* mBtnRoleVoice = nullptr; // copies the user id
    engine::Button* mBtnMusic = nullptr;
    engine::Slider* mSLMusic = nullptr;
    engine::Slider* mSLVoice = nullptr;
    engine::Slider* mSLSound = nullptr;
    engine::Node* mParent = nullptr;    // the panel's frame
    engine::Node* mStoreGroup = nullptr; // holds the save and load buttons
    engine::Node* mButtonRow = nullptr;  // the other buttons
    engine::Label* mTVVersion = nullptr;

    // The reading page, opened over the frame by mBtnReading: text speed,
    // automatic-reading delay, master volume, skipping lines never read,
    // instant text, the time of timed choices, and the reader's keys.
    engine::Button* mBtnReading = nullptr;
    engine::Node* mPanelReading = nullptr;
    engine::Button* mBtnReadingClose = nullptr;
    engine::Slider* mSLTextSpeed = nullptr;  // characters a second
    engine::Slider* mSLAutoDelay = nullptr;  // seconds per started ten characters
    engine::Slider* mSLMaster = nullptr;     // 0..1
    engine::Toggle* mTGSkipUnread = nullptr;
    engine::Toggle* mTGInstantText = nullptr;
    engine::Button* mBtnChoiceTime = nullptr; // goes round the story's time, more time, none
    engine::Label* mTVTextSpeed = nullptr;
    engine::Label* mTVAutoDelay = nullptr;
    engine::Label* mTVChoiceTime = nullptr;
    engine::Label* mTVKeys = nullptr;

    // The reader's keys, as the page lists them.
    static const char* KeyList();
    // The text of the timed-choice button for a setting.
    static const char* ChoiceTimeText(int choiceTime);

    int mIntoType = INTO_MENU;
    JReqStoreInfo mStoreInfo;
    JConInfo mConInfo;

    void Awake() override;
    void Start() override;
    void AnalysisMsg(MsgBase& msg) override;

    void OnCopyUserIdClick();
    void OnMakerClick();
    void OnReadStoreClick();
    void OnSaveStoreClick();
    void OnLogoutClick();
    void OnDeleteClick();
    void OnHomeClick();
    void OnQQGroupClick();
    void OnVolumeChanged(int type, float value);
    void ShowReadingPage(bool show);
    void OnTextSpeedChanged(float charsPerSecond);
    void OnAutoDelayChanged(float seconds);
    void OnMasterVolumeChanged(float value);
    void OnSkipUnreadChanged(bool on);
    void OnInstantTextChanged(bool on);
    void OnChoiceTimeClick();

    // The version line: "V" + app version + "-" + version code + "-" +
    // resource-package version + "-" + data-package version.
    static std::string VersionText();
    // Settings and the system menu go back to the main menu the same way;
    // the panel hides a moment later unless it was opened again meanwhile
    // (its `showSerial` moved on), so a panel opened from the menu during
    // that moment stays open.
    static void BackToMenu(UIBase* panel, const int* showSerial);

    static void RegisterDefaultPrefab();

private:
    void DoShow(const MsgSetting& msg);
    void ConfirmDelete(int which);
    void DeleteAccount();
    void LoadVolumes();
    void LoadReadingSettings();
    bool mWired = false;
    // Bumped at every opening, so a delayed step of an older opening does nothing.
    int mShowSerial = 0;
};
