#pragma once
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/ui/UIEvent.h"

namespace engine {
class Slider;
}
class AskSelectPoint;

// The row of points over a questioning scene: one point per question, the
// one asked now lit, the answered ones marked right or wrong in order.
class AskSliderHelper : public engine::Component {
public:
    // Distance between two points.
    static constexpr float PerWidth = 150;

    // The template a point is built from (a registered element template).
    std::string mAskPointPre;
    engine::Slider* mSliTarget = nullptr;
    std::vector<AskSelectPoint*> mCurrPoint;
    // The next point to mark.
    int mCurIndex = 0;
    // Used only by a layout check.
    int TestCount = 0;
    // Raised when the last point has been marked.
    engine::UIEvent<> OnAllPointSelected;

    // Builds `count` fresh points, the first lit; none (and an error in the
    // log) for a count of zero or less.
    void CreateAskSlider(int count);
    // Every point back to not reached, the first lit.
    void ResetLastSlider();
    // Marks the current point right or wrong and lights the next one.
    void SelectCurrentPoint(bool right);

    void OnDestroy() override;

private:
    void DestroyPoints();
};
