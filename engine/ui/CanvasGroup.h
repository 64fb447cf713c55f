#pragma once
#include "engine/core/Component.h"

namespace engine {

class Node;

// Fades and locks a whole subtree: `alpha` multiplies the opacity of every
// graphic below, `interactable` false disables every selectable below, and
// `blocksRaycasts` false lets pointers pass through the subtree. Groups nest
// (alphas multiply) unless `ignoreParentGroups`. Panels fade with this.
class CanvasGroup : public Component {
public:
    float Alpha() const { return mAlpha; }
    void SetAlpha(float alpha);
    WatchedFlag interactable = true;
    WatchedFlag blocksRaycasts = true;
    WatchedFlag ignoreParentGroups = false;

    // The combined effect of the groups on `node` and above it.
    static float AlphaAt(const Node* node);
    static bool InteractableAt(const Node* node);
    static bool BlocksRaycastsAt(const Node* node);

private:
    float mAlpha = 1;
};

} // namespace engine
