/*
 * Shows the diary panel with its two tabs, the diary of sections and the log of read lines, and
 * offers the way on to further reading. LogicDialy owns the data: switching a tab on asks it to
 * load, and it calls back to show a chapter, refresh the log or offer to continue. When a section
 * has been written out, a stored list of passed sections decides between the plain button and the
 * one that plays an advertisement first. A serial number, raised whenever a chapter is shown or
 * the panel hides, makes callbacks from earlier writing harmless.
 */
#include "companions/dialy/UIDialy.h"

#include <cstdio>
#include <sstream>
#include <vector>

#include "companions/dialy/ItemDialyHelper.h"
#include "companions/dialy/ItemLogHelper.h"
#include "companions/dialy/LogicDialy.h"
#include "engine/core/Log.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Scrollbar.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/VirtualList.h"
#include "framework/OnClickDelayAction.h"
#include "framework/UITitleBase.h"
#include "platform/BridgeDwpo.h"
#include "platform/BridgeRecords.h"
#include "startup/AppSettings.h"
#include "story/GamePrefs.h"

using engine::Log;
using engine::Node;

namespace {

// Splits at commas: "12,15" gives two entries and an empty text none. IsNeedShowAd depends on the
// number of entries, not just their values.
std::vector<std::string> SplitList(const std::string& text)
{
    std::vector<std::string> out;
    if (text.empty())
        return out;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ','))
        out.push_back(item);
    return out;
}

// Compares whole entries, so 1 is not found in a list that holds only 12, as a plain text search
// would do.
bool Contains(const std::vector<std::string>& list, const std::string& value)
{
    for (const auto& item : list)
        if (item == value)
            return true;
    return false;
}

// Replaces the first {0} only; a pattern without one comes back unchanged.
std::string Format(const char* pattern, int value)
{
    std::string text = pattern;
    auto at = text.find("{0}");
    if (at != std::string::npos)
        text.replace(at, 3, std::to_string(value));
    return text;
}

// The children still standing (not waiting to be destroyed at the frame's end).
std::vector<Node*> LiveChildren(Node* node)
{
    // A separate list, so callers can destroy the nodes while walking it.
    std::vector<Node*> out;
    for (auto& child : node->Children())
        if (!child->IsPendingDestroy())
            out.push_back(child.get());
    return out;
}

// Accepts null, so callers can pass parts the panel may not have.
void SetAlpha(engine::Graphic* graphic, float alpha)
{
    if (!graphic)
        return;
    auto c = graphic->GetColor();
    c.a = alpha;
    graphic->SetColor(c);
}

} // namespace

// ---- the advertisement gate ----

bool UIDialy::IsNeedShowAd(int chapterid)
{
    // Asking also records: a new section that needs no advertisement is saved at once. Starting
    // from an empty list, section 5 is free and saved; with one entry, section 6 needs an
    // advertisement; once that is saved the list has two entries, so section 7 is free again.
    const std::vector<std::string> passed = SplitList(GamePrefs::GetChapterList());
    if (passed.empty()) {
        Log::Info("第一个节点无需看广告");
        SaveChapterId(chapterid);
        return false;
    }
    if (Contains(passed, std::to_string(chapterid))) {
        Log::Info("当前章节已经看过广告，返回");
        return false;
    }
    if (passed.size() % 2 == 1) {
        // The last section is let through even when the count is odd, and it is saved like the
        // free ones.
        if (chapterid == LAST_SECTION_ID) {
            Log::Info("最后一个小节了，返回无需看广告");
            SaveChapterId(chapterid);
            return false;
        }
        // Not saved here: ShowADStatus does that after the reward, so asking again before then
        // gives the same answer.
        Log::Info(Format("节点id:{0}需要看广告", chapterid));
        return true;
    }
    Log::Info("当前小节为单数，返回无需看广告");
    SaveChapterId(chapterid);
    return false;
}

// Adds an id at most once. A duplicate would change the number of entries and so shift which later
// sections need an advertisement.
void UIDialy::SaveChapterId(int chapterid)
{
    std::string text = GamePrefs::GetChapterList();
    const std::string id = std::to_string(chapterid);
    if (text.empty()) {
        text = id;
        Log::Info(Format("初始化缓存第一个章节id:{0}", chapterid));
    } else if (Contains(SplitList(text), id)) {
        Log::Info("该章节已看过广告，不插入章节id");
    } else {
        text += "," + id;
        Log::Info(Format("该章节看完广告了，保存章节id:{0}", chapterid));
    }
    Log::Info("保存已读章节id数据:" + text);
    GamePrefs::SetChapterList(text);
}

