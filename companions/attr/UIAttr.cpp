/*
 * Builds and drives a scrolling grid of attribute cards. The registered prefab makes the node tree
 * and sets the pointers that the methods work on; ShowPage then empties the grid and displays it,
 * AddCard appends cards through mItemTemplate, and ShowError swaps the content for the error
 * state. mCards lists the cards now in the grid, and showing, failing and hiding each clear it.
 */
#include "companions/attr/UIAttr.h"

#include "companions/attr/UIItemAttrHelper.h"
#include "engine/ui/ContentSizeFitter.h"
#include "engine/ui/GridLayoutGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/UISystem.h"
#include "framework/DwpoColor.h"
#include "framework/Prefabs.h"
#include "framework/UINodes.h"
#include "framework/UIPictures.h"
#include "framework/UIStateHelper.h"
#include "framework/UITitleBase.h"
#include "resources/AsyncImageDownload.h"

using namespace UINodes;
using engine::Node;

void UIAttr::Start() { ApplyColumns(); }

float UIAttr::GameWidth()
{
    // The screen's width at the reference height of 1080.
    engine::Vec2 screen = engine::UISystem::Instance().ScreenSize();
    // A 1024 x 768 screen gives 1024 * 1080 / 768 = 1440. A height of 0 can't be divided by and
    // falls back to 1920.
    return screen.y > 0 ? screen.x * 1080.0f / screen.y : 1920.0f;
}

void UIAttr::ApplyColumns()
{
    // Both Start and ShowPage call this, and the first call that finds a grid settles the columns.
    // Without a grid the flag stays unset, so a later call can still do it.
    if (mColumnsApplied || !mGrid)
        return;
    mColumnsApplied = true;
    if (GameWidth() <= NARROW_WIDTH) {
        mGrid->constraint = engine::eGridConstraint::FixedColumnCount;
        mGrid->constraintCount = NARROW_COLUMNS;
    }
}

void UIAttr::ShowPage()
{
    ApplyColumns();
    if (mTitleBase)
        mTitleBase->setBaseTitleUI([this] { Hide(); }, eBaseTitleUIType::TITLE_TYPE_ATTR);
    ClearCards();
    if (mStateHelper)
        mStateHelper->SetState(eDataState::TYPE_HIDE);
    // An earlier ShowError may have switched the content off, so it is switched on again here.
    if (mPanelContent)
        mPanelContent->SetActive(true);
    Display();
}

void UIAttr::ShowError()
{
    ClearCards();
    if (mPanelContent)
        mPanelContent->SetActive(false);
    if (mStateHelper)
        mStateHelper->SetState(eDataState::TYPE_ERROR_NET);
}

// The card must be built before it can be filled. A template that returns null adds nothing, so
// mCards holds no null and ClearCards can use each entry unchecked.
void UIAttr::AddCard(const JSkuInfo& info)
{
    if (!mItemTemplate || !mGrid)
        return;
    UIItemAttrHelper* card = mItemTemplate(mGrid->GetNode());
    if (!card)
        return;
    card->SetAttrInfo(info);
    mCards.push_back(card);
}

void UIAttr::ClearCards()
{
    for (auto* card : mCards)
        Node::Destroy(card->GetNode());
    // The pointers are useless once their nodes are destroyed, so the list is emptied in the same
    // step.
    mCards.clear();
}

void UIAttr::Hide()
{
    ClearCards();
    UIBase::Hide();
}

