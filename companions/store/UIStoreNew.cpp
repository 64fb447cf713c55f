/*
 * Shows the save slots in a virtual list and leads the reader through saving, loading or adding
 * one. A show message sets the mode, keeps the place to save and has the logic fetch the slots;
 * the list then pulls its rows from the logic through the callbacks wired in Start. Taps come back
 * from the rows, pass through a dialog or the name input where needed, and end in a call on
 * mLogic. Those answers come later, so their callbacks check the alive token before they use the
 * panel.
 */
#include "companions/store/UIStoreNew.h"

#include "companions/name/UIInputName.h"
#include "companions/store/LogicStoreNew.h"
#include "engine/core/Log.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/RichText.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/VirtualList.h"
#include "framework/DwpoColor.h"
#include "framework/DwpoString.h"
#include "framework/Prefabs.h"
#include "framework/StoryMsgRecords.h"
#include "framework/UINodes.h"
#include "framework/UITitleBase.h"
#include "story/QznUtils.h"

using engine::Log;

namespace {
constexpr const char* kTimeColor = "#666666";
constexpr int kTimeSize = 24;
}

// For example "<b>" becomes "<<b></b>b>": the empty pair splits the "<" from the letters that made
// it a tag.
std::string UIStoreNew::EscapeMarkup(std::string_view text)
{
    // A "<" followed by an empty bold pair is shown as "<", and what follows
    // it can no longer be read as a tag.
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        out += c;
        if (c == '<')
            out += "<b></b>";
    }
    return out;
}

// The title and the time are escaped but the size and colour tags around the time are not, so
// those still take effect.
std::string UIStoreNew::ReadStoreTip(const JStoreinfo& slot)
{
    return EscapeMarkup(slot.title) + "\n" + "<size=" + std::to_string(kTimeSize) + "><color=" + kTimeColor + ">"
        + EscapeMarkup(slot.fatime) + "</color></size>" + "\n" + DwpoString::READ_STORE;
}

void UIStoreNew::Start()
{
    MsgIds = { ChannelUI::UIShowStore };
    RegistMsg(MsgIds);
    // A second Start registers the message again but must not wire the list twice. Without a list
    // mWired stays false, so a later Start can still do it.
    if (mWired || !mList)
        return;
    mWired = true;
    mList->itemCount = [this] { return mLogic ? mLogic->GetLogCount() : 0; };
    mList->itemSize = [](int) { return engine::Vec2 { ITEM_WIDTH, ITEM_HEIGHT }; };
    mList->createItem = [this](engine::Node* parent) {
        auto* item = StoreItemHelper::Create(parent, { ITEM_WIDTH, ITEM_HEIGHT });
        item->mListener = this;
        item->mSender = this;
        // Kept so that Hide and ReleaseOffscreen can reach pooled rows as well as those in view.
        mItems.push_back(item);
        return item->GetNode();
    };
    mList->fillItem = [this](engine::Node* node, int index) {
        auto* item = node->GetComponent<StoreItemHelper>();
        const JStoreinfo* slot = mLogic ? mLogic->GetStoreInfo(index) : nullptr;
        if (item && slot)
            item->SetStoreInfo(index, *slot, mLogic->mCurrType);
    };
}

void UIStoreNew::AnalysisMsg(MsgBase& msg)
{
    switch (msg.MsgId) {
    case ChannelUI::UIShowStore: {
        // Another message type under this id carries no place or mode, so it can hide the panel
        // but not open it.
        if (auto* store = dynamic_cast<MsgUIStore*>(&msg)) {
            DoShowStore(*store);
        } else if (!msg.ISShow()) {
            Hide();
        }
        break;
    }
    default: LogUnhandled(msg); break;
    }
}

void UIStoreNew::DoShowStore(MsgUIStore& msg)
{
    if (!msg.Show) {
        Hide();
        return;
    }
    const auto type = msg.Type == static_cast<int>(eStoreType::TYPE_SAVE_STORE) ? eStoreType::TYPE_SAVE_STORE
                                                                                 : eStoreType::TYPE_READ_STORE;
    // Clearing the request in load mode is what makes OnSaveStore and ShowInputName return early
    // there.
    if (type == eStoreType::TYPE_SAVE_STORE)
        mReqStoreinfo = msg.Storeinfo;
    else
        mReqStoreinfo.reset();
    mConInfo = msg.ConInfo;
    mSavePosition = -1;
    if (mTitle)
        mTitle->setBaseTitleUI([this] { Hide(); },
            type == eStoreType::TYPE_SAVE_STORE ? eBaseTitleUIType::TITLE_TYPE_SAVE_STORE : eBaseTitleUIType::TITLE_TYPE_READ_STORE);
    Display();
    if (mLogic) {
        // The mode has to be set before the list is requested and refreshed, because fillItem
        // passes it on to the rows.
        mLogic->mCurrType = type;
        mLogic->DOGetStoreList(true);
    }
    RefreshList();
    // Opening a panel that is already shown would otherwise leave two release loops running.
    if (mRelease)
        StopCoroutine(mRelease);
    mRelease = StartCoroutine(ReleaseOffscreen());
}

void UIStoreNew::Hide()
{
    UIBase::Hide();
    if (mRelease)
        StopCoroutine(mRelease);
    mRelease = 0;
    mScrollTween.Kill();
    // The logic forgets its slots before the refresh, so the list is rebuilt from the emptied
    // data.
    if (mLogic)
        mLogic->Hide();
    RefreshList();
    for (auto* item : mItems)
        item->ReleasePreview();
}

void UIStoreNew::RefreshList()
{
    if (mList)
        mList->Refresh();
    engine::Node::MarkSceneDirty();
}

