/*
 * Offers one found fragment and sends the collect request for it. A show message goes through
 * DOShow, which stores it and displays the panel; OnCollectClick, from the button or from the
 * automatic run, sends its ids. Success hides the panel and announces CollectDebrisDone, while a
 * failure leaves the panel up. mSerial marks which message a delayed call or an answer belongs to,
 * and mInFlight allows one request at a time for that message.
 */
#include "companions/debris/UICollectDebris.h"

#include "engine/core/Log.h"
#include "engine/platform/Preferences.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "framework/DwpoColor.h"
#include "framework/OnClickDelayAction.h"
#include "framework/Prefabs.h"
#include "framework/UINodes.h"
#include "framework/UIPictures.h"
#include "net/commands/NetCommands.h"
#include "reading/ReadEnums.h"
#include "story/Constant.h"

void UICollectDebris::Start()
{
    MsgIds = { ChannelUI::UIShowCollectDebris };
    RegistMsg(MsgIds);
    if (mWired)
        return;
    mWired = true;
    if (mBtnCollect)
        OnClickDelayAction::SetDelayClickListener(mBtnCollect, [this] { OnCollectClick(); }, CLICK_INTERVAL);
}

void UICollectDebris::AnalysisMsg(MsgBase& msg)
{
    switch (msg.MsgId) {
    case ChannelUI::UIShowCollectDebris: {
        auto& collect = msg.As<MsgCollectDebris>();
        if (collect.Show) {
            DOShow(collect);
        } else {
            // Hiding also bumps the serial, so a pending automatic collect or a late success does
            // nothing more.
            ++mSerial;
            Hide();
        }
        break;
    }
    default: LogUnhandled(msg); break;
    }
}

void UICollectDebris::DOShow(MsgCollectDebris& msg)
{
    ++mSerial;
    // An answer to the previous message no longer clears this flag, since its serial differs, so a
    // new message must clear it or the button would stay dead.
    mInFlight = false;
    // Keeps the message alive for the later click. shared_from_this needs the message to be owned
    // by a shared_ptr already.
    mMsg = std::static_pointer_cast<MsgCollectDebris>(msg.shared_from_this());
    Display();
    auto& prefs = engine::Preferences::Instance();
    // A missing entry reads as 1, so the guide shows on the first fragment; writing 0 keeps it
    // from showing again.
    if (prefs.GetInt(Constant::SP_FIRST_DEBRIS, 1) == 1) {
        SendMsg(MsgData<eGuideType>(ChannelUI::UIShowGuide, eGuideType::TYPE_DEBRIS));
        prefs.SetInt(Constant::SP_FIRST_DEBRIS, 0);
    }
    // The serial is captured by value: if message 5 is replaced by 6 within the half second, the
    // call made for 5 does nothing.
    if (mAutoCollect)
        Invoke([this, serial = mSerial] {
            if (serial == mSerial)
                OnCollectClick();
        }, AUTO_COLLECT_SECONDS);
}

void UICollectDebris::OnCollectClick()
{
    if (!mMsg || !ISDisplay() || mInFlight)
        return;
    mInFlight = true;
    ++mSent;
    const int serial = mSerial;
    auto alive = AliveToken();
    NetCommands::CollectDebris(mMsg->ChapterID, mMsg->DebrisID, mMsg->RoleID, mMsg->ConID)
        .OnResult([this, alive, serial] {
            if (!alive.expired() && serial == mSerial)
                mInFlight = false;
        })
        .OnFail([this, alive](const std::string& error) {
            // Logging needs no panel, so it happens even after the panel is destroyed; the toast
            // uses this object and must check first.
            engine::Log::Error("收集碎片失败:" + error);
            if (!alive.expired())
                ShowToast("收集碎片失败:" + error, eToastIconType::TYPE_WRONG, 2);
        })
        .OnSuccess([this, alive, serial](ResponseInfo<EmptyCls>&) {
            if (alive.expired() || serial != mSerial)
                return;
            Hide();
            SendMsg(static_cast<uint16_t>(ChannelLogic::CollectDebrisDone));
        })
        .Send(this);
}

void UICollectDebris::RegisterDefaultPrefab()
{
    // Keeps a template that is already registered under this name instead of replacing it.
    if (Prefabs::Has(PREFAB))
        return;
    Prefabs::Register(PREFAB, [](engine::Node* parent) {
        using namespace UINodes;
        auto* node = MakeStretched("UICollectDebris", parent);
        // Blocks taps on the text under it until the fragment is taken.
        MakeImage(node, nullptr, true)->SetColor({ 0, 0, 0, 0.35f });
        auto* card = MakeNode("Card", node, { 0.5f, 0.5f }, { 0, 60 }, { 760, 420 });
        MakeImage(card, UIPictures::Get("Common/panel_frame"), true);
        auto* title = MakeLabel("TVTitle", card, { 0.5f, 1 }, { 0, -70 }, { 600, 70 }, 48);
        title->SetText("记忆碎片");
        title->SetColor(DwpoColor::GetColor(DwpoColor::C_CB9467));
        auto* panel = node->AddComponent<UICollectDebris>();
        panel->mTVTip = MakeLabel("TVTip", card, { 0.5f, 0.5f }, { 0, 10 }, { 640, 80 }, 32);
        panel->mTVTip->SetText("你发现了一枚记忆碎片");
        panel->mTVTip->SetColor(DwpoColor::GetColor(DwpoColor::C_DDDDDD));
        panel->mBtnCollect = MakeButton("BtnCollect", card, { 0.5f, 0 }, { 0, 80 }, { 300, 96 }, "Common/btn_primary");
        auto* text = MakeLabel("TVCollect", panel->mBtnCollect->GetNode(), { 0.5f, 0.5f }, { 0, 0 }, { 300, 96 }, 36);
        text->SetText("收集");
        text->SetColor(DwpoColor::GetColor(DwpoColor::C_0E0E0E));
        panel->HideNow();
        return node;
    });
}
