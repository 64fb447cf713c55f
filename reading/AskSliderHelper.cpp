/*
 * Keeps a row of points and a slider in step with the questions answered. CreateAskSlider must
 * build the row first; each SelectCurrentPoint then marks the point at mCurIndex, advances the
 * index and the slider together, and lights the next point or raises the finishing event.
 * ResetLastSlider rewinds the same points without rebuilding them.
 */
#include "reading/AskSliderHelper.h"

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/ui/Slider.h"
#include "framework/Prefabs.h"
#include "reading/AskSelectPoint.h"

void AskSliderHelper::CreateAskSlider(int count)
{
    // A bad count returns before anything is torn down, so an existing row stays.
    if (count <= 0) {
        engine::Log::Error("辩驳题目数量错误:" + std::to_string(count));
        return;
    }
    DestroyPoints();
    engine::Node* row = GetNode();
    // Counts the gaps, not the points: 4 points give 4 * 150 - 150 = 450, and a single point gives
    // 0.
    row->Rect().sizeDelta.x = count * PerWidth - PerWidth;
    if (mSliTarget) {
        mSliTarget->maxValue = static_cast<float>(count);
        mSliTarget->SetValueWithoutNotify(0);
    }
    // The points hang from the row's left end, whatever its width.
    for (int i = 0; i < count; ++i) {
        engine::Node* node = Prefabs::Instantiate(mAskPointPre, row);
        auto* point = node ? node->GetComponent<AskSelectPoint>() : nullptr;
        if (!point) {
            if (node)
                engine::Node::Destroy(node);
            engine::Log::Error("辩驳进度点模板缺失:" + mAskPointPre);
            continue;
        }
        node->Rect().anchorMin = node->Rect().anchorMax = { 0, 0.5f };
        // Point 0 sits on the left end and point 2 at x = 300.
        node->Rect().anchoredPosition = { i * PerWidth, 0 };
        node->SetActive(true);
        point->ChangePointState(AskSelectPoint::eType::HadNotSelect);
        mCurrPoint.push_back(point);
    }
    if (!mCurrPoint.empty())
        mCurrPoint.front()->ChangePointState(AskSelectPoint::eType::Selecting);
    mCurIndex = 0;
    engine::Node::MarkSceneDirty();
}

void AskSliderHelper::ResetLastSlider()
{
    for (auto* point : mCurrPoint)
        point->ChangePointState(AskSelectPoint::eType::HadNotSelect);
    if (!mCurrPoint.empty())
        mCurrPoint.front()->ChangePointState(AskSelectPoint::eType::Selecting);
    mCurIndex = 0;
    if (mSliTarget)
        mSliTarget->SetValueWithoutNotify(0);
}

void AskSliderHelper::SelectCurrentPoint(bool right)
{
    const int count = static_cast<int>(mCurrPoint.size());
    // Once the row is finished, further calls do nothing, so the event is not raised again until a
    // reset or a new row.
    if (mCurIndex >= count)
        return;
    mCurrPoint[static_cast<size_t>(mCurIndex)]->ChangePointState(AskSelectPoint::eType::Selected, right);
    ++mCurIndex;
    if (mSliTarget)
        mSliTarget->SetValueWithoutNotify(static_cast<float>(mCurIndex));
    if (mCurIndex < count) {
        mCurrPoint[static_cast<size_t>(mCurIndex)]->ChangePointState(AskSelectPoint::eType::Selecting);
        return;
    }
    OnAllPointSelected.Invoke();
}

void AskSliderHelper::DestroyPoints()
{
    for (auto* point : mCurrPoint) {
        // Destruction waits for the end of the frame; until then the old
        // points must not be drawn with the new ones.
        point->GetNode()->SetActive(false);
        engine::Node::Destroy(point->GetNode());
    }
    mCurrPoint.clear();
}

// The points are children of this row's node, so only the pointers are dropped here.
void AskSliderHelper::OnDestroy() { mCurrPoint.clear(); }
