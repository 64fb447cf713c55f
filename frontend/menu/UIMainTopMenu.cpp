/*
 * Each public entry point leads into a short chain of messages or server requests. Start wires the
 * buttons once and asks for the age notice, while UpdateUI remembers the menu panel and decides
 * which buttons are visible. A tap on the side story opens a dialog, and its answer reaches
 * StartRead, which either opens the reading screen or, on the locked code, goes to ShareDlc.
 * ShareSuc then confirms the share with the server and returns to the dialog. Callbacks that can
 * outlive the object check an alive token before touching it.
 */
#include "frontend/menu/UIMainTopMenu.h"

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Time.h"
#include "engine/ui/Button.h"
#include "framework/DwpoString.h"
#include "framework/MsgRecords.h"
#include "framework/ResMsgRecords.h"
#include "framework/StoryMsgRecords.h"
#include "net/SYSTEM_DEFINE.h"
#include "net/commands/NetCommands.h"
#include "platform/Bridge.h"
#include "startup/GlobalGameConfig.h"

namespace {
// Text made only of whitespace gives an empty string. The npos test has to come first, because
// substr throws when its start lies past the end.
std::string Trimmed(const std::string& text)
{
    const char* space = " \t\r\n";
    size_t first = text.find_first_not_of(space);
    if (first == std::string::npos)
        return {};
    // For " a b\n", first is 1 and the last kept character is at 3, so the length is 3 - 1 + 1 = 3
    // and the result is "a b"; inner spaces stay.
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}
}

std::string UIMainTopMenu::DlcTitle()
{
    const JLineInfo* line = GlobalGameConfig::Instance().mResData.GetLineMapByID(DlcId());
    if (!line || line->title.empty())
        return "番外剧情";
    return "番外剧情《" + line->title + "》";
}

void UIMainTopMenu::Start()
{
    LogicBridgeBase::Start();
    // The base Start runs on every call, but the listeners are added once. A second set would make
    // one tap run its handler twice.
    if (mWired)
        return;
    mWired = true;
    // The age notice shows once its text is there: a button with nothing to show would do nothing.
    if (mBtnAge) {
        mBtnAge->GetNode()->SetActive(false);
        mBtnAge->onClick.AddListener([this] { OnAgeClick(); });
        LoadAgeNotice();
    }
    if (mBtnDlc)
        mBtnDlc->onClick.AddListener([this] { OnDlcClick(); });
    if (mIVMore)
        mIVMore->onClick.AddListener([this] { OnMoreClick(); });
    engine::Node::MarkSceneDirty();
}

int UIMainTopMenu::DlcId()
{
    // Without a server config the id is 0, which UpdateUI treats as no side story and hides the
    // button.
    const auto& server = GlobalGameConfig::Instance().mConfigData.config;
    return server ? server->dlcid : 0;
}

// Falls back to this object until UpdateUI has supplied a panel, and also when it was given null.
MonoBase* UIMainTopMenu::Sender() { return mMenuMonoBase ? mMenuMonoBase : this; }

// Visibility of these two buttons is worked out only here, so a config that arrives later takes
// effect at the next call.
void UIMainTopMenu::UpdateUI(MonoBase* menu)
{
    mMenuMonoBase = menu;
    if (mBtnDlc)
        mBtnDlc->GetNode()->SetActive(DlcId() > 0);
    if (mIVMore)
        mIVMore->GetNode()->SetActive(SYSTEM_DEFINE::STORE_CHL() == "oppo");
    engine::Node::MarkSceneDirty();
}

void UIMainTopMenu::OnMoreClick()
{
    double now = engine::Time::unscaledTime;
    // The start value of minus infinity makes the first difference infinite, so the first tap
    // passes. After a tap at 10.0, one at 10.6 is dropped and one at 11.0 passes.
    if (!(now - mMoreClickTime >= CLICK_INTERVAL))
        return;
    // Only an accepted tap moves the time, so rapid tapping does not keep pushing the wait
    // forward.
    mMoreClickTime = now;
    Bridge::ExtMethod(static_cast<int>(eBridgeExtType::Shop), "");
}

void UIMainTopMenu::LoadAgeNotice()
{
    auto load = std::make_shared<MsgResSingleFileInfo>();
    load->FileType = eFileType::Text;
    load->ReqInfo = { AGE_NOTICE_FILE, AGE_NOTICE_FILE };
    // The load may finish after this object is gone. The callback holds a raw this, so the token
    // must be tested before any member is used.
    auto alive = AliveToken();
    load->SingleResCallBack = [this, alive](ResKeyObject loaded) {
        if (alive.expired())
            return;
        const std::string* text = loaded.second.Text();
        // A failed read and a file of nothing but whitespace both end up empty, so either one logs
        // the warning and leaves the button hidden.
        std::string notice = text ? Trimmed(*text) : std::string();
        if (notice.empty()) {
            engine::Log::Warning(std::string("适龄提示读取失败：") + AGE_NOTICE_FILE);
            return;
        }
        mAgeNotice = std::move(notice);
        if (mBtnAge)
            mBtnAge->GetNode()->SetActive(true);
        engine::Node::MarkSceneDirty();
    };
    SendMsg(std::static_pointer_cast<MsgBase>(load));
}

