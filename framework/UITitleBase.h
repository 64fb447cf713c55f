#pragma once
#include <functional>
#include <string>

#include "engine/core/Component.h"

namespace engine {
class Button;
class Image;
class Node;
} // namespace engine

// Which companion screen a title bar belongs to: each loads its own title
// picture; NONE leaves the title as it is.
enum class eBaseTitleUIType {
    TITLE_TYPE_NONE = 0,
    TITLE_TYPE_SAVE_STORE = 1,
    TITLE_TYPE_READ_STORE = 2,
    TITLE_TYPE_DEBRIS = 3,
    TITLE_TYPE_DIALY = 4,
    TITLE_TYPE_ATTR = 5,
    TITLE_TYPE_MAKER = 6,
    TITLE_TYPE_MAP = 7,
    TITLE_TYPE_NOTES = 8,
    TITLE_TYPE_SYSTEM = 9,
};

// The title bar across the top of a companion screen: a back button, the
// screen's title picture, an optional right button and a bottom rule. The
// screen sets its actions each time it opens.
class UITitleBase : public engine::Component {
public:
    static constexpr float BACK_X = 24;
    static constexpr float BACK_X_NOTCH = 50;
    static constexpr float RIGHT_X = -40;
    static constexpr float RIGHT_X_NOTCH = -115;
    static constexpr float HEIGHT = 140;

    engine::Button* mBtnBack = nullptr;
    engine::Image* mIVTitle = nullptr;
    engine::Button* mBtnRight = nullptr;
    engine::Image* mIVBottom = nullptr;
    std::function<void()> mBackAction;
    std::function<void()> mRightAction;
    eBaseTitleUIType mCurrType = eBaseTitleUIType::TITLE_TYPE_NONE;

    // Builds the bar along the top of `panel` and applies `type` once.
    static UITitleBase* Create(engine::Node* panel, eBaseTitleUIType type);

    void setBaseTitleUI(std::function<void()> backAction, eBaseTitleUIType type);
    void setBaseTitleUI(std::function<void()> backAction, std::function<void()> rightAction, eBaseTitleUIType type);
    // Shows the right button with a picture of its own (a built-in picture name).
    void setRightImage(const std::string& spinePath);

    // The title picture of a type; empty for NONE.
    static const char* TitlePicture(eBaseTitleUIType type);

private:
    void ApplyType(eBaseTitleUIType type);
    void ApplyNotch();
};
