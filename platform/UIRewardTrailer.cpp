/*
 * Plays a clip in a panel with a countdown and reports its course to one listener. Play resets the
 * state, the first picture reports the show and lets Update count, and the reward comes when the
 * countdown or the clip ends. The button, the clip's end and errors all finish in Close. mPlaying
 * makes events outside a run harmless, and mPrepared names the clip the player has open, so that a
 * prepared one is not opened twice.
 */
#include "platform/UIRewardTrailer.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Time.h"
#include "engine/media/Texture.h"
#include "engine/media/VideoPlayer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/RawImage.h"
#include "framework/DwpoColor.h"
#include "framework/UIRectSize.h"

using engine::Log;

void UIRewardTrailer::Awake() { Instance = this; }

void UIRewardTrailer::Start()
{
    // A second run would add another listener to the close button.
    if (mWired)
        return;
    mWired = true;
    if (mBtnClose)
        mBtnClose->onClick.AddListener([this] { OnCloseClick(); });
    if (mPlayer) {
        mPlayer->loopPointReached = [this] { OnClipEnd(); };
        mPlayer->errorReceived = [this](const std::string& error) { OnClipError(error); };
        mPlayer->frameShown = [this](int, double) { OnFrame(); };
    }
    MsgIds = {};
    RegistMsg(MsgIds);
}

void UIRewardTrailer::OnDestroy()
{
    if (Instance == this)
        Instance = nullptr;
    if (mPlayer)
        mPlayer->Stop();
    // Whoever waits for the clip hears that it closed.
    if (mPlaying) {
        // Cleared before the callback, so that a call back into Close returns at once.
        mPlaying = false;
        if (auto close = std::move(mListener.onClose))
            close();
    }
    UIBase::OnDestroy();
}

void UIRewardTrailer::Prepare(const std::string& path)
{
    // A running clip is left alone, and a clip already open is not opened again.
    if (!mPlayer || mPlaying || path == mPrepared)
        return;
    mPrepared = path;
    mPlayer->SetUrl(path);
    mPlayer->Prepare();
}

void UIRewardTrailer::Play(const std::string& path, double seconds, Listener listener)
{
    // The earlier run is closed first, so its listener hears onClose before it is replaced below.
    if (mPlaying)
        Close();
    mListener = std::move(listener);
    // A negative length becomes 0, which earns the reward at the first Update after the first
    // picture.
    mSeconds = std::max(0.0, seconds);
    mWatched = 0;
    mEarned = false;
    mShownReported = false;
    mPlaying = true;
    if (mTVTitle)
        mTVTitle->SetText(TITLE);
    if (mIVVideo) {
        // Hides the last picture of an earlier clip until OnFrame brings a new one.
        mIVVideo->SetTexture(nullptr);
        mIVVideo->SetColor(engine::Color::Clear());
    }
    ShowCountDown();
    Display();
    if (!mPlayer) {
        // mPlaying is already set, so OnClipError passes its guard, reports the error and closes
        // the panel again.
        OnClipError("no player");
        return;
    }
    // The open clip is reused only if it is the same one and has neither finished nor failed.
    // Close empties mPrepared, so a replay sets the URL again.
    if (path != mPrepared || mPlayer->State() == engine::VideoPlayer::eState::Finished || mPlayer->Failed()) {
        mPlayer->SetUrl(path);
        mPrepared = path;
    }
    mPlayer->Play();
}

void UIRewardTrailer::Update()
{
    if (!mPlaying || !mShownReported)
        return;
    // The countdown runs on the clip's own clock: from its first picture, and
    // it waits with the clip when the decoder falls behind.
    mWatched = mPlayer ? mPlayer->Time() : mWatched + engine::Time::deltaTime;
    if (!mEarned && mWatched >= mSeconds)
        Earn();
    ShowCountDown();
}

