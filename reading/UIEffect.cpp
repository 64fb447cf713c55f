#include "reading/UIEffect.h"

#include <algorithm>

#include "engine/core/Node.h"
#include "engine/core/Time.h"
#include "engine/ui/Image.h"
#include "framework/MsgRecords.h"
#include "framework/UIRectSize.h"
#include "story/StoryEnums.h"

void UIEffect::Start()
{
    if (!mIVBack)
        mIVBack = GetNode()->GetComponent<engine::Image>();
    if (mWired)
        return;
    mWired = true;
    MsgIds = { ChannelUI::UIShowEffectOver };
    RegistMsg(MsgIds);
}

void UIEffect::OnDestroy()
{
    mPending = nullptr;
    UIBase::OnDestroy();
}

void UIEffect::AnalysisMsg(MsgBase& msg)
{
    switch (msg.MsgId) {
    case ChannelUI::UIShowEffectOver: DoShowEffectOver(msg.As<MsgUIEffect>()); break;
    default: LogUnhandled(msg); break;
    }
}

void UIEffect::DoShowEffectOver(const MsgUIEffect& msg)
{
    // A new transition replaces the one playing; that one's node still gets
    // its scene and text (the reading screen drops them if it has moved on).
    if (mActive) {
        StopCoroutine(mPlay);
        mPlay = 0;
        mActive = false;
        HandOver();
    }
    mPending = msg.CanNextAction;
    // The step runs at once up to its first wait, and may end there.
    auto id = StartCoroutine(Play(msg.Type));
    if (mActive)
        mPlay = id;
}

void UIEffect::HandOver()
{
    auto next = std::move(mPending);
    mPending = nullptr;
    if (next)
        next();
}

engine::Task UIEffect::Play(int type)
{
    mActive = true;
    Display();
    GetNode()->Rect().anchoredPosition = { 0, 0 };
    const bool white = type == static_cast<int>(eOverType::TYPE_WHITE_SLOW) || type == static_cast<int>(eOverType::TYPE_WHITE_FAST)
        || type == static_cast<int>(eOverType::TYPE_WHITE_PUSH);
    if (mIVBack)
        mIVBack->SetColor(white ? engine::Color::White() : engine::Color::Black());
    switch (static_cast<eOverType>(type)) {
    case eOverType::TYPE_WHITE_SLOW:
    case eOverType::TYPE_BLACK_SLOW:
        co_await Fade(0, 1, EFFECT_TIME);
        HandOver();
        co_await engine::WaitSeconds(HOLD_SECONDS);
        co_await Fade(1, 0, EFFECT_TIME);
        break;
    case eOverType::TYPE_WHITE_FAST:
    case eOverType::TYPE_BLACK_FAST:
        HandOver();
        co_await engine::WaitSeconds(HOLD_SECONDS);
        co_await Fade(1, 0, EFFECT_TIME);
        break;
    case eOverType::TYPE_WHITE_PUSH:
    case eOverType::TYPE_BLACK_PUSH: {
        // The cover is pushed in from the right edge and out at the left.
        const float width = UIRectSize::Of(GetNode()).x;
        co_await Slide(width, 0, EFFECT_TIME);
        HandOver();
        co_await engine::WaitSeconds(HOLD_SECONDS);
        co_await Slide(0, -width, EFFECT_TIME);
        break;
    }
    default:
        // A transition of a kind nobody knows has no look; the node goes on
        // at once rather than waiting for a cover that never comes.
        HandOver();
        break;
    }
    Finish();
}

engine::Task UIEffect::Fade(float from, float to, double seconds)
{
    const double start = engine::Time::time;
    for (;;) {
        double t = std::min((engine::Time::time - start) / seconds, 1.0);
        if (mIVBack)
            mIVBack->SetAlpha(static_cast<float>(from + (to - from) * t));
        if (t >= 1)
            co_return;
        co_await engine::NextFrame();
    }
}

engine::Task UIEffect::Slide(float from, float to, double seconds)
{
    const double start = engine::Time::time;
    for (;;) {
        double t = std::min((engine::Time::time - start) / seconds, 1.0);
        GetNode()->Rect().anchoredPosition = { static_cast<float>(from + (to - from) * t), 0 };
        if (t >= 1)
            co_return;
        co_await engine::NextFrame();
    }
}

void UIEffect::Finish()
{
    mPlay = 0;
    mActive = false;
    HideNow();
    GetNode()->Rect().anchoredPosition.x = 0;
    if (mIVBack)
        mIVBack->SetAlpha(1);
}

UIEffect* UIEffect::Create(engine::Node* parent)
{
    auto* node = engine::Node::Create("UIEffect", parent);
    node->Rect().Stretch();
    auto* image = node->AddComponent<engine::Image>();
    image->raycastTarget = true;
    auto* panel = node->AddComponent<UIEffect>();
    panel->mIVBack = image;
    panel->HideNow();
    return panel;
}