// ---- lifecycle and messages ----

void UIDialy::Start()
{
    UIBridgeBase::Start();
    MsgIds = { ChannelUI::UIDialyState };
    RegistMsg(MsgIds);
    if (mTGDialy)
        mTGDialy->onValueChanged.AddListener([this](bool on) { OnTabDialy(on); });
    if (mTGLog)
        mTGLog->onValueChanged.AddListener([this](bool on) { OnTabLog(on); });
    if (mBtnDialyLeft)
        mBtnDialyLeft->onClick.AddListener([this] {
            if (mLogic)
                mLogic->ChangeDialyIndex(false);
        });
    if (mBtnDialyRight)
        mBtnDialyRight->onClick.AddListener([this] {
            if (mLogic)
                mLogic->ChangeDialyIndex(true);
        });
    if (mPanelContinue)
        OnClickDelayAction::SetDelayClickListener(mPanelContinue, [this] { OnContinueClick(); });
    if (mPanelVideoContinue)
        OnClickDelayAction::SetDelayClickListener(mPanelVideoContinue, [this] { OnVideoContinueClick(); });
    if (mLogList) {
        // The list pulls counts, sizes and lines from the logic whenever it needs them and no copy
        // is kept here, so a changed log shows up through UpdateLogView.
        mLogList->itemCount = [this] { return mLogic ? mLogic->GetLogCount() : 0; };
        mLogList->itemSize = [this](int i) { return LogItemSize(i); };
        mLogList->createItem = [](Node* parent) { return ItemLogHelper::Create(parent)->GetNode(); };
        mLogList->fillItem = [this](Node* item, int i) {
            auto* helper = item->GetComponent<ItemLogHelper>();
            const JConInfo* con = mLogic ? mLogic->GetLogInfo(i) : nullptr;
            // The log can be emptied while items still exist; such an item is left as it was.
            if (!helper || !con)
                return;
            helper->SetLogInfo(*con, [this](const JConInfo& c) { SendMsg(MsgData<std::string>(ChannelUI::UIShowPropPhoto, c.Cont())); },
                [this] { return mLogic ? mLogic->GetLeadRoleName() : std::string(); });
        };
        mLogList->onDragEndAtEdge.AddListener([this](engine::eListEdge edge) {
            if (edge == engine::eListEdge::Top)
                OnLogDragEndAtTop();
        });
    }
    // Both ways on start hidden until DOShowContinue picks one.
    ResetContinue();
}

void UIDialy::AnalysisMsg(MsgBase& msg)
{
    switch (msg.MsgId) {
    case ChannelUI::UIDialyState:
        if (msg.As<MsgData<bool>>().data) {
            Display();
            // The title's back action runs the same Hide as the message with false, so both ways
            // of closing clear the same state.
            if (mTitleBase)
                mTitleBase->setBaseTitleUI([this] { Hide(); }, eBaseTitleUIType::TITLE_TYPE_DIALY);
        } else {
            Hide();
        }
        break;
    default: LogUnhandled(msg); break;
    }
}

void UIDialy::Hide()
{
    UIBase::Hide();
    ResetContinue();
    // Makes pending written callbacks and delayed continues of this showing stale before its items
    // are destroyed.
    ++mWriteSerial;
    mCurrDailyInfo.reset();
    if (mLogic)
        mLogic->Hide();
    // Must follow the logic's Hide, which empties the log: the list then refreshes to zero lines.
    UpdateLogView();
    if (mContentDialy)
        for (auto& child : LiveChildren(mContentDialy))
            Node::Destroy(child);
}

// ---- tabs ----

void UIDialy::SelectTab(bool dialy)
{
    // The toggles are set silently and both handlers are then called by hand. The chosen tab
    // therefore loads even if its toggle was already on.
    engine::Toggle* on = dialy ? mTGDialy : mTGLog;
    if (on)
        on->SetIsOnWithoutNotify(true);
    if (engine::Toggle* off = dialy ? mTGLog : mTGDialy)
        off->SetIsOnWithoutNotify(false);
    OnTabDialy(dialy);
    OnTabLog(!dialy);
}

