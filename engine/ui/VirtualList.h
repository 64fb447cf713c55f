#pragma once
#include <functional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/UIEvent.h"

namespace engine {

class ScrollRect;

enum class eListEdge { Top, Bottom };

// A long scrolling list that only keeps items for the rows in view: it asks
// for the item count, each item's size and an item's content by index, and
// recycles the item nodes that scroll out of view. Put it on the node of a
// ScrollRect; items go under the scroll view's content. Vertical lists run
// top to bottom, horizontal ones left to right.
class VirtualList : public Component {
public:
    std::function<int()> itemCount;
    std::function<Vec2(int index)> itemSize;
    // Builds an empty item node under `parent` (usually from a template).
    std::function<Node*(Node* parent)> createItem;
    // Fills a (possibly recycled) item with the content of `index`.
    std::function<void(Node* item, int index)> fillItem;

    bool vertical = true;
    float spacing = 0;
    Padding padding;
    // Extra rows kept beyond the visible area, in canvas units.
    float overscan = 100;

    // Runs when a drag ends with the list at (or pulled past) an end.
    UIEvent<eListEdge> onDragEndAtEdge;

    // Reads count and sizes again and refills the visible items.
    void Refresh();
    // Puts item `index` at the start of the view (clamped to the scroll range).
    void ScrollToIndex(int index);
    // Index range [first, last] shown now; first > last when empty.
    std::pair<int, int> VisibleRange() const { return { mFirst, mLast }; }
    // The item node showing `index`, or none when it is not in view.
    Node* ItemAt(int index) const;
    // Item nodes made so far (shown and pooled).
    int CreatedItemCount() const { return mCreated; }
    // Where item `index` starts along the list, from the content's start.
    float ItemOffset(int index) const;
    float ContentLength() const;
    ScrollRect* GetScrollRect() const { return mScroll; }

protected:
    void Start() override;
    void LateUpdate() override;

private:
    void Rebuild();
    void UpdateVisible(bool refill);
    float ScrollOffset() const;
    void SetScrollOffset(float offset);

    ScrollRect* mScroll = nullptr;
    int mListener = 0;
    std::vector<float> mOffsets; // start of each item, plus the end
    std::vector<Vec2> mSizes;
    struct Shown {
        int index;
        Node* node;
    };
    std::vector<Shown> mShown;
    std::vector<Node*> mPool;
    int mFirst = 0, mLast = -1;
    int mCreated = 0;
    bool mBuilt = false;
};

} // namespace engine