int UIRewardTrailer::SecondsLeft() const
{
    // Rounds up, so a started second still counts: 15 seconds with 0.2 watched shows 15, and with
    // 14 watched it shows 1. The tiny subtraction keeps a rounding error from adding a second, as
    // 5.0000000001 would otherwise show 6.
    return static_cast<int>(std::ceil(std::max(0.0, mSeconds - mWatched) - 1e-9));
}

void UIRewardTrailer::ShowCountDown()
{
    if (!mTVCountDown)
        return;
    std::string text = mEarned ? std::string(EARNED_TEXT) : std::to_string(SecondsLeft()) + "秒后获得奖励";
    // Update comes here each frame of a run, while the text changes about once a second.
    if (mTVCountDown->Text() != text)
        mTVCountDown->SetText(text);
}

void UIRewardTrailer::OnFrame()
{
    if (!mPlaying || !mPlayer || !mPlayer->GetTexture())
        return;
    if (!mShownReported) {
        mShownReported = true;
        Log::Info("本作预告开始播放");
        if (mListener.onShow)
            mListener.onShow();
    }
    auto texture = mPlayer->GetTexture();
    // Later frames in the same texture need no new layout.
    if (!mIVVideo || mIVVideo->GetTexture() == texture)
        return;
    engine::Vec2 box = UIRectSize::Of(mIVVideo->GetNode()->Parent());
    engine::Vec2 size = texture->Size();
    // Fits the picture inside the frame and keeps its proportions: a 1920x1080 clip in a 1600x800
    // box gets min(0.833, 0.741), about 1422x800. A texture without a size gets 1, which avoids
    // dividing by zero.
    float scale = size.x > 0 && size.y > 0 ? std::min(box.x / size.x, box.y / size.y) : 1.0f;
    mIVVideo->GetNode()->Rect().sizeDelta = { size.x * scale, size.y * scale };
    mIVVideo->SetTexture(texture);
    mIVVideo->SetColor(engine::Color::White());
}

// Reached from the countdown, the clip's end and the close button. The flag is set before the
// listener runs, so the reward is reported once per run.
void UIRewardTrailer::Earn()
{
    if (mEarned)
        return;
    mEarned = true;
    Log::Info("本作预告看完，获得奖励");
    if (mListener.onReward)
        mListener.onReward();
    ShowCountDown();
}

void UIRewardTrailer::OnClipEnd()
{
    if (!mPlaying)
        return;
    // A clip shorter than the countdown has been watched whole.
    Earn();
    // The order is reward, complete, close: GroMoreAdUtils decides at the close, and by then the
    // reward must be known.
    if (mListener.onComplete)
        mListener.onComplete();
    Close();
}

void UIRewardTrailer::OnClipError(const std::string& error)
{
    if (!mPlaying)
        return;
    Log::Error("本作预告播放失败：" + error);
    mPrepared.clear();
    if (mListener.onError)
        mListener.onError(error);
    Close();
}

// With 15 seconds asked, 14.99 watched and a frame of 0.016, the sum 15.006 is enough and the
// reward goes out before the close. Before the first picture nothing is earned, even with a length
// of 0.
void UIRewardTrailer::OnCloseClick()
{
    if (!mPlaying)
        return;
    // A close in the frame the countdown runs out counts as watched: the
    // reader saw the last second go.
    if (!mEarned && mShownReported && mWatched + engine::Time::deltaTime >= mSeconds)
        Earn();
    Close();
}

void UIRewardTrailer::Close()
{
    if (!mPlaying)
        return;
    // Cleared before the player stops, so an event raised by stopping finds no run to end.
    mPlaying = false;
    if (mPlayer)
        mPlayer->Stop();
    mPrepared.clear();
    Hide();
    if (mIVVideo) {
        mIVVideo->SetTexture(nullptr);
        mIVVideo->SetColor(engine::Color::Clear());
    }
    // Last: the listener may start the next clip at once.
    auto listener = std::move(mListener);
    // Emptied before the call, not after: onClose may call Play, and clearing then would erase the
    // new run's listener.
    mListener = {};
    if (listener.onClose)
        listener.onClose();
}

