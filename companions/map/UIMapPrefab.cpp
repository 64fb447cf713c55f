// The character map's template, built in code: the title bar, the details of
// the picked character beside its rig, and the row of portraits with its
// scroll bar and buttons along the bottom.
#include "companions/map/ItemMapHelper.h"
#include "companions/map/UIMap.h"
#include "engine/ui/Button.h"
#include "engine/ui/ContentSizeFitter.h"
#include "engine/ui/HorizontalOrVerticalLayoutGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Scrollbar.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/ToggleGroup.h"
#include "framework/DwpoColor.h"
#include "framework/Prefabs.h"
#include "framework/UINodes.h"
#include "framework/UIPictures.h"
#include "framework/UIStateHelper.h"
#include "framework/UITitleBase.h"
#include "resources/AsyncImageDownload.h"

using namespace UINodes;
using engine::Node;

namespace {
// The row and the strip around it take their heights from kItemHeight, while the offsets inside an
// entry are fixed numbers and have to be adjusted by hand.
constexpr float kItemWidth = 200, kItemHeight = 250;
engine::Color Hex(const char* color) { return DwpoColor::GetColor(color); }
}

// Builds an entry with no character in it and sets the pointers that SetData and AddRole work
// through. Text, tint and listener come later from SetData.
ItemMapHelper* UIMap::CreateItem(Node* parent)
{
    auto* node = Node::Create("ItemMapHelper", parent);
    node->Rect().sizeDelta = { kItemWidth, kItemHeight };
    auto* item = node->AddComponent<ItemMapHelper>();
    auto* back = MakeImage(node, UIPictures::Get("Common/option_bg_normal"), true);
    back->SetColor({ 0.24f, 0.22f, 0.21f, 1 });
    auto* on = MakeImage(MakeStretched("IVOn", node), UIPictures::Get("Common/option_bg_selected"));
    item->mPanelToggle = node->AddComponent<engine::Toggle>();
    item->mPanelToggle->targetGraphic = back;
    item->mPanelToggle->graphic = on;
    // Made without a picture: AddRole sets the placeholder and then asks for the portrait, or
    // hides this node when the character has no headurl.
    item->mIVRole = MakeImage(MakeNode("IVRole", node, { 0.5f, 1 }, { 0, -95 }, { 150, 150 }), nullptr);
    item->mIVRole->SetPreserveAspect(true);
    item->mTVName = MakeLabel("TVName", node, { 0.5f, 0 }, { 0, 40 }, { 190, 50 }, 30);
    item->mTVName->SetColor(Hex(DwpoColor::C_DDDDDD));
    return item;
}

