#pragma once
#include "engine/ui/LayoutGroup.h"

namespace engine {

// Children in one row or column with `spacing` between them. With
// childControlWidth/Height the group sets the children's sizes (preferred
// size, plus a share of the space left for flexible children or when
// childForceExpand is on); otherwise it only positions them.
class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
public:
    float spacing = 0;
    bool childControlWidth = false, childControlHeight = false;
    bool childForceExpandWidth = false, childForceExpandHeight = false;
    bool reverseArrangement = false;

    void SetLayout(Vec2 size) override;
    Vec2 PreferredSize() override;
    Vec2 MinSize() override;
    void AddLayoutInputs(LayoutWords& out) const override;

protected:
    explicit HorizontalOrVerticalLayoutGroup(bool vertical)
        : mVertical(vertical)
    {
    }

private:
    Vec2 Total(bool preferred);
    bool mVertical;
};

// Children in a row, left to right.
class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
public:
    HorizontalLayoutGroup()
        : HorizontalOrVerticalLayoutGroup(false)
    {
    }
};

// Children in a column, top to bottom.
class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
public:
    VerticalLayoutGroup()
        : HorizontalOrVerticalLayoutGroup(true)
    {
    }
};

} // namespace engine
