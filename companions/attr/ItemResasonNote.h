#pragma once
#include <functional>

#include "engine/core/Component.h"
#include "net/AnswerRecords.h"

namespace engine {
class HorizontalLayoutGroup;
class Label;
class Toggle;
class ToggleGroup;
}

// One deduction in the notes' list: its title on a tab that the panel's
// toggle group keeps to one at a time.
class ItemResasonNote : public engine::Component {
public:
    static constexpr const char* COLOR_ON = "#DDDDDD";
    static constexpr const char* COLOR_OFF = "#999999";
    static constexpr float WIDTH_ON = 405;
    static constexpr float WIDTH_OFF = 290;

    engine::Toggle* mTGThis = nullptr;
    engine::Label* mTVCont = nullptr;
    engine::HorizontalLayoutGroup* mVerGroup = nullptr;
    JReasonNoteInfo mInfo;

    // Fills the item; `select` runs with the note when its tab is switched on.
    void SetData(const JReasonNoteInfo& info, engine::ToggleGroup* group, std::function<void(const JReasonNoteInfo&)> select);

private:
    void OnChanged(bool isOn);

    std::function<void(const JReasonNoteInfo&)> mSelect;
};
