// The ending screen's template, built in code: the background over the whole
// screen, the title picture, the line under it, the ending's text and one row
// of buttons (the layout packs the buttons a face shows).
#include "companions/finish/UIFinish.h"

#include "engine/core/Node.h"
#include "engine/ui/Button.h"
#include "engine/ui/HorizontalOrVerticalLayoutGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "framework/DwpoColor.h"
#include "framework/Prefabs.h"
#include "framework/UINodes.h"
#include "framework/UIPictures.h"

namespace {

// The position is zero because the row's layout places the buttons. A caller that changes the text
// later passes label to get it back; the others leave it null.
engine::Button* MakeTextButton(engine::Node* row, const char* name, const char* text, const char* picture,
    engine::Label** label = nullptr)
{
    auto* button = UINodes::MakeButton(name, row, { 0.5f, 0.5f }, { 0, 0 }, { 320, 104 }, picture);
    if (auto* image = button->GetNode()->GetComponent<engine::Image>())
        image->SetType(engine::eImageType::Sliced);
    auto* tv = UINodes::MakeLabel("Text", button->GetNode(), { 0.5f, 0.5f }, { 0, 0 }, { 300, 90 }, 38);
    tv->SetText(text);
    // Dark text suits the primary picture; Build recolours it on the secondary buttons.
    tv->SetColor(DwpoColor::GetColor("#1A1712"));
    if (label)
        *label = tv;
    return button;
}

engine::Node* Build(engine::Node* parent)
{
    using namespace UINodes;
    auto* node = MakeStretched("UIFinish", parent);
    auto* panel = node->AddComponent<UIFinish>();
    // The background takes every tap, so nothing under the screen reacts.
    panel->mIVBack = MakeImage(MakeStretched("IVBack", node), UIPictures::Get("Read/main_interface_bg"), true);
    // Without a picture for now: showing an ending sets one and then resizes the node to it, so
    // this size is only a start.
    panel->mIVTitle = MakeImage(MakeNode("IVTitle", node, { 0.5f, 0.5f }, { 0, 300 }, { 640, 180 }), nullptr);
    // A plain bar without a picture; the panel animates its horizontal scale between 0 and 1.
    panel->mIVLine = MakeImage(MakeNode("IVLine", node, { 0.5f, 0.5f }, { 0, 180 }, { 960, 4 }), nullptr);
    panel->mIVLine->SetColor(DwpoColor::GetColor(DwpoColor::C_CB9467));
    panel->mTVDesc = MakeLabel("TVDesc", node, { 0.5f, 0.5f }, { 0, 20 }, { 1400, 240 }, 46);
    panel->mTVDesc->SetColor(DwpoColor::GetColor("#E8E1D0"));
    panel->mTVDesc->SetLineSpacing(1.3f);

    auto* row = MakeNode("Buttons", node, { 0.5f, 0.5f }, { 0, -300 }, { 1760, 120 });
    // Hidden buttons take no room, so each face is centred. The fullest face shows four: 4 times
    // 320 plus 3 gaps of 56 is 1448, which fits the 1760 of the row. All six at once would not
    // fit.
    auto* layout = row->AddComponent<engine::HorizontalLayoutGroup>();
    layout->spacing = 56;
    layout->childAlignment = engine::eAlignment::MiddleCenter;
    panel->mBtnRevive = MakeTextButton(row, "BtnRevive", "原地复活", "Common/btn_primary", &panel->mBtnRevived);
    panel->mBtnReadStore = MakeTextButton(row, "BtnReadStore", "读取存档", "Common/btn_secondary");
    panel->mBtnRetry = MakeTextButton(row, "BtnRetry", "重读本章", "Common/btn_secondary");
    panel->mBtnJumpMenu = MakeTextButton(row, "BtnJumpMenu", "回到主菜单", "Common/btn_secondary");
    panel->mBtnMaker = MakeTextButton(row, "BtnMaker", "制作人员", "Common/btn_secondary");
    panel->mBtnGroup = MakeTextButton(row, "BtnGroup", "加入群聊", "Common/btn_secondary");
    // The revive button is left out and keeps its dark text, as it alone uses the primary picture.
    for (auto* button : { panel->mBtnReadStore, panel->mBtnRetry, panel->mBtnJumpMenu, panel->mBtnMaker, panel->mBtnGroup })
        if (auto* tv = button->GetNode()->GetComponentInChildren<engine::Label>())
            tv->SetColor(DwpoColor::GetColor(DwpoColor::C_CB9467));
    // The screen starts hidden and waits for a message to show it.
    panel->HideNow();
    return node;
}

} // namespace

void UIFinish::RegisterDefaultPrefab()
{
    // A template registered earlier is kept, so a replacement has to be registered before this
    // call.
    if (!Prefabs::Has(PREFAB))
        Prefabs::Register(PREFAB, Build);
}
