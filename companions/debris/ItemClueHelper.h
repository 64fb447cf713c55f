#pragma once
#include <functional>
#include <memory>

#include "engine/core/Component.h"
#include "story/ReadingRecords.h"

namespace engine {
class Image;
class Label;
class Toggle;
struct Sprite;
}

// One fragment in the clue panel's row: its text, the character it belongs
// to, an unread mark, and two toggles (the card itself and the tick box)
// that always show the same state.
class ItemClueHelper : public engine::Component {
public:
    using ChooseAction = std::function<void(bool isOn, const JClueInfo& clue)>;

    engine::Toggle* mTGBack = nullptr;
    engine::Toggle* mTGRight = nullptr;
    engine::Label* mTVName = nullptr;
    engine::Label* mTVText = nullptr;
    engine::Image* mIVRedPont = nullptr;
    ChooseAction mChooseAction;
    JClueInfo mCurrInfo;
    // The tick's look when a hint set it.
    std::shared_ptr<engine::Sprite> mSPPayBack;
    std::shared_ptr<engine::Sprite> mSPPay;

    void SetData(const JClueInfo& info, ChooseAction action);
    // Ticks the fragment with the hint's look.
    void ChangePayChoose();
    // Unticks it, and gives the tick its own look back.
    void UnChoose();
    bool IsChosen() const;
    bool IsPayChosen() const { return mPayLook; }

private:
    void OnChanged(engine::Toggle* other, bool isOn);
    void SetPayLook(bool pay);

    std::shared_ptr<engine::Sprite> mSPRightBack;
    std::shared_ptr<engine::Sprite> mSPRight;
    bool mPayLook = false;
};
