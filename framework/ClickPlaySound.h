#pragma once
#include "engine/ui/EventHandlers.h"
#include "framework/MonoBase.h"
#include "story/StoryEnums.h"

// Plays a stock interface sound when a pointer goes down on its element.
class ClickPlaySound : public ResBase, public engine::IPointerDownHandler {
public:
    eSoundType SoundType = eSoundType::TYPE_START_CLICK;

    void OnPointerDown(engine::PointerEventData& e) override;
};