UIItemAttrHelper* UIAttr::CreateCard(Node* parent)
{
    auto* node = Node::Create("UIItemAttrHelper", parent);
    node->Rect().sizeDelta = { 400, 500 };
    MakeImage(node, UIPictures::Get("Common/panel_frame"));
    auto* card = node->AddComponent<UIItemAttrHelper>();
    card->mImageLoad = node->AddComponent<AsyncImageDownload>();

    auto* head = MakeNode("IVHead", node, { 0, 1 }, { 90, -90 }, { 110, 110 });
    card->mIVHead = MakeImage(head, UIPictures::Get(UIItemAttrHelper::PORTRAIT_PLACEHOLDER));
    card->mIVHead->SetPreserveAspect(true);
    // Same anchor, position and size as the portrait, so the dark layer covers it exactly.
    card->mIVMask = MakeImage(MakeNode("IVMask", node, { 0, 1 }, { 90, -90 }, { 110, 110 }), nullptr);
    card->mIVMask->SetColor({ 0, 0, 0, 0.6f });
    card->mTVRoleName = MakeLabel("TVRoleName", node, { 0, 1 }, { 260, -70 }, { 220, 50 }, 34, engine::eAlignment::MiddleLeft);
    card->mTVRoleName->SetColor(DwpoColor::GetColor(DwpoColor::C_DDDDDD));
    card->mTVAttrName = MakeLabel("TVAttrName", node, { 0, 1 }, { 260, -115 }, { 220, 40 }, 28, engine::eAlignment::MiddleLeft);
    card->mTVAttrName->SetColor(DwpoColor::GetColor(DwpoColor::C_CB9467));

    card->mIVAttrCover = MakeImage(MakeNode("IVAttrCover", node, { 0.5f, 0.5f }, { 0, -40 }, { 220, 220 }), nullptr);
    // The fill: a glow in the box that grows from the box's lower part with
    // the attribute's share.
    auto* fill = MakeNode("SkeletonGraphic", node, { 0.5f, 0.5f }, { 0, -110 }, { 56, 56 });
    // A pivot on the lower edge keeps the base at y -110 while the fill grows upwards. The cover,
    // 220 high and centred at -40, reaches down to -150, so the base lies 40 above its bottom.
    fill->Rect().pivot = { 0.5f, 0 };
    MakeImage(fill, UIPictures::Get("Common/particle_dot"));
    card->mSkeletonGraphic = fill;
    card->mIVAttrBG = MakeImage(MakeNode("IVAttrBG", node, { 0.5f, 0 }, { 0, 60 }, { 320, 70 }), nullptr);
    card->mTVNumber = MakeLabel("TVNumber", node, { 0.5f, 0 }, { 0, 60 }, { 300, 64 }, 34);
    card->mTVNumber->SetColor(DwpoColor::GetColor(DwpoColor::C_DDDDDD));
    return card;
}

void UIAttr::RegisterDefaultPrefab()
{
    // A prefab already registered under this name is kept, so a different one has to be registered
    // before this call.
    if (Prefabs::Has(PREFAB))
        return;
    Prefabs::Register(PREFAB, [](Node* parent) {
        auto* node = MakeStretched("UIAttr", parent);
        MakeImage(node, UIPictures::Get("Read/main_interface_bg"), true)->SetColor({ 0.55f, 0.55f, 0.6f, 1 });
        auto* panel = node->AddComponent<UIAttr>();
        panel->mTitleBase = UITitleBase::Create(node, eBaseTitleUIType::TITLE_TYPE_ATTR);
        auto* view = MakeNode("PanelContent", node, { 0.5f, 0.5f }, { 0, -70 }, { 1800, 900 });
        view->AddComponent<engine::RectMask2D>();
        MakeImage(view, nullptr, true)->SetColor(engine::Color::Clear());
        panel->mPanelContent = view;
        auto* grid = MakeNode("Grid", view, { 0.5f, 1 }, { 0, 0 }, { 1800, 0 });
        // The grid starts with no height and hangs from its top edge; as the size fitter adds
        // height for each row, it grows downwards.
        grid->Rect().pivot = { 0.5f, 1 };
        panel->mGrid = grid->AddComponent<engine::GridLayoutGroup>();
        panel->mGrid->cellSize = { 400, 500 };
        panel->mGrid->spacing = { 40, 40 };
        panel->mGrid->constraint = engine::eGridConstraint::FixedColumnCount;
        // Four cells of 400 with three gaps of 40 take 1720, which fits the 1800 wide view.
        // ApplyColumns may lower the count to three, which take 1280.
        panel->mGrid->constraintCount = 4;
        panel->mGrid->childAlignment = engine::eAlignment::UpperCenter;
        panel->mGrid->padding = { 0, 0, 20, 20 };
        grid->AddComponent<engine::ContentSizeFitter>()->verticalFit = engine::eFitMode::PreferredSize;
        auto* scroll = view->AddComponent<engine::ScrollRect>();
        scroll->content = grid;
        scroll->horizontal = false;
        scroll->vertical = true;
        scroll->movementType = engine::eMovementType::Clamped;
        panel->mStateHelper = UIStateHelper::Create(node);
        panel->mItemTemplate = [](Node* parent) { return UIAttr::CreateCard(parent); };
        // Stays hidden until ShowPage displays it.
        panel->HideNow();
        return node;
    });
}
