#pragma once
#include <functional>
#include <string>

#include "engine/core/Task.h"
#include "engine/tween/Tween.h"
#include "framework/UIBase.h"
#include "story/ChapterRecords.h"

namespace engine {
class Image;
class Label;
}

// The title card shown when a root chapter begins: the chapter's title, its
// number picture and a pulsing light, for a given time, after which the
// reading goes on.
class UIReadChapterSplash : public UIBase {
public:
    static constexpr double TITLE_FADE_SECONDS = 1.0;
    static constexpr double LIGHT_PULSE_SECONDS = 0.5;
    static constexpr double HIDE_FADE_SECONDS = 0.5;

    engine::Label* mTVTitle = nullptr;
    engine::Image* mIVNumber = nullptr;
    engine::Image* mIVLight = nullptr;

    // Starts the card (replacing one that shows, whose `done` is dropped):
    // hides it after `seconds` of game time, then calls `done`.
    void StartSplash(const JChapterinfo& chapter, float seconds, std::function<void()> done);
    // The card's own step; StartSplash runs it.
    engine::Task ShowSplash(JChapterinfo chapter, float seconds, std::function<void()> done);
    // Stops the light, hides the card and fades title and light out.
    void Hide() override;
    // Only hides the card; a running card still calls its `done` in time.
    void HideRightNow();
    // Hides the card at once and drops its `done`: the reading it led to is over.
    void StopSplash();
    bool Running() const { return mStep != 0; }

    // The chapter's title as the card shows it.
    static std::string TitleOf(const JChapterinfo& chapter);
    // The name of the chapter's number picture.
    static std::string NumberPictureOf(const JChapterinfo& chapter);

protected:
    void OnDestroy() override;

private:
    void ShowNumber(const JChapterinfo& chapter);
    void KillTweens();

    engine::CoroutineId mStep = 0;
    engine::Tween mTitleFade;
    engine::Tween mLightPulse;
    engine::Tween mLightFade;
};
