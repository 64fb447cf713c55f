/*
 * Plays the timed entry screen: notes fade in and out, a headphone hint follows, then the caller's
 * `next` runs and the loading mark starts. Fades run beside the coroutine, whose waits alone set
 * the pace.
 */
#include "startup/entry/UIEntry.h"

#include "engine/core/Node.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"

void UIEntry::Start()
{
    MsgIds = {};
    RegistMsg(MsgIds);
}

engine::Task UIEntry::ShowSplash(std::function<void()> next)
{
    Display();
    co_await engine::NextFrame();
    FadeTo(TvNoteTitle, 1, 0.2);
    FadeTo(TvNoteText, 1, 0.2);
    // FadeTo returns at once, so the 0.2 s fade lies within these 1.5 s. This wait and the one
    // below add up to kSplashSeconds, which has to change with them.
    co_await engine::WaitSeconds(1.5);
    FadeTo(TvNoteTitle, 0, 0.2);
    FadeTo(TvNoteText, 0, 0.2);
    FadeTo(HeadsetTip, 1, 1.5);
    FadeTo(HeadsetText, 1, 1.5);
    co_await engine::WaitSeconds(2.5);
    if (next)
        next();
    StartLoadingMark();
}

void UIEntry::ShowLoadingOnly()
{
    Display();
    StartLoadingMark();
}

void UIEntry::FadeTo(engine::Node* node, float alpha, double seconds)
{
    // Nodes are optional: one that is unset or has no Graphic is skipped, and the splash keeps its
    // timing.
    if (!node)
        return;
    auto* graphic = node->GetComponent<engine::Graphic>();
    if (!graphic)
        return;
    engine::Tweens::To([graphic] { return graphic->GetColor().a; }, [graphic](float a) { graphic->SetAlpha(a); }, alpha, seconds)
        .SetTarget(this)
        .SetLink(node);
}

void UIEntry::StartLoadingMark()
{
    if (IVLoadingAbove) {
        // -180 degrees every 0.3 s, added up without end.
        engine::Tweens::Rotate(IVLoadingAbove, -180, 0.3).SetLoops(-1, engine::eLoopType::Incremental).SetTarget(this);
    }
    if (mLoadingParent)
        if (auto* group = mLoadingParent->GetComponent<engine::CanvasGroup>())
            engine::Tweens::To([group] { return group->Alpha(); }, [group](float a) { group->SetAlpha(a); }, 1.0f, 1.5)
                .SetTarget(this)
                .SetLink(mLoadingParent);
}