void UIDialy::OnTabDialy(bool on)
{
    if (mPanelDialy)
        mPanelDialy->SetActive(on);
    // Only switching on asks for data. ChangeTab ignores the call when the diary is already there
    // or requested, so repeated switching costs nothing.
    if (on && mLogic)
        mLogic->ChangeTab(LogicDialy::TAB_DIALY);
    Node::MarkSceneDirty();
}

void UIDialy::OnTabLog(bool on)
{
    if (mPanelLog)
        mPanelLog->SetActive(on);
    if (on && mLogic)
        mLogic->ChangeTab(LogicDialy::TAB_LOG);
    Node::MarkSceneDirty();
}

// ---- the diary tab ----

void UIDialy::ShowEmptyDialy(bool empty)
{
    if (mTVEmptyDialyTip)
        mTVEmptyDialyTip->GetNode()->SetActive(empty);
    Node::MarkSceneDirty();
}

void UIDialy::ShowDialyInfo(const JParentDialyInfo& chapter)
{
    if (!mContentDialy)
        return;
    // A section still being written when another chapter is shown: the way
    // on is offered now, since its writing will never end.
    const int serial = ++mWriteSerial;
    // The serial was raised before this loop, so an automatic continue started in here carries the
    // new number and stays valid. The checks on the two buttons keep one that is already offered
    // from being replaced.
    for (auto& child : LiveChildren(mContentDialy)) {
        auto* item = child->GetComponent<ItemDialyHelper>();
        if (item && item->IsWriting() && mLogic && mLogic->mMsg && mLogic->mMsg->TypeWrite && !IsContinueShown() && !IsVideoContinueShown())
            DOShowContinue(std::nullopt);
        Node::Destroy(child);
    }
    float y = 0;
    const size_t count = chapter.sublist.size();
    for (size_t i = 0; i < count; ++i) {
        // A copy, so that marking it for writing leaves the chapter's own record alone.
        JDialyInfo info = chapter.sublist[i];
        auto* item = ItemDialyHelper::Create(mContentDialy);
        // Only the chapter's last section is written out. With three sections that is i = 2, and
        // the first two appear complete.
        const bool write = chapter.TypeWrite && i + 1 == count;
        if (write) {
            info.TypeWrite = true;
            if (mAutoContinue)
                std::printf("【日记】%s %s\n", info.title.c_str(), info.intro.c_str()), std::fflush(stdout);
            AnimateDialyBarToBottom(0.5, 0.5);
            // Ignored if another chapter has been shown or the panel hidden since, as the serial
            // no longer matches.
            item->SetDialyInfo(chapter, info, [this, info, serial] {
                if (serial == mWriteSerial)
                    OnDialyWritten(info);
            },
                [this] {
                    // Keeps the view at the bottom, but leaves the bar alone while the tween is
                    // moving it, so the two don't pull against each other.
                    if (mVerBarDialy && !mBarTween.IsActive())
                        mVerBarDialy->SetValue(0);
                });
        } else {
            item->SetDialyInfo(chapter, info, nullptr, nullptr);
        }
        // Items are stacked downwards with a gap of 24. Heights of 300 and 200 give positions 0
        // and -324 and a content height of 548, which includes a gap after the last item.
        item->GetNode()->Rect().anchoredPosition = { 0, -y };
        y += item->Height() + 24;
    }
    mContentDialy->Rect().sizeDelta.y = y;
    // At a section's end with no section to write, reading still goes on.
    if (chapter.TypeWrite && count == 0)
        DOShowContinue(std::nullopt);
    Node::MarkSceneDirty();
}

// Passing the section sends it through the advertisement gate; callers that pass nothing get the
// plain button.
void UIDialy::OnDialyWritten(const JDialyInfo& info) { DOShowContinue(info); }

