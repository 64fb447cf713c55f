/*
 * Clears the event system's selection when the pointer leaves, but only if this node holds it, so
 * another element's selection survives.
 */
#include "reading/BtnTriggerHelper.h"

#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"

void BtnTriggerHelper::Awake()
{
    if (!mSelfBtn)
        mSelfBtn = GetNode()->GetComponent<engine::Button>();
}

void BtnTriggerHelper::OnPointerExit(engine::PointerEventData&)
{
    auto& events = engine::EventSystem::Instance();
    if (events.Selected() == GetNode())
        events.SetSelected(nullptr);
}
