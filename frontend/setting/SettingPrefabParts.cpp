/*
 * Builds ready-styled nodes for panels to assemble, and returns the part that the caller will wire
 * or fill. A row comes first and is passed to TextButton as the parent, so its layout can place
 * the buttons. Nothing here adds listeners or keeps state.
 */
#include "frontend/setting/SettingPrefabParts.h"

#include "engine/core/Node.h"
#include "engine/ui/Button.h"
#include "engine/ui/HorizontalOrVerticalLayoutGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/Slider.h"
#include "framework/DwpoColor.h"
#include "framework/UINodes.h"
#include "framework/UIPictures.h"

namespace SettingPrefabParts {

engine::Node* Row(engine::Node* parent, const char* name, float y)
{
    // The anchor is the middle of the parent's top edge, so y counts from there and a row further
    // down takes a negative value, such as the guide's -330.
    auto* row = UINodes::MakeNode(name, parent, { 0.5f, 1 }, { 0, y }, { 1160, 80 });
    auto* layout = row->AddComponent<engine::HorizontalLayoutGroup>();
    layout->spacing = 16;
    layout->childAlignment = engine::eAlignment::MiddleCenter;
    return row;
}

engine::Button* TextButton(engine::Node* row, const char* name, const char* text, bool primary, float width)
{
    // The position stays at zero because the row's layout group spaces the buttons out.
    auto* button = UINodes::MakeButton(name, row, { 0.5f, 0.5f }, { 0, 0 }, { width, 72 },
        primary ? "Common/btn_primary" : "Common/btn_secondary");
    if (auto* image = button->GetNode()->GetComponent<engine::Image>())
        image->SetType(engine::eImageType::Sliced);
    // The label leaves a margin inside the face: the default width of 180 gives a 164 by 64 label
    // in a 180 by 72 button.
    auto* label = UINodes::MakeLabel("Text", button->GetNode(), { 0.5f, 0.5f }, { 0, 0 }, { width - 16, 64 }, 28);
    label->SetText(text);
    label->SetColor(DwpoColor::GetColor(primary ? "#1A1712" : DwpoColor::C_CB9467));
    return button;
}

engine::Slider* VolumeRow(engine::Node* parent, const char* name, const char* title, float y)
{
    auto* row = UINodes::MakeNode(name, parent, { 0.5f, 1 }, { 0, y }, { 1000, 48 });
    auto* label = UINodes::MakeLabel("TVName", row, { 0, 0.5f }, { 70, 0 }, { 140, 48 }, 30);
    label->SetText(title);
    label->SetColor(DwpoColor::GetColor("#E8E1D0"));
    // With centred pivots the track spans 210 to 970 of the 1000 wide row and the label ends at
    // 140. The 40 wide handle reaches from 190 to 990, so it neither touches the label nor leaves
    // the row.
    auto* track = UINodes::MakeNode("Slider", row, { 0.5f, 0.5f }, { 90, 0 }, { 760, 16 });
    auto* back = UINodes::MakeImage(track, UIPictures::Get("Common/option_bg_normal"), true);
    back->SetType(engine::eImageType::Sliced);
    back->SetColor({ 1, 1, 1, 0.5f });
    auto* fill = engine::Node::Create("Fill", track);
    // Anchors in opposite corners with a zero sizeDelta make the fill as large as the track, so
    // changing the track's size needs no change here.
    fill->Rect().anchorMin = { 0, 0 };
    fill->Rect().anchorMax = { 1, 1 };
    fill->Rect().sizeDelta = { 0, 0 };
    UINodes::MakeImage(fill, nullptr)->SetColor(DwpoColor::GetColor(DwpoColor::C_CB9467));
    auto* handle = UINodes::MakeNode("Handle", track, { 1, 0.5f }, { 0, 0 }, { 40, 40 });
    UINodes::MakeImage(handle, UIPictures::Get("Common/check_on"));
    auto* slider = track->AddComponent<engine::Slider>();
    slider->fillRect = fill;
    slider->handleRect = handle;
    slider->targetGraphic = back;
    return slider;
}

} // namespace SettingPrefabParts
