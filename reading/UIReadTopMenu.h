#pragma once
#include <string>

#include "engine/tween/Tween.h"
#include "framework/MonoBase.h"
#include "reading/ReadEnums.h"

namespace engine {
class Button;
class Label;
class Node;
}

// The row of buttons over the reading screen that leads to the companion
// screens (clues, diary, characters, attributes, system menu). Each tap
// sends TopMenuClick (6026) with its entry; the controller decides what
// opens. The clue button counts the clues found (39), and the clue, map and
// attribute buttons carry a red point for news (40).
class UIReadTopMenu : public UIShowBase {
public:
    // The name of a button's red point child.
    static constexpr const char* RED_POINT = "IVRedPoint";
    // The clue button's bounce when a clue is found: to this scale and back.
    static constexpr float DEBRIS_BOUNCE_SCALE = 1.2f;
    static constexpr double DEBRIS_BOUNCE_SECONDS = 1.0;
    // UISetDebris values: keep the count, or count one more clue.
    static constexpr int DEBRIS_KEEP = -1;
    static constexpr int DEBRIS_ADD_ONE = -2;

    engine::Button* mBtnDebris = nullptr;
    engine::Button* mBtnDialy = nullptr;
    engine::Button* mBtnMap = nullptr;
    engine::Button* mBtnAttr = nullptr;
    engine::Button* mBtnSystem = nullptr;
    // The clue counter, "(found/all)".
    engine::Label* mTVDebris = nullptr;

    int mCurrDebris = 0;
    int mAllDebris = 0;

    void Start() override;
    void OnDestroy() override;
    void AnalysisMsg(MsgBase& msg) override;

    void SetDebris(int curr, int all);
    // Shows or hides the red point of an entry; entries without one are ignored.
    void ShowReadPoint(eReadTopMenuType type, bool show);
    // Hides the red points of the attribute, clue and map buttons.
    void ClearAllPoints();
    // The red point of an entry's button; none for entries without one.
    engine::Node* RedPoint(eReadTopMenuType type) const;
    engine::Button* ButtonOf(eReadTopMenuType type) const;
    void OnMenuClick(eReadTopMenuType type);

    static std::string DebrisText(int curr, int all);

private:
    void UpdateDebrisText();
    void BounceDebris();

    engine::Tween mBounce;
    bool mWired = false;
};
