// The settings panel's template, built in code: a dimmed screen, the frame
// with its title and close button, three volume rows, the save and load row,
// the row of the other buttons and the version line at the frame's foot.
#include "frontend/setting/SettingPrefabParts.h"
#include "frontend/setting/UISetting.h"

#include "engine/core/Node.h"
#include "engine/ui/Button.h"
#include "engine/ui/HorizontalOrVerticalLayoutGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/Slider.h"
#include "framework/DwpoColor.h"
#include "framework/Prefabs.h"
#include "framework/UINodes.h"
#include "framework/UIPictures.h"

namespace {

engine::Node* Build(engine::Node* parent)
{
    using namespace UINodes;
    using namespace SettingPrefabParts;
    auto* node = MakeStretched("UISetting", parent);
    auto* panel = node->AddComponent<UISetting>();
    MakeImage(MakeStretched("Mask", node), UIPictures::Get("Common/dim_mask"), true)->SetColor({ 0, 0, 0, 0.6f });

    auto* frame = MakeNode("Frame", node, { 0.5f, 0.5f }, { 0, 0 }, { 1240, UISetting::HEIGHT_ALL });
    auto* frameImage = MakeImage(frame, UIPictures::Get("Common/panel_frame"), true);
    frameImage->SetType(engine::eImageType::Sliced);
    panel->mParent = frame;
    auto* title = MakeLabel("TVTitle", frame, { 0.5f, 1 }, { 0, -50 }, { 400, 60 }, 42);
    title->SetText("设置");
    title->SetColor(DwpoColor::GetColor(DwpoColor::C_CB9467));
    panel->mBtnClose = MakeButton("BtnClose", frame, { 1, 1 }, { -60, -50 }, { 72, 72 }, "Common/btn_close");

    panel->mSLMusic = VolumeRow(frame, "Music", "音乐", -120);
    panel->mSLSound = VolumeRow(frame, "Sound", "音效", -180);
    panel->mSLVoice = VolumeRow(frame, "Voice", "语音", -240);
    panel->mBtnMusic = nullptr;

    auto* store = Row(frame, "StoreGroup", -320);
    panel->mStoreGroup = store;
    panel->mBtnSaveStore = TextButton(store, "BtnSaveStore", "存档", true);
    panel->mBtnReadStore = TextButton(store, "BtnReadStore", "读档", true);
    auto* buttons = Row(frame, "Buttons", -410);
    panel->mButtonRow = buttons;
    panel->mBtnHome = TextButton(buttons, "BtnHome", "回到主界面", false);
    panel->mBtnMaker = TextButton(buttons, "BtnMaker", "制作人员", false);
    panel->mBtnQQGroup = TextButton(buttons, "BtnQQGroup", "加入群聊", false);
    panel->mBtnRoleVoice = TextButton(buttons, "BtnRoleVoice", "复制用户ID", false);
    panel->mBtnLogout = TextButton(buttons, "BtnLogout", "退出登录", false);
    panel->mBtnDelete = TextButton(buttons, "BtnDelete", "删除账号", false);

    panel->mTVVersion = MakeLabel("TVVersion", frame, { 0.5f, 0 }, { 0, 28 }, { 1100, 36 }, 24);
    panel->mTVVersion->SetColor(DwpoColor::GetColor("#8C8475"));
    panel->HideNow();
    return node;
}

} // namespace

void UISetting::RegisterDefaultPrefab()
{
    if (!Prefabs::Has(PREFAB))
        Prefabs::Register(PREFAB, Build);
}
