/*
 * Turns questioning messages into a scene: a question fills the stones, a tap commits one option
 * id, and the verdict marks a point and schedules the hide. mCanClick and mAwaitingResult gate
 * these steps: the first opens after a delay and closes on a pick, the second holds until a
 * verdict, a new question or a stop. The clock runs beside them as a coroutine across the
 * questions of one chapter, and its end sets mTimeUp, which keeps the stones shut. Pending steps
 * are kept as coroutine ids, with 0 for none.
 */
#include "reading/UIAsk.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Time.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "framework/DwpoColor.h"
#include "framework/MsgIds.h"
#include "framework/MsgRecords.h"
#include "framework/StoryMsgRecords.h"
#include "framework/UIPictures.h"
#include "reading/AskSliderHelper.h"
#include "reading/LogicAsk.h"
#include "story/ReadingPrefs.h"
#include "story/StoryEnums.h"

using engine::Log;
using engine::Task;

namespace {
constexpr float kBannedAlpha = 0.5f;
// Where the first clock digit stands beside the second, and alone.
constexpr float kDigitPairX = -38;
}

void UIAsk::Start()
{
    MsgIds = { ChannelUI::UIShowAsk, ChannelUI::UIShowAskResult, ChannelUI::UIStopAsk };
    RegistMsg(MsgIds);
    if (mWired)
        return;
    mWired = true;
    auto stones = Stones();
    for (int i = 0; i < STONE_COUNT; ++i) {
        if (!stones[i])
            continue;
        // Home places must be read before any drift moves a stone, since CloseShake puts stones
        // back on them.
        mStoneHome[i] = stones[i]->GetNode()->Rect().anchoredPosition;
        // The index is captured by value, so each listener keeps its own position.
        stones[i]->onClick.AddListener([this, i] { OnStoneClick(i); });
    }
    if (mBtnTip)
        mBtnTip->onClick.AddListener([this] { OnTipClick(); });
}

void UIAsk::OnDestroy()
{
    for (auto& shake : mShakes)
        shake.Kill();
    mNumBackFade.Kill();
    UIBase::OnDestroy();
}

void UIAsk::AnalysisMsg(MsgBase& msg)
{
    switch (msg.MsgId) {
    case ChannelUI::UIShowAsk: {
        auto& show = msg.As<MsgUIOption>();
        // With Show false the panel is only hidden: unlike DoStopAsk, this branch resets neither
        // the chapter id nor the clock step.
        if (show.Show)
            DoShowAsk(show.Con, show.answerList);
        else
            HideNow();
        break;
    }
    case ChannelUI::UIShowAskResult: DoShowAskResult(msg.As<MsgData<int>>().data); break;
    case ChannelUI::UIStopAsk: DoStopAsk(); break;
    default: LogUnhandled(msg); break;
    }
}

// ---- a question ----

