#pragma once
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "framework/UIBase.h"

namespace engine {
class Node;
class Texture;
}
class UIRead;
class UIOption;

// A scripted tour of the client's screens in a real window (--tour DIR): the
// run reads by itself in fast reading, as its explored path says, and saves
// a picture of each screen the first time it comes up: the account panel,
// the menu, reading with characters on stage, a choice, a guide, a clue, the
// diary at a section's end, a questioning, the clue panel at a reasoning
// node and its result, an ending, death and revive, the credits, a share.
// At the first choice it opens the reading screen's menus one by one
// (attributes, notes, clues, diary, log, character map, save slots,
// settings, system menu), takes each one's picture and closes it again.
//
// Each picture is "NAME.png"; "tour.jsonl" gets a line for each with what
// was on screen: the visible labels with Chinese text, where they are and
// the screen each belongs to,
// the reading screen's text panel when it shows, and whatever else is drawn
// over that panel. A second run into the same folder (another story line)
// adds only the screens not pictured yet.
class WindowTour : public UIBase {
public:
    std::string mDir;
    UIRead* mRead = nullptr;
    UIOption* mOption = nullptr;
    // Takes the window's picture (set by the program).
    std::function<std::shared_ptr<engine::Texture>()> mGrab;
    // Whether the tour holds reading (the auto-reader waits meanwhile).
    static bool Holding() { return sHolding; }

    // Seconds (of the client's clock) a screen is given to fade in and lay
    // out before its picture.
    static constexpr double kSettleSeconds = 1.2;
    // The menu, after the account panel's fade and the toast of logging in.
    static constexpr double kMenuSeconds = 2.0;
    // A menu's screen, after the guide it may bring is closed again.
    static constexpr double kMenuSettleSeconds = 2.6;
    // A label's visible box narrower or lower than this holds no readable text.
    static constexpr float kMinTextPixels = 16;

    void Start() override;
    void Update() override;
    void AnalysisMsg(MsgBase& msg) override;
    bool OpenFadeTranlate() const override { return false; }

private:
    struct Step {
        std::string name;
        std::function<void()> open;
    };
    void Shoot(const std::string& name, double delay = kSettleSeconds);
    void Save(const std::string& name);
    void RunMenus();
    void NextMenu();
    void CloseOpened();
    std::vector<UIBase*> Displayed() const;
    std::string Describe() const;

    std::set<std::string> mTaken;
    std::vector<Step> mMenus;
    size_t mMenu = 0;
    bool mMenusDone = false;
    // The characters' last change on stage (-1: none yet).
    double mStageAt = -1;
    double mFastTriedAt = -1;
    static constexpr double kFastCheckSeconds = 0.25;
    std::vector<UIBase*> mBefore;
    static inline bool sHolding = false;
};
