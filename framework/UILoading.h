#pragma once
#include "engine/core/Component.h"
#include "engine/tween/Tween.h"

namespace engine {
class Image;
}

// The loading indicator a component puts over itself while a request runs:
// a see-through cover that takes the reader's taps and a mark spinning
// −180° every 0.3 s. Hiding it destroys it; the owner then forgets it.
class UILoading : public engine::Component {
public:
    engine::Image* mIVCircle = nullptr;

    virtual void Show();
    virtual void Hide();
    bool IsShown() const { return mShown; }

    // Registers the "Prefabs/UILoading" template unless one is registered.
    static void RegisterDefaultPrefab();

protected:
    void OnDestroy() override;

private:
    bool mShown = false;
    engine::Tween mSpin;
};