void UIAsk::DoShowAsk(const JConInfo& con, const std::vector<Serieslist>& answerList)
{
    // Kept as a copy because picks, hints and automatic answers read the question long after this
    // call.
    mConInfo = con;
    // A question that comes while the last one's verdict is still on screen
    // must not be hidden by that verdict's pending hide, nor open its stones
    // on the last question's timer.
    CancelStep(mHideStep);
    CancelStep(mOpenClickStep);
    mCanClick = false;
    mAwaitingResult = false;
    mPicked = -1;

    // The chapter id decides whether a scene begins. After a stop it is -1, so a question of
    // chapter 7 starts a clock and a row of points; the next question of chapter 7 skips this
    // block and the clock runs on.
    if (con.chapterid != mCurrAskChapterID) {
        // A new scene; a clock of an earlier one that was never stopped goes.
        StopCountDown();
        mCurrAskChapterID = con.chapterid;
        mTimeUp = false;
        // A pause left over from an earlier scene must not hold the new clock.
        mCountDownPlaying = true;
        SendMsg(MsgData<eAskTipType>(ChannelUI::UIShowAskTip, eAskTipType::ASK_TIP_TYPE_START));
        if (mSlideHelper) {
            mSlideHelper->CreateAskSlider(con.askCount);
            // Answers already given are replayed in order into the new row: types 1 and 2 become a
            // right point, then a wrong one.
            for (const auto& answer : answerList)
                mSlideHelper->SelectCurrentPoint(answer.answertype == 1);
        }
        mClockStep = StartCoroutine(CountDown());
    }

    Display();
    // Scheduled after the scene block, because StopCountDown there stops every coroutine and would
    // take this step with it.
    mOpenClickStep = Invoke([this] {
        mOpenClickStep = 0;
        OpenStoneClicks();
    }, OPEN_CLICK_DELAY);

    const auto& options = con.optionlist;
    // Two options leave four stones hidden; eight options show the first six.
    const int shown = static_cast<int>(std::min<size_t>(options.size(), STONE_COUNT));
    if (options.size() > STONE_COUNT)
        Log::Warning("辩驳选项超过" + std::to_string(STONE_COUNT) + "个，多出的选项不显示");
    auto stones = Stones();
    for (int i = shown; i < STONE_COUNT; ++i) {
        CloseShake(i);
        if (stones[i])
            stones[i]->GetNode()->SetActive(false);
    }
    mListIDIndex.clear();
    for (int i = 0; i < shown; ++i) {
        // Maps option id to stone position for BanSomeStone. If an id appears twice, the later
        // position wins.
        mListIDIndex[options[static_cast<size_t>(i)].opid] = i;
        engine::Button* stone = stones[i];
        if (!stone)
            continue;
        if (auto* label = stone->GetNode()->GetComponentInChildren<engine::Label>()) {
            label->SetText(options[static_cast<size_t>(i)].title);
            // Full alpha here and on the image, and the interactable flag below, undo what
            // BanSomeStone did to this stone for an earlier question.
            label->SetAlpha(1);
        }
        if (auto* image = stone->GetNode()->GetComponent<engine::Image>())
            image->SetAlpha(1);
        stone->GetNode()->SetActive(true);
        stone->SetInteractable(true);
        OpenShake(i);
    }
    engine::Node::MarkSceneDirty();
}

void UIAsk::OpenStoneClicks()
{
    // Once the clock has run out the scene is lost: no answer counts any more.
    if (mTimeUp || mAwaitingResult)
        return;
    mCanClick = true;
    if (mAutoAnswer)
        AutoPick();
}

void UIAsk::AutoPick()
{
    const int count = static_cast<int>(std::min<size_t>(mConInfo.optionlist.size(), STONE_COUNT));
    if (count == 0)
        return;
    // A question not yet missed starts at 0, as the map creates the entry. The remainder wraps
    // round: with three options, a wrong pick of stone 2 stores 3, and 3 % 3 tries stone 0 again.
    const int position = mNextTry[mConInfo.conid] % count;
    std::printf("【辩驳】%s\n", mConInfo.optionlist[static_cast<size_t>(position)].title.c_str());
    std::fflush(stdout);
    OnStoneClick(position);
}

void UIAsk::OnStoneClick(int position)
{
    if (!mCanClick)
        return;
    auto stones = Stones();
    if (position < 0 || position >= STONE_COUNT || position >= static_cast<int>(mConInfo.optionlist.size()))
        return;
    // AutoPick calls this method directly, so a banned stone has to be refused here and not only
    // by the button.
    if (stones[position] && !stones[position]->IsInteractable())
        return;
    // The flags change before the message goes out: a verdict that arrives during SendMsg is
    // accepted only if mAwaitingResult is already set.
    mCanClick = false;
    mAwaitingResult = true;
    mPicked = position;
    Log::Info("选项点击" + std::to_string(position));
    // The commit carries the option's id, not its position, in a list of one.
    auto commit = MsgData<std::vector<int>>::Create(ChannelLogic::CommitOption,
        { mConInfo.optionlist[static_cast<size_t>(position)].opid });
    commit->Type = COMMIT_TYPE_ASK;
    SendMsg(std::static_pointer_cast<MsgBase>(commit));
}

// ---- the verdict ----

