#pragma once
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "framework/UIBase.h"

namespace engine {
class Texture;
}
class UIRead;

// A scripted tour of the client's screens in a real window (--tour DIR): the
// run reads by itself (fast, as the explorer's path says) and saves a picture
// of each screen the first time it comes up — the menu, the account panel,
// reading with characters on stage, a choice, a clue, a questioning, the
// diary, an ending, the credits, a share — and, at the first choice, opens
// the reading screen's menus one by one (attributes, notes, clues, diary and
// log, character map, save slots, settings, system menu), takes each one's
// picture and closes it again. Pictures are "NN-name.png"; "tour.txt" lists
// them with the screens they show.
class WindowTour : public UIBase {
public:
    std::string mDir;
    UIRead* mRead = nullptr;
    // Takes the window's picture (set by the program).
    std::function<std::shared_ptr<engine::Texture>()> mGrab;
    // Whether the tour holds reading (the auto-reader waits meanwhile).
    static bool Holding() { return sHolding; }

    // Seconds a screen is given to fade in and lay out before its picture.
    static constexpr double kSettleSeconds = 1.2;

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
    std::vector<UIBase*> Displayed() const;

    std::set<std::string> mTaken;
    std::vector<Step> mMenus;
    size_t mMenu = 0;
    bool mMenusDone = false;
    bool mFastSet = false;
    int mCount = 0;
    std::vector<UIBase*> mBefore;
    static inline bool sHolding = false;
};