void UIDialy::SetDialyChanger(int index, int count, int total)
{
    // Index 0 is the newest chapter, so nothing newer lies to the right. With three chapters,
    // index 0 shows only the left button, 1 shows both and 2 only the right one.
    if (mBtnDialyRight)
        mBtnDialyRight->GetNode()->SetActive(index != 0);
    if (mBtnDialyLeft)
        mBtnDialyLeft->GetNode()->SetActive(index < count - 1);
    std::string number = "?";
    // The number shown is the chapter record's own index, not its place in the list. Without a
    // matching record the question mark stays.
    if (index >= 0 && index < count && mLogic && mLogic->mDialyList)
        number = std::to_string((*mLogic->mDialyList)[static_cast<size_t>(index)].index);
    if (mTVDialyChapter)
        mTVDialyChapter->SetText("章节 " + number + "/" + std::to_string(total));
    Node::MarkSceneDirty();
}

void UIDialy::AnimateDialyBarToBottom(double delay, double seconds)
{
    if (!mVerBarDialy)
        return;
    // One tween at a time may drive the bar; an older one would keep writing its own values.
    mBarTween.Kill();
    auto* bar = mVerBarDialy;
    mBarTween = engine::Tweens::To([bar] { return bar->Value(); }, [bar](float v) { bar->SetValue(v); }, 0.0f, seconds)
                    .SetDelay(delay)
                    .SetLink(this);
}

void UIDialy::DOShowContinue(const std::optional<JDialyInfo>& info)
{
    // Without a section the gate is not asked, so nothing is recorded either.
    const bool needAd = info && IsNeedShowAd(info->chapterid);
    engine::Button* button = needAd ? mPanelVideoContinue : mPanelContinue;
    engine::Image* arrow = needAd ? mIVVideoNext : mIVNext;
    // Kept for the click, which needs the section's id, and for the reward, which saves it.
    if (needAd)
        mCurrDailyInfo = info;
    ShowButton(button, arrow);
    if (mAutoContinue) {
        // No one to watch an advertisement: reading goes on as it would
        // after one, without recording the section as passed.
        const int serial = mWriteSerial;
        // Dropped if the panel hides or another chapter is shown within that frame. The video
        // button is stopped here because OnContinueClick stops only the plain one.
        DelayOneFrame([this, serial] {
            if (serial != mWriteSerial || !ISDisplay())
                return;
            StopButton(mPanelVideoContinue, mIVVideoNext);
            OnContinueClick();
        });
    }
}

void UIDialy::ShowButton(engine::Button* button, engine::Image* arrow)
{
    if (!button)
        return;
    button->GetNode()->SetActive(true);
    // Both buttons share these two tweens, so whatever the other one was running ends first.
    mButtonFade.Kill();
    mArrowPulse.Kill();
    auto* graphic = button->targetGraphic;
    // The button starts transparent and fades to opaque white in half a second; as the fade
    // starts, the view is moved to the bottom.
    SetAlpha(graphic, 0);
    if (graphic)
        mButtonFade = engine::Tweens::To([graphic] { return graphic->GetColor(); }, [graphic](engine::Color c) { graphic->SetColor(c); },
            engine::Color { 1, 1, 1, 1 }, 0.5)
                          .SetLink(this)
                          .OnStart([this] { AnimateDialyBarToBottom(0, 0.1); });
    if (arrow) {
        SetAlpha(arrow, 0);
        // Runs back and forth without end, 0.6 seconds each way, until StopButton or the next
        // ShowButton kills it.
        mArrowPulse = engine::Tweens::To([arrow] { return arrow->GetColor(); }, [arrow](engine::Color c) { arrow->SetColor(c); },
            engine::Color { 1, 1, 1, 1 }, 0.6)
                          .SetLoops(-1, engine::eLoopType::Yoyo)
                          .SetLink(this);
    }
    if (auto* label = button->GetNode()->GetComponentInChildren<engine::Label>())
        SetAlpha(label, 1);
    Node::MarkSceneDirty();
}

void UIDialy::StopButton(engine::Button* button, engine::Image* arrow)
{
    // The tweens are killed before the alpha is cleared, or a running one would write it back.
    mButtonFade.Kill();
    mArrowPulse.Kill();
    if (button) {
        SetAlpha(button->targetGraphic, 0);
        button->GetNode()->SetActive(false);
    }
    SetAlpha(arrow, 0);
    Node::MarkSceneDirty();
}

void UIDialy::ResetContinue()
{
    StopButton(mPanelContinue, mIVNext);
    StopButton(mPanelVideoContinue, mIVVideoNext);
}