void UIAsk::DoShowAskResult(int answerType)
{
    // A verdict for a scene that was stopped, or for no pick of this
    // question, belongs to nothing shown: marking it would mark the wrong
    // point, and a failed commit would open a question that is gone.
    if (mCurrAskChapterID == -1 || !mAwaitingResult) {
        Log::Info("辩驳结果不属于当前题目，已忽略:" + std::to_string(answerType));
        return;
    }
    mAwaitingResult = false;
    // -1 is no judgement: the question stays, no point is marked, and the stones open again unless
    // the clock has run out. An automatic answer tries again after the usual delay.
    if (answerType == -1) {
        if (!mTimeUp) {
            mCanClick = true;
            if (mAutoAnswer)
                mOpenClickStep = Invoke([this] {
                    mOpenClickStep = 0;
                    OpenStoneClicks();
                }, OPEN_CLICK_DELAY);
        }
        return;
    }
    // Stored per question node, so stone 0 judged wrong makes the next automatic try stone 1. A
    // right answer leaves the entry as it was.
    if (answerType != 1 && mPicked >= 0)
        mNextTry[mConInfo.conid] = mPicked + 1;
    if (mSlideHelper)
        mSlideHelper->SelectCurrentPoint(answerType == 1);
    // The id is kept so that DoShowAsk can cancel the hide when the next question comes within
    // RESULT_SECONDS.
    mHideStep = Invoke([this] {
        mHideStep = 0;
        for (int i = 0; i < STONE_COUNT; ++i)
            CloseShake(i);
        Hide();
    }, RESULT_SECONDS);
}

void UIAsk::DoStopAsk()
{
    StopCountDown();
    // With -1 a late verdict is ignored, hints are refused, and the next question begins a new
    // scene even if it has the same chapter.
    mCurrAskChapterID = -1;
    mCanClick = false;
    mAwaitingResult = false;
    for (int i = 0; i < STONE_COUNT; ++i)
        CloseShake(i);
    if (ISDisplay())
        HideNow();
}

// ---- hints ----

void UIAsk::OnTipClick()
{
    // Unscaled time keeps the interval real when game time is slowed or stopped. Only a tap that
    // gets through restarts it: of taps at 0, 0.6 and 1.1 seconds, the first and third count.
    const double now = engine::Time::unscaledTime;
    if (now - mTipClickTime < TIP_CLICK_INTERVAL)
        return;
    if (mCurrAskChapterID == -1 || mTimeUp || !mLogic)
        return;
    mTipClickTime = now;
    mLogic->ShowTip(mConInfo);
}

// Ids that are not among the shown options are skipped. A ban lasts until DoShowAsk fills the
// stone again.
void UIAsk::BanSomeStone(const std::vector<int>& ids)
{
    auto stones = Stones();
    for (int id : ids) {
        auto it = mListIDIndex.find(id);
        if (it == mListIDIndex.end() || !stones[it->second])
            continue;
        engine::Button* stone = stones[it->second];
        stone->SetInteractable(false);
        if (auto* image = stone->GetNode()->GetComponent<engine::Image>())
            image->SetAlpha(kBannedAlpha);
        if (auto* label = stone->GetNode()->GetComponentInChildren<engine::Label>())
            label->SetAlpha(kBannedAlpha);
    }
}

// ---- drifting ----

void UIAsk::OpenShake(int position)
{
    engine::Button* stone = Stones()[position];
    if (!stone)
        return;
    // Puts the stone back home first, so that a new drift does not start from where the last one
    // left it.
    CloseShake(position);
    engine::Node* node = stone->GetNode();
    mShakes[position] = engine::Tweens::ShakeAnchorPos(node, 3.0, { 8, 8 }, 1, 90, true, true)
                            .SetLoops(-1, engine::eLoopType::Yoyo)
                            .SetEase(engine::eEase::Linear)
                            .SetLink(this);
}

void UIAsk::CloseShake(int position)
{
    mShakes[position].Kill();
    // A drift killed part way would leave the stone off its place.
    if (engine::Button* stone = Stones()[position])
        stone->GetNode()->Rect().anchoredPosition = mStoneHome[position];
}

bool UIAsk::IsDrifting(int position) const
{
    return position >= 0 && position < STONE_COUNT && mShakes[position].IsActive();
}

// ---- the clock ----

