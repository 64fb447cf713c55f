/*
 * Clears the event system's selection when the pointer leaves, but only if this node holds it,
 * leaving another node's alone.
 */
#include "reading/ToggleTriggerHelper.h"

#include "engine/ui/Toggle.h"
#include "engine/ui/EventSystem.h"

void ToggleTriggerHelper::Awake()
{
    if (!mSelfBtn)
        mSelfBtn = GetNode()->GetComponent<engine::Toggle>();
}

void ToggleTriggerHelper::OnPointerExit(engine::PointerEventData&)
{
    auto& events = engine::EventSystem::Instance();
    if (events.Selected() == GetNode())
        events.SetSelected(nullptr);
}
