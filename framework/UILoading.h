#pragma once
#include "engine/core/Component.h"

// The loading indicator a component puts over itself while a request runs.
// Hiding it destroys it; the owner then forgets it.
class UILoading : public engine::Component {
public:
    engine::Node* mIVCircle = nullptr;

    virtual void Show();
    virtual void Hide();
    bool IsShown() const { return mShown; }

    // Registers the "Prefabs/UILoading" template unless one is registered.
    static void RegisterDefaultPrefab();

private:
    bool mShown = false;
};