// The button's own active state is the only record that a way on is offered, so it must be
// switched through ShowButton and StopButton.
bool UIDialy::IsContinueShown() const { return mPanelContinue && mPanelContinue->GetNode()->ActiveSelf(); }
bool UIDialy::IsVideoContinueShown() const { return mPanelVideoContinue && mPanelVideoContinue->GetNode()->ActiveSelf(); }

void UIDialy::OnContinueClick()
{
    // The first click hides the button, so a second one is ignored. The automatic continue passes
    // even when the video button was the one shown.
    if (!IsContinueShown() && !mAutoContinue)
        return;
    StopButton(mPanelContinue, mIVNext);
    // ContinueRead asks for the next content and then hides this panel itself.
    if (mLogic)
        mLogic->ContinueRead();
    else
        Hide();
}

void UIDialy::OnVideoContinueClick()
{
    if (!IsVideoContinueShown() || !mCurrDailyInfo)
        return;
    // Stays up until ShowADStatus gets a status for this flag other than the start of play.
    ShowLoading();
    BridgeDwpo::ShowAD(this, AppSettings::Current().ads.chapter, eBridgeFlag::FLAG_AD_CHAPTER,
        std::to_string(mCurrDailyInfo->chapterid));
}

void UIDialy::ShowADStatus(const PADInfo& info)
{
    if (info.flag != eBridgeFlag::FLAG_AD_CHAPTER || info.status == static_cast<int>(eADStatus::STATUS_PLAY_START))
        return;
    HideLoading();
    // Without the reward the button and the remembered section stay, so the reader can click
    // again.
    if (info.status != static_cast<int>(eADStatus::STATUS_WARD))
        return;
    // Saved before the section is forgotten; from then on the gate lets this section through.
    if (mCurrDailyInfo)
        SaveChapterId(mCurrDailyInfo->chapterid);
    mCurrDailyInfo.reset();
    StopButton(mPanelVideoContinue, mIVVideoNext);
    if (mLogic)
        mLogic->ContinueRead();
    else
        Hide();
}

// ---- the log tab ----

void UIDialy::UpdateLogView(int index)
{
    if (!mLogList)
        return;
    // Refreshed before scrolling, so the list knows the new line count when it is given the index.
    // An index outside the log only refreshes.
    mLogList->Refresh();
    if (mLogic && index >= 0 && index < mLogic->GetLogCount())
        mLogList->ScrollToIndex(index);
    Node::MarkSceneDirty();
}

engine::Vec2 UIDialy::LogItemSize(int index)
{
    const JConInfo* con = mLogic ? mLogic->GetLogInfo(index) : nullptr;
    if (!con) {
        Log::Error("内容item为空，type：-1,index： " + std::to_string(index) + ", count：" + std::to_string(mLogic ? mLogic->GetLogCount() : 0));
        return { LOG_ITEM_WIDTH, 0 };
    }
    // One item, created on first use, measures the lines by being filled with them. Its zero scale
    // keeps it out of sight.
    if (!mItemLogHelper) {
        mItemLogHelper = ItemLogHelper::Create(GetNode());
        mItemLogHelper->GetNode()->Rect().localScale = { 0, 0 };
    }
    // No click action, since this item only serves to measure.
    mItemLogHelper->SetLogInfo(*con, nullptr, [this] { return mLogic ? mLogic->GetLeadRoleName() : std::string(); });
    // A kind the log does not show has height 0, so its line takes up just the spacing.
    return { LOG_ITEM_WIDTH, mItemLogHelper->GetHeight(con->type) + LOG_ITEM_SPACING };
}

bool UIDialy::LogAtEnd() const
{
    // Requires the log tab to be visible, so a list hidden behind the diary tab does not count as
    // read to its end.
    return ISDisplay() && mPanelLog && mPanelLog->ActiveInHierarchy() && mScrollView && mScrollView->AtVerticalEnd();
}

void UIDialy::OnLogDragEndAtTop()
{
    // Position 1 is the very top; below it there are still loaded lines to scroll to. Drags during
    // a rebuild are ignored by LoadPreChapter.
    if (mScrollView && mScrollView->VerticalNormalizedPosition() < 1)
        return;
    if (mLogic)
        mLogic->LoadPreChapter();
}