void UIMap::RegisterDefaultPrefab()
{
    // A template already registered under this name is kept, so calling this again changes
    // nothing.
    if (Prefabs::Has(PREFAB))
        return;
    Prefabs::Register(PREFAB, [](Node* parent) {
        auto* node = MakeStretched("UIMap", parent);
        MakeImage(node, UIPictures::Get("Read/main_interface_bg"), true)->SetColor({ 0.55f, 0.55f, 0.6f, 1 });
        // The pointers UIMap works through are filled in below. mLogic is not among them, so it
        // has to be set by the code that joins the panel to its logic.
        auto* panel = node->AddComponent<UIMap>();
        panel->mImageDown = node->AddComponent<AsyncImageDownload>();
        panel->mTitleBase = UITitleBase::Create(node, eBaseTitleUIType::TITLE_TYPE_MAP);

        auto* content = MakeNode("PanelContent", node, { 0.5f, 0.5f }, { 0, -70 }, { 1800, 900 });
        // ShowState switches this node, and details, rig, row, bar and buttons all hang below it.
        // The title bar and the state helper are children of the root instead, so they stay up
        // when the content is switched off.
        panel->mPanelContent = content;
        // The picked character: details on the left, the rig on the right.
        auto* details = MakeNode("Details", content, { 0, 1 }, { 420, -200 }, { 700, 380 });
        MakeImage(details, UIPictures::Get("Common/panel_frame"));
        // The four labels share the x offset 370 and the width 600 and are left-aligned, so their
        // texts begin on one line.
        panel->mTVRoleName = MakeLabel("TVRoleName", details, { 0, 1 }, { 370, -60 }, { 600, 64 }, 48, engine::eAlignment::MiddleLeft);
        panel->mTVRoleName->SetColor(Hex(DwpoColor::C_CB9467));
        panel->mTVAge = MakeLabel("TVAge", details, { 0, 1 }, { 370, -115 }, { 600, 44 }, 30, engine::eAlignment::MiddleLeft);
        panel->mTVAge->SetColor(Hex(DwpoColor::C_DDDDDD));
        panel->mTVSkuName = MakeLabel("TVSkuName", details, { 0, 1 }, { 370, -160 }, { 600, 44 }, 30, engine::eAlignment::MiddleLeft);
        panel->mTVSkuName->SetColor(Hex(DwpoColor::C_EB6877));
        panel->mTVSkuIntro = MakeLabel("TVSkuIntro", details, { 0, 1 }, { 370, -270 }, { 600, 160 }, 28, engine::eAlignment::UpperLeft);
        panel->mTVSkuIntro->SetColor(Hex(DwpoColor::C_DDDDDD));
        panel->mPanelRole = MakeNode("PanelRole", content, { 0.5f, 0.5f }, { 420, -130 }, { 600, 640 });

        // The row of portraits along the bottom.
        auto* view = MakeNode("ScrollView", content, { 0.5f, 0 }, { 0, 190 }, { 1560, kItemHeight * 1.15f });
        // The mask cuts off what reaches beyond the strip. The strip is 250 * 1.15 = 287.5 high,
        // and a picked entry grows to 250 * 1.1 = 275, so it still fits.
        view->AddComponent<engine::RectMask2D>();
        MakeImage(view, nullptr, true)->SetColor(engine::Color::Clear());
        auto* row = MakeNode("ScrollContent", view, { 0, 0.5f }, { 0, 0 }, { 0, kItemHeight });
        // With the pivot on the left edge, the row grows to the right as entries are added.
        row->Rect().pivot = { 0, 0.5f };
        auto* layout = row->AddComponent<engine::HorizontalLayoutGroup>();
        // A picked entry becomes 220 wide, 10 more on each side, which fits into this gap and into
        // the padding of 24.
        layout->spacing = 28;
        layout->padding = { 24, 24, 0, 0 };
        layout->childAlignment = engine::eAlignment::MiddleLeft;
        // The row's width follows its entries. Six need 6 * 200 + 5 * 28 + 48 = 1388 and fit the
        // 1560 of the strip; seven need 1616 and have to scroll.
        row->AddComponent<engine::ContentSizeFitter>()->horizontalFit = engine::eFitMode::PreferredSize;
        // SetData puts unlocked entries into this group. A new pick switches the former one off,
        // and its OnChanged shrinks it back to 1.
        panel->mToggleGroup = row->AddComponent<engine::ToggleGroup>();
        auto* scroll = view->AddComponent<engine::ScrollRect>();
        scroll->content = row;
        scroll->horizontal = true;
        scroll->vertical = false;
        scroll->movementType = engine::eMovementType::Clamped;
        panel->mScrollContent = row;
        auto* barNode = MakeNode("SBHor", content, { 0.5f, 0 }, { 0, 30 }, { 1560, 12 });
        MakeImage(barNode, nullptr, true)->SetColor({ 1, 1, 1, 0.15f });
        auto* handle = MakeStretched("Handle", barNode);
        MakeImage(handle, nullptr)->SetColor(Hex(DwpoColor::C_CB9467));
        auto* bar = barNode->AddComponent<engine::Scrollbar>();
        bar->handleRect = handle;
        // The arrow buttons only change this bar's value; the row moves because the scroll view is
        // tied to the bar.
        scroll->horizontalScrollbar = bar;
        panel->mSBHor = bar;
        panel->mBtnLeft = MakeButton("BtnLeft", content, { 0, 0 }, { 40, 190 }, { 64, 64 }, "Common/arrow_left");
        panel->mBtnRight = MakeButton("BtnRight", content, { 1, 0 }, { -40, 190 }, { 64, 64 }, "Common/arrow_right");

        panel->mStateHelper = UIStateHelper::Create(node);
        panel->mItemTemplate = [](Node* parent) { return UIMap::CreateItem(parent); };
        // The panel starts hidden and waits for the UIMapState message.
        panel->HideNow();
        return node;
    });
}
