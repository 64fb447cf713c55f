/*
 * Fills one note tab and keeps its title in step with its toggle. SetData stores the note and
 * callback and hooks the toggle; OnChanged restyles the title and reports the note when the tab is
 * on.
 */
#include "companions/attr/ItemResasonNote.h"

#include "engine/ui/HorizontalOrVerticalLayoutGroup.h"
#include "engine/ui/Label.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/ToggleGroup.h"
#include "framework/DwpoColor.h"
#include "framework/UINotchBase.h"
#include "story/Constant.h"

void ItemResasonNote::SetData(const JReasonNoteInfo& info, engine::ToggleGroup* group,
    std::function<void(const JReasonNoteInfo&)> select)
{
    mInfo = info;
    mSelect = std::move(select);
    if (mTVCont)
        mTVCont->SetText(info.title);
    if (mVerGroup && UINotchBase::HasNotch && UINotchBase::HasNotch())
        mVerGroup->padding.left += static_cast<float>(Constant::NOTCH_HEIGHT);
    if (mTGThis) {
        mTGThis->SetGroup(group);
        // An item filled again would otherwise keep its old listener and report twice.
        mTGThis->onValueChanged.RemoveAllListeners();
        mTGThis->onValueChanged.AddListener([this](bool on) { OnChanged(on); });
    }
    // Applies the toggle's present state without waiting for a change, so select may already run
    // inside SetData.
    OnChanged(mTGThis && mTGThis->IsOn());
}

void ItemResasonNote::OnChanged(bool isOn)
{
    if (mTVCont) {
        mTVCont->SetColor(DwpoColor::GetColor(isOn ? COLOR_ON : COLOR_OFF));
        mTVCont->GetNode()->Rect().sizeDelta.x = isOn ? WIDTH_ON : WIDTH_OFF;
    }
    if (isOn && mSelect)
        mSelect(mInfo);
}
