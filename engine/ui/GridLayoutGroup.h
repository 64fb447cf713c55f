#pragma once
#include "engine/ui/LayoutGroup.h"

namespace engine {

enum class eGridConstraint { Flexible, FixedColumnCount, FixedRowCount };
enum class eGridAxis { Horizontal, Vertical };

// Children in cells of one size, filling rows (or columns) from the top-left.
class GridLayoutGroup : public LayoutGroup {
public:
    Vec2 cellSize { 100, 100 };
    Vec2 spacing {};
    eGridAxis startAxis = eGridAxis::Horizontal;
    eGridConstraint constraint = eGridConstraint::Flexible;
    int constraintCount = 2;

    void SetLayout(Vec2 size) override;
    Vec2 PreferredSize() override;
    void AddLayoutInputs(LayoutWords& out) const override;

private:
    // Columns and rows for `count` children in a group `width` wide.
    std::pair<int, int> Grid(int count, Vec2 size) const;
};

} // namespace engine
