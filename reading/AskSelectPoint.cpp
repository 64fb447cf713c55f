/*
 * Shows one point's state by swapping its picture and its answer mark.
 */
#include "reading/AskSelectPoint.h"

#include "engine/core/Node.h"
#include "engine/ui/Image.h"

void AskSelectPoint::ChangePointState(eType state, bool right)
{
    // Both marks go off first, so a point reset after an answer keeps none; `right` matters only
    // for Selected.
    mType = state;
    if (mRight)
        mRight->SetActive(false);
    if (mWrong)
        mWrong->SetActive(false);
    if (Shower) {
        switch (state) {
        case eType::HadNotSelect: Shower->SetSprite(mHadNot); break;
        case eType::Selecting: Shower->SetSprite(mSelecting); break;
        case eType::Selected: Shower->SetSprite(mSelected); break;
        }
    }
    if (state != eType::Selected)
        return;
    if (engine::Node* mark = right ? mRight : mWrong)
        mark->SetActive(true);
}