UIRewardTrailer* UIRewardTrailer::Create(engine::Node* parent)
{
    auto* node = engine::Node::Create("UIRewardTrailer", parent);
    node->Rect().Stretch();
    // The backdrop takes every tap: nothing underneath reacts while it plays.
    auto* back = node->AddComponent<engine::Image>();
    back->SetColor({ 0.0f, 0.0f, 0.0f, 0.92f });
    auto* blocker = node->AddComponent<engine::Button>();
    blocker->targetGraphic = back;
    blocker->transition = engine::eTransition::None;

    auto* frame = engine::Node::Create("Frame", node);
    frame->Rect().anchorMin = { 0.08f, 0.1f };
    frame->Rect().anchorMax = { 0.92f, 0.86f };
    frame->Rect().SetOffsets({ 0, 0 }, { 0, 0 });
    // OnFrame measures this node's parent as the box to fit, so the video has to sit directly
    // under the frame.
    auto* videoNode = engine::Node::Create("IVVideo", frame);
    videoNode->Rect().anchorMin = videoNode->Rect().anchorMax = { 0.5f, 0.5f };
    auto* video = videoNode->AddComponent<engine::RawImage>();
    video->raycastTarget = false;
    // Stays transparent until there is a picture to show.
    video->SetColor(engine::Color::Clear());

    // Anchor and pivot are given the same corner or edge, so the position is an offset from it:
    // the title sits 160 to the right of and 40 below the top left corner.
    auto label = [node](const char* name, engine::Vec2 anchor, engine::Vec2 pivot, engine::Vec2 at, float size,
                     engine::eAlignment align) {
        auto* n = engine::Node::Create(name, node);
        n->Rect().anchorMin = n->Rect().anchorMax = anchor;
        n->Rect().pivot = pivot;
        n->Rect().sizeDelta = { 700, 70 };
        n->Rect().anchoredPosition = at;
        auto* l = n->AddComponent<engine::Label>();
        l->SetFontSize(size);
        l->SetAlignment(align);
        l->SetColor(DwpoColor::GetColor("#E8E1D0"));
        l->raycastTarget = false;
        return l;
    };
    auto* title = label("TVTitle", { 0, 1 }, { 0, 1 }, { 160, -40 }, 44, engine::eAlignment::MiddleLeft);
    title->SetText(TITLE);
    auto* countDown = label("TVCountDown", { 0.5f, 0 }, { 0.5f, 0 }, { 0, 30 }, 36, engine::eAlignment::MiddleCenter);

    auto* closeNode = engine::Node::Create("BtnClose", node);
    closeNode->Rect().anchorMin = closeNode->Rect().anchorMax = { 1, 1 };
    closeNode->Rect().pivot = { 1, 1 };
    closeNode->Rect().sizeDelta = { 180, 80 };
    closeNode->Rect().anchoredPosition = { -60, -36 };
    auto* closeImage = closeNode->AddComponent<engine::Image>();
    closeImage->SetColor({ 1, 1, 1, 0.16f });
    auto* close = closeNode->AddComponent<engine::Button>();
    close->targetGraphic = closeImage;
    auto* closeText = engine::Node::Create("Text", closeNode);
    closeText->Rect().Stretch();
    auto* closeLabel = closeText->AddComponent<engine::Label>();
    closeLabel->SetFontSize(36);
    closeLabel->SetAlignment(engine::eAlignment::MiddleCenter);
    closeLabel->SetColor(DwpoColor::GetColor("#E8E1D0"));
    // The caption takes no taps, so they reach the button's own image.
    closeLabel->raycastTarget = false;
    closeLabel->SetText("关闭");

    auto* panel = node->AddComponent<UIRewardTrailer>();
    // These fields must be filled before Start runs, because it connects the button and the player
    // through them.
    panel->mPlayer = node->AddComponent<engine::VideoPlayer>();
    panel->mIVVideo = video;
    panel->mTVTitle = title;
    panel->mTVCountDown = countDown;
    panel->mBtnClose = close;
    // Built hidden; Play brings it up.
    panel->HideNow();
    return panel;
}