StoreItemHelper* UIStoreNew::ItemAt(int index) const
{
    engine::Node* node = mList ? mList->ItemAt(index) : nullptr;
    return node ? node->GetComponent<StoreItemHelper>() : nullptr;
}

engine::Task UIStoreNew::ReleaseOffscreen()
{
    // Each preview may hold a whole background picture.
    while (true) {
        co_await engine::WaitRealtime(RELEASE_SECONDS);
        // With no list the range is 0 to -1, which no position fits, so the previews are released.
        // With rows 2 to 6 in view, positions 1 and 7 let go; an inactive pooled row does so too,
        // since its old position may still lie in the range.
        auto [first, last] = mList ? mList->VisibleRange() : std::pair { 0, -1 };
        for (auto* item : mItems)
            if (item->Position() < first || item->Position() > last || !item->GetNode()->ActiveSelf())
                item->ReleasePreview();
    }
}

void UIStoreNew::ScrollToEndNextFrame()
{
    DelayOneFrame([this] {
        if (!mScroll)
            return;
        mScrollTween.Kill();
        // The end of the list is at 0, and the target lies a hair beyond it so that the glide
        // reaches the very end.
        mScrollTween = engine::Tweens::To([this] { return mScroll->VerticalNormalizedPosition(); },
            [this](float y) { mScroll->SetVerticalNormalizedPosition(y); }, -0.001f, SCROLL_END_SECONDS)
                           .SetLink(this);
    });
}

// ---- the items' taps ----

void UIStoreNew::OnAddStorePosition(int index)
{
    if (mLogic)
        mLogic->AddStorePosition(index);
}

void UIStoreNew::OnReadStore(const JStoreinfo& slot)
{
    MsgUIDialog dialog;
    dialog.ShowText = ReadStoreTip(slot);
    dialog.CanClickDismiss = true;
    // The slot is captured by value because the row behind the reference may show another one when
    // the reader answers.
    dialog.FunSure = [this, alive = AliveToken(), slot] {
        if (!alive.expired() && mLogic)
            mLogic->DOReadStore(slot);
    };
    SendMsg(dialog);
}

void UIStoreNew::OnSaveStore(int position, const JStoreinfo& slot, bool isCover)
{
    if (!mReqStoreinfo)
        return;
    // The row supplies the slot's id and number; the title follows from the name input, and the
    // other fields stay as the opening message gave them.
    mReqStoreinfo->storeid = slot.storeid;
    mReqStoreinfo->index = slot.index;
    mSavePosition = position;
    if (!isCover) {
        ShowInputName();
        return;
    }
    MsgUIDialog dialog;
    dialog.ShowText = DwpoString::SAVE_STORE_COVER_TIP;
    dialog.FunSure = [this, alive = AliveToken()] {
        if (!alive.expired())
            ShowInputName();
    };
    SendMsg(dialog);
}

void UIStoreNew::ShowInputName()
{
    // Checked again, since the panel may have been reopened in load mode while the confirmation
    // was open.
    if (!mReqStoreinfo)
        return;
    Log::Info("显示名字弹窗");
    MsgUIInputName input;
    input.Type = static_cast<int>(eInputType::TYPE_SETSTORENAME);
    input.Text = engine::RichText::StripTags(QznUtils::ConverNormalText(mReqStoreinfo->cont));
    input.ActionSure = [this, alive = AliveToken()](std::string name) {
        if (alive.expired() || !mReqStoreinfo || !mLogic)
            return;
        mReqStoreinfo->title = std::move(name);
        mLogic->DOSaveStore(*mReqStoreinfo, mSavePosition);
    };
    SendMsg(input);
}

// ---- the template ----

void UIStoreNew::RegisterDefaultPrefab()
{
    if (Prefabs::Has(PREFAB))
        return;
    Prefabs::Register(PREFAB, [](engine::Node* parent) {
        auto* node = engine::Node::Create("UIStoreNew", parent);
        node->Rect().Stretch();
        auto* back = UINodes::MakeImage(UINodes::MakeStretched("Background", node), nullptr, true);
        back->SetColor(DwpoColor::GetColor("#14161C"));
        auto* title = UITitleBase::Create(node, eBaseTitleUIType::TITLE_TYPE_READ_STORE);

        // The list runs down the middle, as wide as its items, under the title bar.
        auto* view = UINodes::MakeStretched("ListView", node);
        // Both x anchors sit at the middle, so the width comes from the offsets alone: -780 to 780
        // gives 1560. The y anchors stretch with the parent.
        view->Rect().anchorMin = { 0.5f, 0 };
        view->Rect().anchorMax = { 0.5f, 1 };
        view->Rect().SetOffsets({ -ITEM_WIDTH / 2, 24 }, { ITEM_WIDTH / 2, -(UITitleBase::HEIGHT + 24) });
        UINodes::MakeImage(view, nullptr, true)->SetColor(engine::Color::Clear());
        view->AddComponent<engine::RectMask2D>();
        auto* scroll = view->AddComponent<engine::ScrollRect>();
        scroll->content = engine::Node::Create("Content", view);
        auto* list = view->AddComponent<engine::VirtualList>();
        list->spacing = ITEM_SPACING;
        list->padding.top = 10;
        list->padding.bottom = 10;

        auto* panel = node->AddComponent<UIStoreNew>();
        panel->mTitle = title;
        panel->mScroll = scroll;
        panel->mList = list;
        // The panel starts hidden, with mLogic still null; the uses of mLogic in this class test
        // for that.
        panel->HideNow();
        return node;
    });
}
