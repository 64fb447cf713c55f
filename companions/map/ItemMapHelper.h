#pragma once
#include <functional>

#include "engine/core/Component.h"
#include "engine/tween/Tween.h"
#include "story/ContentRecords.h"

namespace engine {
class Image;
class Label;
class Toggle;
class ToggleGroup;
}

// One portrait in the map's row: a locked character is greyed and cannot be
// picked; the picked one grows to 1.1.
class ItemMapHelper : public engine::Component {
public:
    static constexpr float SELECTED_SCALE = 1.1f;
    static constexpr double SCALE_SECONDS = 0.3;
    static constexpr const char* PORTRAIT_PLACEHOLDER = "Read/illustration_blank_icon";

    engine::Image* mIVRole = nullptr;
    engine::Label* mTVName = nullptr;
    engine::Toggle* mPanelToggle = nullptr;
    std::function<void(JRoleInfo&)> mActionSelect;
    JRoleInfo mCurrInfo;

    // Fills the item; an unlocked one joins `group` and runs `select` when picked.
    void SetData(const JRoleInfo& info, engine::ToggleGroup* group, std::function<void(JRoleInfo&)> select);
    bool IsUnlocked() const { return mCurrInfo.unlock == 1; }
    void OnDestroy() override;

private:
    void OnChanged(bool isOn);

    engine::Tween mScale;
};
