#pragma once
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/ui/Alignment.h"

namespace engine {

class Node;

// A record of what a layout read, as words: written after a layout, or
// checked against the record kept from then (stopping at the first
// difference is up to the caller: Differs() turns true there).
class LayoutWords {
public:
    void Write(std::vector<uint32_t>& out)
    {
        out.clear();
        mOut = &out;
        mSame = true;
    }
    void Check(const std::vector<uint32_t>& expected)
    {
        mOut = nullptr;
        mExpected = expected.data();
        mSize = expected.size();
        mAt = 0;
        mSame = true;
    }
    void Add(uint32_t word)
    {
        if (mOut) {
            mOut->push_back(word);
            return;
        }
        mSame = mSame && mAt < mSize && mExpected[mAt] == word;
        ++mAt;
    }
    void AddBytes(const void* data, size_t words)
    {
        if (mOut) {
            size_t at = mOut->size();
            mOut->resize(at + words);
            std::memcpy(mOut->data() + at, data, words * 4);
            return;
        }
        mSame = mSame && mAt + words <= mSize && std::memcmp(mExpected + mAt, data, words * 4) == 0;
        mAt += words;
    }
    template <class T>
    void AddValue(const T& value)
    {
        static_assert(std::is_trivially_copyable_v<T> && sizeof(T) % 4 == 0);
        AddBytes(&value, sizeof(T) / 4);
    }
    bool Differs() const { return !mSame; }
    // After checking a whole record: it is word for word the one kept.
    bool Same() const { return mSame && mAt == mSize; }

private:
    std::vector<uint32_t>* mOut = nullptr;
    const uint32_t* mExpected = nullptr;
    size_t mSize = 0, mAt = 0;
    bool mSame = true;
};

// Space kept free inside a layout group's rectangle.
struct Padding {
    float left = 0, right = 0, top = 0, bottom = 0;
};

// Base of the layout groups: places the active children of its node (those
// without LayoutElement::ignoreLayout) inside its rectangle, minus padding.
// Placement runs in the UI's layout pass, so children end up anchored to the
// group's top-left corner with their positions and sizes set.
class LayoutGroup : public Component {
public:
    Padding padding;
    eAlignment childAlignment = eAlignment::UpperLeft;

    // Called by the layout pass with the group's size in canvas units.
    virtual void SetLayout(Vec2 size) = 0;
    // The size the group wants to fit its children.
    virtual Vec2 PreferredSize() = 0;
    virtual Vec2 MinSize() { return PreferredSize(); }

    // Children that take part, in order.
    std::vector<Node*> LayoutChildren() const;

    // Appends every field of the group its layout reads. The UI skips a
    // canvas's layout while these and all its other inputs stay the same, so
    // a field missing here leaves the screen stale when it alone changes.
    virtual void AddLayoutInputs(LayoutWords& out) const;

protected:
    // Puts a child's top-left corner at (x, y) from the group's top-left
    // (y downwards) with the given size.
    static void PlaceChild(Node* child, float x, float y, Vec2 size, Vec2 groupSize);
};

// How big a node wants to be: what its LayoutElement says, else its layout
// group or label, else its current size.
struct LayoutSizes {
    Vec2 min, preferred, flexible;
};
LayoutSizes GetLayoutSizes(Node* node);

} // namespace engine
