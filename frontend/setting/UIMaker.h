#pragma once
#include <deque>
#include <string>

#include "engine/tween/Tween.h"
#include "framework/StoryMsgRecords.h"
#include "framework/UIBase.h"

namespace engine {
class Button;
class Image;
}
class TypewriterText;
class UITitleBase;

// The credits page. Each tap on the hand types the next credit line; after
// the final ending (a bonus chapter came with the page) the tap after the
// last line opens the bonus chapter. Opened from the settings or the system
// menu it has no bonus chapter and the hand does nothing.
class UIMaker : public UIBase {
public:
    static constexpr const char* PREFAB = "Prefabs/UIMaker";
    // The credit lines: a text file of the story's content, one line each.
    static constexpr const char* CREDITS_FILE = "credits.txt";
    static constexpr double SECONDS_PER_BYTE = 30.0 / 1000.0;

    engine::Button* mBtnHand = nullptr;
    TypewriterText* mTVHand = nullptr; // the hand's child text
    UITitleBase* mTitleBase = nullptr;
    std::deque<std::string> mLines;
    JChapterinfo mEggChapter;

    void Start() override;
    void AnalysisMsg(MsgBase& msg) override;
    void Hide() override;

    void DOShowMaker(const MsgMaker& msg);
    void DOOnclick();

    // The time a line takes to type: its UTF-8 bytes × 30 ms.
    static double TypeSeconds(const std::string& line);
    // The credit lines of a text: one per line, blank ones left out.
    static std::deque<std::string> SplitLines(const std::string& text);

    static void RegisterDefaultPrefab();

private:
    void LoadLines();
    void StartBreathing();
    bool HasEgg() const { return mEggChapter.chapterid > 0; }
    std::string mCredits;
    bool mCreditsLoaded = false;
    engine::Tween mBreath;
    bool mWired = false;
};
