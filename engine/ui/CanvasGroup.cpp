/*
 * Combines the groups found while walking from a node up to its root. Alphas multiply, so 0.5
 * inside 0.5 gives 0.25, while one false flag is enough to turn the result false.
 */
#include "engine/ui/CanvasGroup.h"

#include <algorithm>

#include "engine/core/Node.h"
#include "engine/ui/UISystem.h"

namespace engine {

void CanvasGroup::SetAlpha(float alpha)
{
    alpha = std::clamp(alpha, 0.0f, 1.0f);
    if (alpha == mAlpha)
        return;
    mAlpha = alpha;
}

namespace {
    template <class Fn>
    void ForGroups(const Node* node, Fn&& fn)
    {
        for (const Node* n = node; n; n = n->Parent()) {
            bool stop = false;
            for (CanvasGroup* g : UISystem::Instance().PartsOf(n).groups) {
                // A disabled or destroyed group has no effect, and its ignoreParentGroups does not
                // end the walk either.
                if (!g->enabled || g->IsDestroyed())
                    continue;
                fn(*g);
                stop = stop || g->ignoreParentGroups;
            }
            // Checked after the whole node, so sibling groups on it still count.
            if (stop)
                return;
        }
    }
}

float CanvasGroup::AlphaAt(const Node* node)
{
    float a = 1;
    ForGroups(node, [&](CanvasGroup& g) { a *= g.Alpha(); });
    return a;
}

bool CanvasGroup::InteractableAt(const Node* node)
{
    bool ok = true;
    ForGroups(node, [&](CanvasGroup& g) { ok = ok && g.interactable; });
    return ok;
}

bool CanvasGroup::BlocksRaycastsAt(const Node* node)
{
    bool ok = true;
    ForGroups(node, [&](CanvasGroup& g) { ok = ok && g.blocksRaycasts; });
    return ok;
}

} // namespace engine
