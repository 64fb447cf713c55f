#pragma once
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "story/ContentRecords.h"

namespace engine {
class Image;
class Label;
class Toggle;
struct Sprite;
}
class BtnTxtHelper;
class IOptionSelectListener;

// One option of the choice panel: shows the option's text on a background
// that follows the toggle's value, a rank badge for multiple choices, and
// reports marks and unmarks to its listener (the panel).
class ToggleImageHelper : public engine::Component {
public:
    std::shared_ptr<engine::Sprite> mBGSpriteNor;
    std::shared_ptr<engine::Sprite> mBGSpriteSel;
    std::shared_ptr<engine::Sprite> mBGNumberNor;
    std::shared_ptr<engine::Sprite> mBGNumberOne;
    std::shared_ptr<engine::Sprite> mBGNumberTwo;
    std::shared_ptr<engine::Sprite> mBGNumberThree;
    engine::Image* mIVBack = nullptr;
    engine::Image* mIVCheck = nullptr;
    engine::Label* mTVCont = nullptr;
    engine::Toggle* mToggle = nullptr;
    engine::Color mColorTextOn {};
    engine::Color mColorTextOff {};
    int mOptType = 0;
    JOption mOption;
    IOptionSelectListener* mSelectListener = nullptr;
    BtnTxtHelper* mTxtColorHelper = nullptr;

    void Start() override;

    // The rank badge belongs to multiple choices only.
    void setType(int optType);
    void setOption(const JOption& option, IOptionSelectListener* listener);
    // Applies the marked or unmarked look and tells the listener.
    void ChangeImag(bool on);
    // Lets the reader pick the option, or not, with the label following.
    void OpenClickEffect(bool open);
    // A disabled option is shown at half opacity and cannot be picked.
    void SetEnable(bool enable);
    void SetNumberSprite(const std::shared_ptr<engine::Sprite>& badge);

private:
    bool mWired = false;
};
