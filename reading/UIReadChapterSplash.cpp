/*
 * Runs the chapter title card as one coroutine: it shows the card, fades the title in, picks the
 * number picture, pulses the light, waits, then hides the card and calls the caller's callback.
 * mStep holds the running coroutine and three handles hold the tweens, so that a restart, a stop
 * or destruction can cancel what is still moving. Both the normal end and an outside Hide fade
 * title and light out, while StopSplash cuts everything off.
 */
#include "reading/UIReadChapterSplash.h"

#include <string_view>

#include "engine/tween/Tweens.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "framework/UIPictures.h"

namespace {
std::string ReplaceAll(std::string text, std::string_view from, std::string_view to)
{
    // The search resumes behind the inserted text, so a replacement that contains `from` is not
    // replaced again. `from` must not be empty: it would match at each position and the loop would
    // not end.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

engine::Tween FadeTo(engine::Graphic* graphic, float alpha, double seconds, const engine::Component* link)
{
    return engine::Tweens::To([graphic] { return graphic->GetColor().a; }, [graphic](float a) { graphic->SetAlpha(a); }, alpha, seconds)
        .SetTarget(graphic)
        .SetLink(link);
}
}

// "高中生" is shown as "学生".
std::string UIReadChapterSplash::TitleOf(const JChapterinfo& chapter) { return ReplaceAll(chapter.title, "高中", "学"); }

std::string UIReadChapterSplash::NumberPictureOf(const JChapterinfo& chapter)
{
    // A branch stands beside the numbered chapters: it shows its title only.
    if (chapter.branchid > 0)
        return {};
    return UIPictures::CHAPTER_NUMBER_PREFIX + std::to_string(chapter.index);
}

void UIReadChapterSplash::StartSplash(const JChapterinfo& chapter, float seconds, std::function<void()> done)
{
    if (mStep)
        StopCoroutine(mStep);
    mStep = 0;
    mStep = StartCoroutine(ShowSplash(chapter, seconds, std::move(done)));
}

// Chapter and callback are taken by value, so the coroutine keeps its own copies across the wait.
engine::Task UIReadChapterSplash::ShowSplash(JChapterinfo chapter, float seconds, std::function<void()> done)
{
    Display();
    // A fade-out left by an earlier Hide would otherwise pull the same alphas down against the new
    // fade-in.
    KillTweens();
    if (mTVTitle) {
        mTVTitle->SetText(TitleOf(chapter));
        mTVTitle->SetAlpha(0);
        mTitleFade = FadeTo(mTVTitle, 1, TITLE_FADE_SECONDS, this);
    }
    ShowNumber(chapter);
    if (mIVLight) {
        mIVLight->SetAlpha(0);
        mLightPulse = FadeTo(mIVLight, 1, LIGHT_PULSE_SECONDS, this).SetLoops(-1, engine::eLoopType::Yoyo);
    }
    co_await engine::WaitSeconds(seconds);
    // Cleared before `done` runs: Running() is then false, and a `done` that starts another card
    // does not stop this coroutine from inside itself.
    mStep = 0;
    Hide();
    if (done)
        done();
}

void UIReadChapterSplash::ShowNumber(const JChapterinfo& chapter)
{
    if (!mIVNumber)
        return;
    // A chapter without its number picture shows none rather than a blank plate.
    const std::string name = NumberPictureOf(chapter);
    auto picture = name.empty() ? nullptr : UIPictures::Get(name);
    mIVNumber->SetSprite(picture);
    mIVNumber->SetAlpha(picture ? 1.0f : 0.0f);
}

void UIReadChapterSplash::Hide()
{
    // The pulse loops without end, so it has to go before the light's fade-out, or both would
    // write the same alpha.
    mLightPulse.Kill();
    UIBase::Hide();
    mTitleFade.Kill();
    mLightFade.Kill();
    if (mTVTitle)
        mTitleFade = FadeTo(mTVTitle, 0, HIDE_FADE_SECONDS, this);
    if (mIVLight)
        mLightFade = FadeTo(mIVLight, 0, HIDE_FADE_SECONDS, this);
}

void UIReadChapterSplash::HideRightNow() { HideNow(); }

void UIReadChapterSplash::StopSplash()
{
    if (mStep)
        StopCoroutine(mStep);
    mStep = 0;
    KillTweens();
    HideNow();
}

void UIReadChapterSplash::KillTweens()
{
    mTitleFade.Kill();
    mLightPulse.Kill();
    mLightFade.Kill();
}

void UIReadChapterSplash::OnDestroy()
{
    KillTweens();
    UIBase::OnDestroy();
}
