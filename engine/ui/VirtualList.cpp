/*
 * Turns a list of any length into running offsets and binds a small set of reused nodes to the
 * indexes near the view. Refresh has Rebuild read the count and sizes, clamps the scroll position
 * and refills what is shown; from then on LateUpdate works out the index range and rebinds nodes
 * when it changes. Scrolling moves the content node, so shown items keep their place inside it.
 * mSizes and mOffsets are a snapshot: once built, a changed count or size takes effect at the next
 * Refresh.
 */
#include "engine/ui/VirtualList.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/UISystem.h"

namespace engine {

void VirtualList::Start()
{
    mScroll = GetComponent<ScrollRect>();
    if (!mScroll || !mScroll->content) {
        Log::Error("VirtualList needs a ScrollRect with content on its node");
        return;
    }
    mScroll->vertical = vertical;
    mScroll->horizontal = !vertical;
    mListener = mScroll->onEndDrag.AddListener([this](const PointerEventData&) {
        Vec2 n = mScroll->NormalizedPosition();
        // Flipping x makes 1 mean the start of the list on both axes, so Top also stands for the
        // left end of a horizontal list and Bottom for the right.
        float v = vertical ? n.y : 1 - n.x;
        if (v >= 1)
            onDragEndAtEdge.Invoke(eListEdge::Top);
        else if (v <= 0)
            onDragEndAtEdge.Invoke(eListEdge::Bottom);
    });
    // An earlier Refresh or ScrollToIndex may already have built the list.
    if (!mBuilt)
        Refresh();
}

float VirtualList::ItemOffset(int index) const
{
    if (mOffsets.empty())
        return 0;
    // mOffsets has one entry more than there are items, so an index equal to the count gives the
    // end of the last item.
    index = std::clamp(index, 0, int(mOffsets.size()) - 1);
    return mOffsets[index];
}

float VirtualList::ContentLength() const
{
    if (mOffsets.empty())
        return vertical ? padding.top + padding.bottom : padding.left + padding.right;
    return mOffsets.back() + (vertical ? padding.bottom : padding.right);
}

Node* VirtualList::ItemAt(int index) const
{
    for (auto& s : mShown)
        if (s.index == index)
            return s.node;
    return nullptr;
}

void VirtualList::Rebuild()
{
    int count = itemCount ? std::max(0, itemCount()) : 0;
    mSizes.resize(count);
    mOffsets.resize(count + 1);
    float pos = vertical ? padding.top : padding.left;
    for (int i = 0; i < count; ++i) {
        Vec2 size = itemSize ? itemSize(i) : Vec2 { 100, 100 };
        // Negative sizes would let offsets run backwards, and the binary searches in UpdateVisible
        // need them ascending.
        mSizes[i] = { std::max(size.x, 0.0f), std::max(size.y, 0.0f) };
        mOffsets[i] = pos;
        // Spacing goes between items, not after the last. With top padding 10, spacing 5 and two
        // items 50 high, the offsets are 10, 65 and the end 115.
        pos += (vertical ? mSizes[i].y : mSizes[i].x) + (i + 1 < count ? spacing : 0);
    }
    mOffsets[count] = pos;
    if (count == 0)
        mOffsets.clear();
    if (!mScroll || !mScroll->content)
        return;
    // The content runs from the view's start; its length is the list's.
    auto& rt = mScroll->content->Rect();
    // The content stretches across the view and is pinned at its start. Only the cross-axis
    // position is reset; the other coordinate is the scroll offset and has to survive a rebuild.
    if (vertical) {
        rt.anchorMin = { 0, 1 };
        rt.anchorMax = { 1, 1 };
        rt.pivot = { 0, 1 };
        rt.sizeDelta = { 0, ContentLength() };
        rt.anchoredPosition.x = 0;
    } else {
        rt.anchorMin = { 0, 0 };
        rt.anchorMax = { 0, 1 };
        rt.pivot = { 0, 1 };
        rt.sizeDelta = { ContentLength(), 0 };
        rt.anchoredPosition.y = 0;
    }
    mBuilt = true;
}

float VirtualList::ScrollOffset() const
{
    if (!mScroll || !mScroll->content)
        return 0;
    auto& p = mScroll->content->Rect().anchoredPosition;
    // Scrolling forward moves the content up (y grows) or left (x falls), hence the sign change
    // for horizontal lists.
    return vertical ? p.y : -p.x;
}

void VirtualList::SetScrollOffset(float offset)
{
    auto& p = mScroll->content->Rect().anchoredPosition;
    if (vertical)
        p.y = offset;
    else
        p.x = -offset;
}

void VirtualList::Refresh()
{
    // Allows a call before Start has looked up the scroll view.
    if (!mScroll)
        mScroll = GetComponent<ScrollRect>();
    Rebuild();
    // Clamp a scroll position left beyond the new end.
    if (mScroll && mScroll->content) {
        Node* view = mScroll->viewport ? mScroll->viewport : GetNode();
        // The clamp below needs the view's computed size, so a layout is forced if the view has
        // not been through one.
        if (!view->Rect().layoutPass)
            UISystem::Instance().UpdateLayout();
        float viewLen = vertical ? view->Rect().computedSize.y : view->Rect().computedSize.x;
        float maxOffset = std::max(0.0f, ContentLength() - viewLen);
        SetScrollOffset(std::clamp(ScrollOffset(), 0.0f, maxOffset));
    }
    UpdateVisible(true);
}

void VirtualList::ScrollToIndex(int index)
{
    if (!mScroll || !mScroll->content)
        mScroll = GetComponent<ScrollRect>();
    if (!mScroll || !mScroll->content)
        return;
    if (!mBuilt)
        Rebuild();
    Node* view = mScroll->viewport ? mScroll->viewport : GetNode();
    if (!view->Rect().layoutPass)
        UISystem::Instance().UpdateLayout();
    float viewLen = vertical ? view->Rect().computedSize.y : view->Rect().computedSize.x;
    float maxOffset = std::max(0.0f, ContentLength() - viewLen);
    // The leading padding is taken off so the item rests where item 0 does at offset 0: an item at
    // 65 with padding 10 scrolls to 55.
    float start = mOffsets.empty() ? 0 : ItemOffset(index) - (vertical ? padding.top : padding.left);
    SetScrollOffset(std::clamp(start, 0.0f, maxOffset));
    mScroll->StopMovement();
    UpdateVisible(false);
}

void VirtualList::LateUpdate()
{
    if (mScroll)
        UpdateVisible(false);
}

void VirtualList::UpdateVisible(bool refill)
{
    if (!mScroll || !mScroll->content)
        return;
    Node* content = mScroll->content;
    Node* view = mScroll->viewport ? mScroll->viewport : GetNode();
    float viewLen = vertical ? view->Rect().computedSize.y : view->Rect().computedSize.x;
    int count = int(mSizes.size());
    int first = 0, last = -1;
    if (count > 0) {
        float from = ScrollOffset() - overscan, to = ScrollOffset() + viewLen + overscan;
        // The first item that ends after `from`, the last that starts before `to`.
        first = int(std::upper_bound(mOffsets.begin() + 1, mOffsets.end(), from) - (mOffsets.begin() + 1));
        // With offsets 10, 65, 115 and `to` at 65, the search stops at index 1 and last becomes 0:
        // an item starting exactly at the limit is left out.
        last = int(std::lower_bound(mOffsets.begin(), mOffsets.end() - 1, to) - mOffsets.begin()) - 1;
        first = std::clamp(first, 0, count - 1);
        last = std::clamp(last, -1, count - 1);
    }
    // Nothing to do while the range stands, as shown nodes travel with their content parent. A
    // refill must go on, because sizes or data may differ for the same indexes.
    if (!refill && first == mFirst && last == mLast)
        return;
    // Items that left the range go to the pool.
    std::vector<Shown> keep;
    for (auto& s : mShown) {
        // On a refill every node goes through the pool, which is used last in, first out, so an
        // index can come back on a different node. Pointers from ItemAt should not be kept across
        // a Refresh.
        if (!refill && s.index >= first && s.index <= last) {
            keep.push_back(s);
        } else {
            s.node->SetActive(false);
            mPool.push_back(s.node);
        }
    }
    mShown = std::move(keep);
    for (int i = first; i <= last; ++i) {
        if (ItemAt(i))
            continue;
        Node* node = nullptr;
        if (!mPool.empty()) {
            node = mPool.back();
            mPool.pop_back();
        } else if (createItem) {
            node = createItem(content);
            if (!node)
                continue;
            if (node->Parent() != content)
                node->SetParent(content);
            ++mCreated;
        } else {
            continue;
        }
        node->SetActive(true);
        auto& rt = node->Rect();
        rt.anchorMin = rt.anchorMax = { 0, 1 };
        rt.sizeDelta = mSizes[i];
        float along = mOffsets[i];
        float across = vertical ? padding.left : padding.top;
        float x = vertical ? across : along, y = vertical ? along : across;
        // Places the pivot, measured from the content's top left with y pointing up. An item at y
        // 65, 50 high with pivot.y 0.5, gets -(65 + 25) = -90.
        rt.anchoredPosition = { x + rt.pivot.x * mSizes[i].x, -(y + (1 - rt.pivot.y) * mSizes[i].y) };
        if (fillItem)
            fillItem(node, i);
        mShown.push_back({ i, node });
    }
    // Scrolling back appends lower indexes after the kept ones, so the order is restored here.
    std::sort(mShown.begin(), mShown.end(), [](const Shown& a, const Shown& b) { return a.index < b.index; });
    mFirst = first;
    mLast = last;
}

} // namespace engine
