/*
 * Plays one add-on effect at a time on a full-screen image. A UIShowEffectAddon message chooses
 * the Flash or OpenEye coroutine; both draw through Fade and end in Finish, which hides the panel
 * and restores its scale, colour and sprite for the next effect. OpenEye also runs the blink
 * sequence and a colour tween beside its waits, and passes the message's continuation on through
 * mPending and HandOver. A message that arrives while mActive is set stops the running coroutine
 * first.
 */
#include "reading/UIEffectAddon.h"

#include <algorithm>

#include "engine/core/Node.h"
#include "engine/core/Time.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Image.h"
#include "framework/MsgRecords.h"
#include "framework/UIPictures.h"
#include "story/StoryEnums.h"

void UIEffectAddon::Start()
{
    if (!mIVBack)
        mIVBack = GetNode()->GetComponent<engine::Image>();
    // A second Start must not register the message ids again.
    if (mWired)
        return;
    mWired = true;
    MsgIds = { ChannelUI::UIShowEffectAddon };
    RegistMsg(MsgIds);
}

void UIEffectAddon::OnDestroy()
{
    mPending = nullptr;
    mBlinks.Kill();
    mColor.Kill();
    UIBase::OnDestroy();
}

void UIEffectAddon::AnalysisMsg(MsgBase& msg)
{
    switch (msg.MsgId) {
    case ChannelUI::UIShowEffectAddon: DoShowEffectAddon(msg.As<MsgUIEffect>()); break;
    default: LogUnhandled(msg); break;
    }
}

void UIEffectAddon::DoShowEffectAddon(MsgUIEffect& msg)
{
    // A new effect replaces the one playing. An eye opening cut short still
    // starts its node's text, or that text would never come.
    if (mActive) {
        // The old coroutine is stopped before the shared state is reset, or it would go on drawing
        // into the new effect. After a flash mPending is empty and HandOver does nothing.
        StopCoroutine(mPlay);
        Finish();
        HandOver();
    }
    mMsg = std::static_pointer_cast<MsgUIEffect>(msg.shared_from_this());
    Display();
    engine::Task task;
    switch (static_cast<eAddonType>(msg.AddOnType)) {
    case eAddonType::TYPE_WHITE_SHAKE: task = Flash(engine::Color::White()); break;
    case eAddonType::TYPE_BLACK_SHAKE: task = Flash(engine::Color::Black()); break;
    case eAddonType::TYPE_OPEN_EYE:
        mPending = msg.CanNextAction;
        task = OpenEye();
        break;
    default: Finish(); return;
    }
    // Set before the start: a coroutine that reaches Finish inside StartCoroutine clears it again,
    // and its id is then not kept.
    mActive = true;
    auto id = StartCoroutine(std::move(task));
    if (mActive)
        mPlay = id;
}

void UIEffectAddon::HandOver()
{
    // The member is emptied before the call, so a continuation that leads back here cannot run
    // twice.
    auto next = std::move(mPending);
    mPending = nullptr;
    if (next)
        next();
}

engine::Task UIEffectAddon::Fade(float from, float to, double seconds)
{
    const double start = engine::Time::time;
    for (;;) {
        // Capped at 1 so the last step lands exactly on the target: 0.05 s into a 0.2 s fade from
        // 1 to 0, t is 0.25 and the alpha 0.75. The duration divides, so it must be above zero.
        double t = std::min((engine::Time::time - start) / seconds, 1.0);
        if (mIVBack)
            mIVBack->SetAlpha(static_cast<float>(from + (to - from) * t));
        if (t >= 1)
            co_return;
        co_await engine::NextFrame();
    }
}

// The text is already typing under the flash; nothing waits for it.
engine::Task UIEffectAddon::Flash(engine::Color color)
{
    if (mIVBack)
        mIVBack->SetColor(color);
    for (int i = 0; i < FLASH_COUNT; ++i)
        co_await Fade(1, 0, FLASH_SECONDS);
    Finish();
}

engine::Task UIEffectAddon::OpenEye()
{
    if (mIVBack) {
        mIVBack->SetSprite(UIPictures::Get(PIC_WINK));
        auto* image = mIVBack;
        mColor = engine::Tweens::To([image] { return image->GetColor(); }, [image](engine::Color c) { image->SetColor(c); },
            engine::Color::White(), EYE_COLOR_SECONDS)
                     .SetTarget(image)
                     .SetLink(this);
    }
    StartBlinks();
    const double start = engine::Time::time;
    co_await engine::WaitSeconds(EYE_TEXT_AT);
    HandOver();
    // Counted from the start of the effect, so a late frame is not added on: if the text began at
    // 4.52 s, 0.98 s are left.
    co_await engine::WaitSeconds(start + EYE_FADE_AT - engine::Time::time);
    // This tween writes the alpha too and would fight the fade.
    mColor.Kill();
    co_await Fade(mIVBack ? mIVBack->GetColor().a : 1.0f, 0, EYE_FADE_SECONDS);
    Finish();
}

// Two half blinks, a wider one, then the eye opens past the screen's edges.
void UIEffectAddon::StartBlinks()
{
    engine::Node* node = GetNode();
    mBlinks.Kill();
    // The steps add up to 0.5 + 2 + 0.3 + 1.6 + 0.2 + 1 = 5.6 s. The last opening starts at 4.6 s,
    // just after the text, and the fade at 5.5 s overlaps its end.
    mBlinks = engine::Tweens::NewSequence();
    mBlinks.AppendInterval(0.5)
        .Append(engine::Tweens::Scale(node, { 1.1f, 1.4f }, 1.0).SetLoops(2, engine::eLoopType::Yoyo))
        .AppendInterval(0.3)
        .Append(engine::Tweens::Scale(node, { 1.2f, 2.1f }, 0.8).SetLoops(2, engine::eLoopType::Yoyo))
        .AppendInterval(0.2)
        .Append(engine::Tweens::Scale(node, { 2.5f, 7.0f }, 1.0));
    mBlinks.SetLink(this);
}

void UIEffectAddon::Finish()
{
    mPlay = 0;
    mActive = false;
    mBlinks.Kill();
    mColor.Kill();
    HideNow();
    // The eye opening leaves the node stretched and the image faded out with the eyelid picture on
    // it; a flash after it needs all three put back.
    GetNode()->Rect().localScale = { 1, 1 };
    if (mIVBack) {
        mIVBack->SetColor(engine::Color::White());
        mIVBack->SetSprite(nullptr);
    }
    mMsg.reset();
}

UIEffectAddon* UIEffectAddon::Create(engine::Node* parent)
{
    auto* node = engine::Node::Create("UIEffectAddon", parent);
    node->Rect().Stretch();
    auto* image = node->AddComponent<engine::Image>();
    image->raycastTarget = true;
    auto* panel = node->AddComponent<UIEffectAddon>();
    panel->mIVBack = image;
    panel->HideNow();
    return panel;
}
