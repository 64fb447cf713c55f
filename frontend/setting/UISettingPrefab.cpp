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
#include "engine/ui/Toggle.h"
#include "framework/DwpoColor.h"
#include "framework/Prefabs.h"
#include "framework/UINodes.h"
#include "framework/UIPictures.h"
#include "story/ReadingPrefs.h"

namespace {

// A titled slider row with its value shown at the right.
engine::Slider* ValueRow(engine::Node* page, const char* name, const char* title, float y, float low, float high, bool whole,
    engine::Label** value)
{
    // The title, track and starting range come from the plain volume row, and the lines below
    // reshape it. `value` is written without a test, so every caller must pass the address of a
    // real pointer.
    auto* slider = SettingPrefabParts::VolumeRow(page, name, title, y);
    slider->minValue = low;
    slider->maxValue = high;
    slider->wholeNumbers = whole;
    // The row is reached back through the slider, so this relies on VolumeRow making the slider a
    // direct child of the row and the title its first child. If VolumeRow changes that order, the
    // wrong node is resized here.
    auto* row = slider->GetNode()->Parent();
    // The title is wider than a volume's, the track shorter, the value after it.
    if (auto* label = row->Child(0))
        label->Rect().sizeDelta.x = 220;
    slider->GetNode()->Rect().sizeDelta.x = 560;
    slider->GetNode()->Rect().anchoredPosition.x = 40;
    *value = UINodes::MakeLabel("TVValue", row, { 1, 0.5f }, { -60, 0 }, { 200, 48 }, 28);
    (*value)->SetColor(DwpoColor::GetColor("#E8E1D0"));
    return slider;
}

// A titled check box.
engine::Toggle* CheckRow(engine::Node* row, const char* name, const char* title)
{
    using namespace UINodes;
    auto* node = MakeNode(name, row, { 0.5f, 0.5f }, { 0, 0 }, { 440, 72 });
    auto* back = MakeImage(MakeNode("Box", node, { 0, 0.5f }, { 36, 0 }, { 56, 56 }), UIPictures::Get("Common/check_off"), true);
    // The tick is a child of the box and stretched to it, so the checked picture covers the
    // unchecked one exactly and follows it if the box is moved or resized.
    auto* tick = MakeImage(MakeStretched("IVCheck", back->GetNode()), UIPictures::Get("Common/check_on"));
    auto* label = MakeLabel("TVName", node, { 0, 0.5f }, { 250, 0 }, { 360, 56 }, 28);
    label->SetText(title);
    label->SetColor(DwpoColor::GetColor("#E8E1D0"));
    auto* toggle = node->AddComponent<engine::Toggle>();
    toggle->targetGraphic = back;
    toggle->graphic = tick;
    return toggle;
}

// The reading page over the frame, hidden until its button opens it.
void BuildReadingPage(engine::Node* node, UISetting* panel)
{
    using namespace UINodes;
    using namespace SettingPrefabParts;
    // The page hangs from the panel's root, beside the settings frame and not inside it, so it has
    // its own 820-high frame and does not depend on the height of the other one.
    auto* page = MakeStretched("PanelReading", node);
    // Darker than the settings' own mask: the page hides the settings under it.
    MakeImage(MakeStretched("Mask", page), UIPictures::Get("Common/dim_mask"), true)->SetColor({ 0, 0, 0, 0.85f });
    auto* frame = MakeNode("Frame", page, { 0.5f, 0.5f }, { 0, 0 }, { 1240, 820 });
    MakeImage(frame, UIPictures::Get("Common/panel_frame"), true)->SetType(engine::eImageType::Sliced);
    auto* title = MakeLabel("TVTitle", frame, { 0.5f, 1 }, { 0, -50 }, { 400, 60 }, 42);
    title->SetText("阅读与按键");
    title->SetColor(DwpoColor::GetColor(DwpoColor::C_CB9467));
    panel->mBtnReadingClose = MakeButton("BtnClose", frame, { 1, 1 }, { -60, -50 }, { 72, 72 }, "Common/btn_close");
    // The ends of the track come from ReadingPrefs, so a change of those limits moves the slider
    // with them. Speed goes in whole characters, while the delay below may take fractions of a
    // second.
    panel->mSLTextSpeed = ValueRow(frame, "TextSpeed", "文字速度", -130, static_cast<float>(ReadingPrefs::MIN_TEXT_SPEED),
        static_cast<float>(ReadingPrefs::MAX_TEXT_SPEED), true, &panel->mTVTextSpeed);
    panel->mSLAutoDelay = ValueRow(frame, "AutoDelay", "自动阅读间隔", -200, ReadingPrefs::MIN_AUTO_DELAY,
        ReadingPrefs::MAX_AUTO_DELAY, false, &panel->mTVAutoDelay);
    // ValueRow is used here only for its wider title and shorter track, which line the row up with
    // the two above. It insists on making a value label, so that label is caught in a local and
    // switched off; no panel field refers to it.
    engine::Label* masterValue = nullptr;
    panel->mSLMaster = ValueRow(frame, "Master", "总音量", -270, 0, 1, false, &masterValue);
    masterValue->GetNode()->SetActive(false);
    auto* checks = Row(frame, "Checks", -350);
    panel->mTGSkipUnread = CheckRow(checks, "TGSkipUnread", "快进也跳过未读文字");
    panel->mTGInstantText = CheckRow(checks, "TGInstantText", "文字立即显示");
    auto* choice = Row(frame, "ChoiceTime", -440);
    // This caption is only a starting text. The label inside the button is looked up and kept, so
    // that the text can be changed when the setting goes round; the lookup needs TextButton to put
    // its label at or below the button's node.
    panel->mBtnChoiceTime = TextButton(choice, "BtnChoiceTime", "限时选项：剧情时间", false, 420);
    panel->mTVChoiceTime = panel->mBtnChoiceTime->GetNode()->GetComponentInChildren<engine::Label>();
    auto* keysTitle = MakeLabel("TVKeysTitle", frame, { 0.5f, 1 }, { 0, -520 }, { 1100, 44 }, 30);
    keysTitle->SetText("按键");
    keysTitle->SetColor(DwpoColor::GetColor(DwpoColor::C_CB9467));
    panel->mTVKeys = MakeLabel("TVKeys", frame, { 0.5f, 1 }, { 0, -680 }, { 1100, 260 }, 26);
    // Upper left, so the key list grows downwards from a fixed corner however many lines it has.
    panel->mTVKeys->SetAlignment(engine::eAlignment::UpperLeft);
    panel->mTVKeys->SetColor(DwpoColor::GetColor("#E8E1D0"));
    // The page's root is the one node to switch: while it is inactive, its mask, frame and
    // controls are all hidden with it.
    panel->mPanelReading = page;
    page->SetActive(false);
}

// Makes the node tree and stores each control in the panel's public fields. No listener is added
// here, so a control left out or renamed must be matched in the code that uses those fields.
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
    // This layout has no such button. The field stays null, and code that uses it must allow for
    // that.
    panel->mBtnMusic = nullptr;

    // Both button rows are kept as nodes as well as single buttons, so a whole row can be shown or
    // hidden in one step.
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
    panel->mBtnReading = TextButton(buttons, "BtnReading", "阅读与按键", false);
    panel->mBtnLogout = TextButton(buttons, "BtnLogout", "退出登录", false);
    panel->mBtnDelete = TextButton(buttons, "BtnDelete", "删除账号", false);

    // Anchored to the frame's foot, unlike the title, so it follows a change of height: 28 above
    // the foot is 497 below the top at HEIGHT_ALL (525) but 397 at HEIGHT_HIDE_BTN (425). The
    // shorter frame therefore leaves no space for the button row at -410.
    panel->mTVVersion = MakeLabel("TVVersion", frame, { 0.5f, 0 }, { 0, 28 }, { 1100, 36 }, 24);
    panel->mTVVersion->SetColor(DwpoColor::GetColor("#8C8475"));
    BuildReadingPage(node, panel);
    panel->HideNow();
    return node;
}

} // namespace

void UISetting::RegisterDefaultPrefab()
{
    // A template already registered under this path is kept, so this layout is the fallback and an
    // earlier registration wins.
    if (!Prefabs::Has(PREFAB))
        Prefabs::Register(PREFAB, Build);
}