void UIMainTopMenu::OnAgeClick()
{
    if (mAgeNotice.empty())
        return;
    auto dialog = std::make_shared<MsgUIDialog>();
    dialog->ShowText = mAgeNotice;
    dialog->ShowFalse = false;
    dialog->LeftText = "我知道了";
    dialog->CanClickDismiss = true;
    SendMsg(std::static_pointer_cast<MsgBase>(dialog));
}

void UIMainTopMenu::OnDlcClick()
{
    if (!GlobalGameConfig::Instance().IsLogin()) {
        ShowToast(DwpoString::NOT_LOGIN_TIP, eToastIconType::TYPE_WRONG, 2);
        return;
    }
    auto alive = AliveToken();
    auto dialog = std::make_shared<MsgUIDialog>();
    dialog->ShowText = DlcTitle() + "\n(内含部分剧透，建议一周目通关后再阅读)";
    dialog->CanClickDismiss = true;
    dialog->LeftText = "重头开始";
    dialog->RightText = "开始阅读";
    // Both dialog answers start reading. The sure side asks for a replay from the beginning, and
    // the cancel side passes 0 and is not a refusal.
    dialog->FunSure = [this, alive] {
        if (!alive.expired())
            StartRead(1);
    };
    dialog->FunCancle = [this, alive] {
        if (!alive.expired())
            StartRead(0);
    };
    SendMsg(std::static_pointer_cast<MsgBase>(dialog));
}

// Only a replay of exactly 1 requests a restart; other values count as no replay.
void UIMainTopMenu::StartRead(int replay)
{
    auto alive = AliveToken();
    NetCommands::StartReadLine(replay == 1, DlcId())
        .OnSuccess([this, alive](ResponseInfo<JStartRead>& answer) {
            if (alive.expired())
                return;
            // The flag is set before the two messages go out, so whoever handles them already
            // finds it. The chapter data is sent ahead of the message that shows the reading
            // screen.
            GlobalGameConfig::Instance().IsDlc = true;
            SendMsg(std::static_pointer_cast<MsgBase>(MsgData<JStartRead>::Create(ChannelLogic::ShowRead, *answer.data)));
            SendMsg(std::make_shared<MsgBaseUI>(ChannelUI::UIShowRead, true));
        })
        .OnFail([this, alive](const std::string& error, int code) {
            if (alive.expired())
                return;
            // A locked side story is an expected answer, so it leads to the share dialog and
            // returns before the error log and toast.
            if (code == CODE_DLC_LOCKED) {
                ShareDlc();
                return;
            }
            engine::Log::Error("开始阅读错误：" + error);
            ShowToast(DwpoString::START_READ_ERROR_TIP + error, eToastIconType::TYPE_WRONG, 2);
        })
        .Send(Sender());
}

void UIMainTopMenu::ShareDlc()
{
    JLineInfo* line = GlobalGameConfig::Instance().mResData.GetLineMapByID(DlcId());
    if (!line || !line->shareinfo.IsNotNull()) {
        ShowToast("获取分享数据失败", eToastIconType::TYPE_WRONG, 2);
        return;
    }
    auto share = std::make_shared<MsgShare>();
    share->ShowText = DlcTitle() + "\n首次阅读需要分享解锁噢~";
    share->ShareInfo = line->shareinfo;
    SendMsg(std::static_pointer_cast<MsgBase>(share));
}

void UIMainTopMenu::ShareSuc(const PShareInfo& info)
{
    // Other screens share for their own rewards; only the side-story unlock is ours.
    if (info.flag != eBridgeFlag::FLAG_SHARE_DLC_UNLOCK)
        return;
    // The share dialog is closed before the server has confirmed anything. If the confirmation
    // fails, the reader sees only the error toast and has to press the side-story button again.
    auto hide = std::make_shared<MsgShare>();
    hide->Show = false;
    SendMsg(std::static_pointer_cast<MsgBase>(hide));

    ReqSureShareInfo sure;
    sure.type = eSureShareType::TYPE_SHARE_UNLOCK_DLC;
    sure.actype = eActionType::TYPE_SHARE;
    sure.lineid = DlcId();
    auto alive = AliveToken();
    NetCommands::SureShare(sure)
        .OnFail([this, alive](const std::string& error) {
            if (!alive.expired())
                ShowToast(DwpoString::FAIL_GET_TIP + error, eToastIconType::TYPE_WRONG, 2);
        })
        .OnSuccess([this, alive](ResponseInfo<EmptyCls>&) {
            if (alive.expired())
                return;
            ShowToast(DwpoString::SHARE_SUC, eToastIconType::TYPE_RIGHT, 2);
            // Reading does not start by itself after the unlock; the reader again chooses between
            // replaying and going on.
            OnDlcClick();
        })
        .Send(Sender());
}