Task UIAsk::CountDown()
{
    if (mIVNumBack)
        mIVNumBack->SetColor(DwpoColor::GetColor(COLOR_TIME_START));
    if (mIVNumTwo)
        mIVNumTwo->GetNode()->SetActive(true);
    // The reader may ask for more time (the clock shows two digits) or none:
    // then the clock stands still.
    const float seconds = ReadingPrefs::ChoiceSeconds(static_cast<float>(COUNT_DOWN_SECONDS));
    // Fractions are cut off and the top is 99: 72.9 gives 72 and 120 gives 99. With no limit the
    // clock shows 50, and the return below keeps it there.
    mTime = seconds <= 0 ? COUNT_DOWN_SECONDS : std::min(MAX_SHOWN_SECONDS, static_cast<int>(seconds));
    ShowTime(mTime);
    if (seconds <= 0)
        co_return;
    // Seconds are counted against a deadline, so frames that end a little
    // after a second do not add up over the scene.
    double next = engine::Time::time;
    while (true) {
        // The deadline moves by whole seconds: waking at 1.02 sets it to 2.0, so the next wait is
        // 0.98.
        next += 1.0;
        co_await engine::WaitSeconds(std::max(0.0, next - engine::Time::time));
        // An advertisement holds the clock; its second was already waited,
        // so it ticks as soon as the clock goes on.
        if (!mCountDownPlaying) {
            co_await engine::WaitUntil([this] { return mCountDownPlaying; });
            // Without a new base, the deadlines passed during a pause would be ticked off in a
            // rush with zero waits.
            next = engine::Time::time;
        }
        --mTime;
        // Zero stays on the clock for a full second and the scene is lost on the tick after it, so
        // a clock of 50 runs out after 51 ticks.
        if (mTime < 0) {
            mTime = 0;
            mTimeUp = true;
            mCanClick = false;
            mClockStep = 0;
            SendMsg(MsgData<eAskTipType>(ChannelUI::UIShowAskTip, eAskTipType::ASK_TIP_TYPE_FAIL));
            co_return;
        }
        // Tested after the decrement and only for these exact values, so a clock that starts at 30
        // keeps its first colour until 15.
        if (mTime == 35)
            FadeNumBack(COLOR_TIME_HALF);
        else if (mTime == 15)
            FadeNumBack(COLOR_TIME_END);
        ShowTime(mTime);
    }
}

// 42 is drawn as 4 and 2 side by side; 7 is drawn alone, with the first digit moved to the middle
// and the second hidden.
void UIAsk::ShowTime(int time)
{
    if (time >= 10) {
        if (mIVNumOne) {
            mIVNumOne->SetSprite(Digit(time / 10));
            mIVNumOne->GetNode()->Rect().anchoredPosition.x = kDigitPairX;
        }
        if (mIVNumTwo) {
            mIVNumTwo->GetNode()->SetActive(true);
            mIVNumTwo->SetSprite(Digit(time % 10));
        }
        return;
    }
    if (mIVNumTwo)
        mIVNumTwo->GetNode()->SetActive(false);
    if (mIVNumOne) {
        mIVNumOne->SetSprite(Digit(time));
        mIVNumOne->GetNode()->Rect().anchoredPosition.x = 0;
    }
}

// Each digit's picture is looked up once and then kept until StopCountDown empties the cache.
std::shared_ptr<engine::Sprite> UIAsk::Digit(int digit)
{
    auto it = mNumDictionary.find(digit);
    if (it != mNumDictionary.end())
        return it->second;
    auto sprite = UIPictures::Get(std::string(UIPictures::ASK_DIGIT_PREFIX) + std::to_string(digit));
    mNumDictionary[digit] = sprite;
    return sprite;
}

void UIAsk::FadeNumBack(const char* color)
{
    if (!mIVNumBack)
        return;
    // Two fades at once would both write the colour. The new one starts from whatever colour the
    // image has now.
    mNumBackFade.Kill();
    engine::Image* back = mIVNumBack;
    mNumBackFade = engine::Tweens::To([back] { return back->GetColor(); }, [back](engine::Color c) { back->SetColor(c); },
        DwpoColor::GetColor(color), COLOR_FADE_SECONDS)
                       .SetEase(engine::eEase::Linear)
                       .SetLink(this);
}

// Leaves mTimeUp and the chapter id alone; callers set what they need.
void UIAsk::StopCountDown()
{
    // Every step of the panel: the clock, the stones' opening, the verdict's hide.
    StopAllCoroutines();
    mClockStep = mOpenClickStep = mHideStep = 0;
    mNumBackFade.Kill();
    mNumDictionary.clear();
}

// Only sets a flag, which CountDown reads when its current second is over. A pause that begins and
// ends within one second therefore costs the clock nothing.
void UIAsk::PauseCountDown()
{
    Log::Info("暂停倒计时");
    mCountDownPlaying = false;
}

void UIAsk::ContinueCountDown()
{
    Log::Info("继续倒计时");
    mCountDownPlaying = true;
}

// Takes the id by reference so the member itself is cleared; a second call then finds 0 and stops
// nothing.
void UIAsk::CancelStep(engine::CoroutineId& step)
{
    if (step)
        StopCoroutine(step);
    step = 0;
}
