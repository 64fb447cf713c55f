/*
 * Fills one entry of the map's row from a character record and makes its toggle the way to pick
 * it. A change of the toggle runs OnChanged, which resizes the entry and, when it was switched on,
 * hands the stored record to the callback.
 */
#include "companions/map/ItemMapHelper.h"

#include "engine/tween/Tweens.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/ToggleGroup.h"
#include "framework/DwpoColor.h"

void ItemMapHelper::SetData(const JRoleInfo& info, engine::ToggleGroup* group, std::function<void(JRoleInfo&)> select)
{
    mCurrInfo = info;
    mActionSelect = std::move(select);
    if (mTVName) {
        mTVName->SetText(info.rolename);
        mTVName->SetColor(DwpoColor::GetColor(info.unlock == 1 ? DwpoColor::C_DDDDDD : DwpoColor::C_999999));
    }
    if (mIVRole) {
        // Locked characters are shown as a dark silhouette.
        mIVRole->SetColor(info.unlock == 1 ? engine::Color::White() : engine::Color { 0.25f, 0.25f, 0.28f, 1 });
    }
    if (!mPanelToggle)
        return;
    // Cleared first, so an item filled twice does not report a pick twice.
    mPanelToggle->onValueChanged.RemoveAllListeners();
    if (info.unlock == 1) {
        mPanelToggle->SetGroup(group);
        mPanelToggle->SetInteractable(true);
        mPanelToggle->onValueChanged.AddListener([this](bool on) { OnChanged(on); });
    } else {
        mPanelToggle->SetInteractable(false);
    }
}

void ItemMapHelper::OnChanged(bool isOn)
{
    // Stopped before the next one starts, so two tweens never pull on the same scale.
    mScale.Kill();
    const float to = isOn ? SELECTED_SCALE : 1.0f;
    mScale = engine::Tweens::Scale(GetNode(), { to, to }, SCALE_SECONDS);
    if (isOn && mActionSelect)
        mActionSelect(mCurrInfo);
}

void ItemMapHelper::OnDestroy() { mScale.Kill(); }
