#pragma once
#include <functional>

#include "engine/core/Component.h"

namespace engine {
class Button;
class Image;
class Label;
class Node;
} // namespace engine

// What a companion screen's list shows instead of its content.
enum class eDataState {
    TYPE_HIDE = 0,
    TYPE_ERROR_NET = 1,
    TYPE_EMPTY_REASON_NOTE = 2,
    TYPE_EMPTY_DEBRIS = 3,
    TYPE_EMPTY_MAP = 4,
};

// The empty and error view over a screen's content: a picture, a line of
// text and, after a network error, a retry button that sends the screen's
// request again.
class UIStateHelper : public engine::Component {
public:
    engine::Image* mIVState = nullptr;
    engine::Label* mTVState = nullptr;
    engine::Button* mBtnRetry = nullptr;
    eDataState mCurrType = eDataState::TYPE_HIDE;
    std::function<void()> mActionRetry;

    // Builds the view over the whole of `parent`, hidden.
    static UIStateHelper* Create(engine::Node* parent);

    // Shows the state (TYPE_HIDE hides the view). The retry button is shown
    // and acts only after a network error that came with a retry action.
    void SetState(eDataState state, std::function<void()> retryAction = {});

    // The retry button's action.
    void OnRetry();

    static const char* StatePicture(eDataState state);
    static const char* StateText(eDataState state);
};
