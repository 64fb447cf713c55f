/*
 * Covers the screen in white or black and fades that cover out, while the message's continuation
 * is called in the same pass instead of after the fade. AnalysisMsg sorts messages into
 * transitions and add-ons; both go through Cover, which runs at most one FadeOut coroutine,
 * tracked in mFade. Without a display, Cover returns early but the continuations still run.
 */
#include "companions/UIEffectStandIn.h"

#include "engine/core/Node.h"
#include "engine/core/Time.h"
#include "engine/ui/Image.h"
#include "framework/MsgRecords.h"
#include "story/StoryEnums.h"

void UIEffectStandIn::Start()
{
    MsgIds = { ChannelUI::UIShowEffectOver, ChannelUI::UIShowEffectAddon };
    RegistMsg(MsgIds);
}

void UIEffectStandIn::AnalysisMsg(MsgBase& msg)
{
    switch (msg.MsgId) {
    case ChannelUI::UIShowEffectOver: DoShowEffectOver(msg.As<MsgUIEffect>()); break;
    case ChannelUI::UIShowEffectAddon: DoShowEffectAddon(msg.As<MsgUIEffect>()); break;
    default: LogUnhandled(msg); break;
    }
}

void UIEffectStandIn::DoShowEffectOver(MsgUIEffect& msg)
{
    // Odd transitions are white, even ones black; every kind, the pushes
    // included, covers the screen and hands over at once.
    Cover(msg.Type % 2 == 1, FADE_SECONDS);
    if (msg.CanNextAction) {
        // Calls a copy, so the callable stays alive even if the message's own one is replaced
        // during the call.
        auto next = msg.CanNextAction;
        next();
    }
}

void UIEffectStandIn::DoShowEffectAddon(MsgUIEffect& msg)
{
    switch (static_cast<eAddonType>(msg.AddOnType)) {
    case eAddonType::TYPE_WHITE_SHAKE: Cover(true, FLASH_SECONDS); break;
    case eAddonType::TYPE_BLACK_SHAKE: Cover(false, FLASH_SECONDS); break;
    case eAddonType::TYPE_OPEN_EYE:
        Cover(false, FADE_SECONDS);
        if (msg.CanNextAction) {
            auto next = msg.CanNextAction;
            next();
        }
        break;
    default: break;
    }
}

void UIEffectStandIn::Cover(bool white, float seconds)
{
    if (mHeadless || !mIVBack)
        return;
    // An older fade left running would go on changing the alpha and then hide the new cover too
    // early.
    if (mFade)
        StopCoroutine(mFade);
    mIVBack->SetColor(white ? engine::Color::White() : engine::Color::Black());
    Display();
    mFade = StartCoroutine(FadeOut(seconds));
}

engine::Task UIEffectStandIn::FadeOut(float seconds)
{
    const double start = engine::Time::time;
    for (double elapsed = 0; elapsed < seconds; elapsed = engine::Time::time - start) {
        // Falls in a straight line with engine time: 0.15 s into a fade of 0.3 s the alpha is 0.5.
        mIVBack->SetAlpha(static_cast<float>(1.0 - elapsed / seconds));
        co_await engine::NextFrame();
    }
    // Forgets the id as the coroutine ends, so the next Cover does not try to stop a finished one.
    mFade = 0;
    HideNow();
}

UIEffectStandIn* UIEffectStandIn::Create(engine::Node* parent, bool headless)
{
    auto* node = engine::Node::Create("UIEffectStandIn", parent);
    node->Rect().Stretch();
    auto* image = node->AddComponent<engine::Image>();
    image->raycastTarget = false;
    auto* panel = node->AddComponent<UIEffectStandIn>();
    panel->mIVBack = image;
    panel->mHeadless = headless;
    panel->HideNow();
    return panel;
}
