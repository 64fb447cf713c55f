/*
 * Places children in equal cells. Grid turns a child count and a size into columns and rows, and
 * both PreferredSize and SetLayout build on it, so measuring and placing follow the same rule.
 * PreferredSize departs from it only for a flexible group that has no width yet.
 */
#include "engine/ui/GridLayoutGroup.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Node.h"

namespace engine {

std::pair<int, int> GridLayoutGroup::Grid(int count, Vec2 size) const
{
    if (count <= 0)
        return { 0, 0 };
    int cols = 1;
    if (constraint == eGridConstraint::FixedColumnCount) {
        cols = std::max(1, constraintCount);
    } else if (constraint == eGridConstraint::FixedRowCount) {
        int rows = std::max(1, constraintCount);
        cols = (count + rows - 1) / rows;
    } else {
        float inner = size.x - padding.left - padding.right;
        // n cells need n - 1 gaps, so one spacing is added to the width before dividing: inner
        // 320, cells of 100 and spacing 10 give floor(330.001 / 110) = 3. The 0.001 keeps rounding
        // errors from costing an exact fit its last column.
        cols = std::max(1, int(std::floor((inner + spacing.x + 0.001f) / (cellSize.x + spacing.x))));
    }
    cols = std::min(cols, count);
    int rows = (count + cols - 1) / cols;
    return { cols, rows };
}

void GridLayoutGroup::AddLayoutInputs(LayoutWords& out) const
{
    LayoutGroup::AddLayoutInputs(out);
    out.AddValue(cellSize);
    out.AddValue(spacing);
    out.Add(uint32_t(startAxis));
    out.Add(uint32_t(constraint));
    out.Add(uint32_t(constraintCount));
}

Vec2 GridLayoutGroup::PreferredSize()
{
    int n = int(LayoutChildren().size());
    Vec2 own = GetNode()->Rect().computedSize;
    auto [cols, rows] = Grid(n, own);
    // Without a width nothing limits the columns, so a near-square grid is assumed: 7 children
    // give 3 columns and 3 rows.
    if (constraint == eGridConstraint::Flexible && own.x <= 0)
        cols = std::max(1, int(std::ceil(std::sqrt(float(n))))), rows = n ? (n + cols - 1) / cols : 0;
    return { padding.left + padding.right + cols * cellSize.x + std::max(0, cols - 1) * spacing.x,
        padding.top + padding.bottom + rows * cellSize.y + std::max(0, rows - 1) * spacing.y };
}

void GridLayoutGroup::SetLayout(Vec2 size)
{
    auto children = LayoutChildren();
    int n = int(children.size());
    auto [cols, rows] = Grid(n, size);
    if (n == 0)
        return;
    float usedW = cols * cellSize.x + (cols - 1) * spacing.x;
    float usedH = rows * cellSize.y + (rows - 1) * spacing.y;
    float innerW = size.x - padding.left - padding.right, innerH = size.y - padding.top - padding.bottom;
    float x0 = padding.left + (innerW - usedW) * HorizontalFraction(childAlignment);
    float y0 = padding.top + (innerH - usedH) * VerticalFraction(childAlignment);
    for (int i = 0; i < n; ++i) {
        // With 5 children in 3 columns and 2 rows, child 3 lands in column 0, row 1 on the
        // horizontal axis but in column 1, row 1 on the vertical one.
        int col = startAxis == eGridAxis::Horizontal ? i % cols : i / rows;
        int row = startAxis == eGridAxis::Horizontal ? i / cols : i % rows;
        PlaceChild(children[i], x0 + col * (cellSize.x + spacing.x), y0 + row * (cellSize.y + spacing.y), cellSize, size);
    }
}

} // namespace engine
