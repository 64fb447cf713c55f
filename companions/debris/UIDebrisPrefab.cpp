// The clue panel's template, built in code: the title bar, the row of
// fragments with its scroll bar and buttons, the counts, the hint and
// analysis buttons, the countdown and the result card.
#include "companions/debris/ItemClueHelper.h"
#include "companions/debris/UIClueAnaCountDown.h"
#include "companions/debris/UIClueAnaResultHelper.h"
#include "companions/debris/UIDebris.h"
#include "engine/ui/Button.h"
#include "engine/ui/ContentSizeFitter.h"
#include "engine/ui/HorizontalOrVerticalLayoutGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Scrollbar.h"
#include "engine/ui/Toggle.h"
#include "framework/DwpoColor.h"
#include "framework/Prefabs.h"
#include "framework/UINodes.h"
#include "framework/UIPictures.h"
#include "framework/UIStateHelper.h"
#include "framework/UITitleBase.h"

using namespace UINodes;
using engine::Node;

namespace {

// The height is used for both the card and the row. The view is 520 high, so a card of 480 leaves
// 40 to spare.
constexpr float kItemWidth = 360, kItemHeight = 480;

engine::Color Hex(const char* color) { return DwpoColor::GetColor(color); }

// Adds a centred caption in the dark text colour. The label is returned so that a caller can
// recolour it, as MakeResult does for the close button.
engine::Label* TextButtonLabel(engine::Button* button, const char* text, engine::Vec2 size)
{
    auto* label = MakeLabel("TVText", button->GetNode(), { 0.5f, 0.5f }, { 0, 0 }, size, 34);
    label->SetText(text);
    label->SetColor(Hex(DwpoColor::C_0E0E0E));
    return label;
}

// Builds the countdown over the whole parent and leaves it inactive, since StartCountDown
// activates the node itself.
UIClueAnaCountDown* MakeCountDown(Node* parent)
{
    auto* node = MakeStretched("UIClueAnaCountDown", parent);
    MakeImage(node, nullptr, true)->SetColor({ 0, 0, 0, 0.55f });
    auto* countDown = node->AddComponent<UIClueAnaCountDown>();
    countDown->mIVBack = MakeImage(MakeNode("IVBack", node, { 0.5f, 0.5f }, { 0, 0 }, { 320, 320 }), UIPictures::Get("Common/loading_mark"));
    // No picture is set yet. The countdown gives it the sprite of each number and then that
    // sprite's native size, so 200 by 200 lasts only until the first number.
    countDown->mIVNumber = MakeImage(MakeNode("IVNumber", node, { 0.5f, 0.5f }, { 0, 0 }, { 200, 200 }), nullptr);
    node->SetActive(false);
    return countDown;
}

// Builds the result card, also inactive until the helper opens it. Texts and the record button's
// visibility are set by ShowResult for each result.
UIClueAnaResultHelper* MakeResult(Node* parent)
{
    auto* node = MakeStretched("UIClueAnaResultHelper", parent);
    MakeImage(node, nullptr, true)->SetColor({ 0, 0, 0, 0.6f });
    auto* card = MakeNode("Card", node, { 0.5f, 0.5f }, { 0, 0 }, { 1100, 700 });
    MakeImage(card, UIPictures::Get("Common/panel_frame"), true);
    // The component sits on the full-size node and not on the card, so switching that node off
    // removes the dark cover together with the card.
    auto* result = node->AddComponent<UIClueAnaResultHelper>();
    result->mTVTopTitle = MakeLabel("TVTopTitle", card, { 0.5f, 1 }, { 0, -80 }, { 900, 80 }, 56);
    result->mTVTopTitle->SetColor(Hex(DwpoColor::C_CB9467));
    result->mTVTitle = MakeLabel("TVTitle", card, { 0.5f, 1 }, { 0, -170 }, { 900, 60 }, 40);
    result->mTVTitle->SetColor(Hex(DwpoColor::C_DDDDDD));
    result->mTVText = MakeLabel("TVText", card, { 0.5f, 0.5f }, { 0, -20 }, { 900, 300 }, 32, engine::eAlignment::UpperLeft);
    result->mTVText->SetColor(Hex(DwpoColor::C_DDDDDD));
    result->mBtnClose = MakeButton("BtnClose", card, { 0.5f, 0 }, { -170, 90 }, { 280, 88 }, "Common/btn_secondary");
    TextButtonLabel(result->mBtnClose, "关闭", { 280, 88 })->SetColor(Hex(DwpoColor::C_DDDDDD));
    // The two buttons mirror each other around the middle: their positions are 340 apart and each
    // is 280 wide, which leaves a gap of 60.
    result->mBtnRecord = MakeButton("BtnRecord", card, { 0.5f, 0 }, { 170, 90 }, { 280, 88 }, "Common/btn_primary");
    TextButtonLabel(result->mBtnRecord, "查看笔记", { 280, 88 });
    node->SetActive(false);
    return result;
}

} // namespace

// Builds one fragment card under the given parent. UIDebris keeps the returned pointer in its
// list, and ClearItems destroys the node behind it. The texts stay empty here, as SetData is
// called with the clue afterwards.
ItemClueHelper* UIDebris::CreateItem(Node* parent)
{
    auto* node = engine::Node::Create("ItemClueHelper", parent);
    node->Rect().sizeDelta = { kItemWidth, kItemHeight };
    auto* item = node->AddComponent<ItemClueHelper>();

    // A dark card (the light option picture, tinted) so the light text reads
    // on it; a ticked card wears the warm frame over it.
    auto* back = MakeImage(node, UIPictures::Get("Common/option_bg_normal"), true);
    back->SetColor({ 0.24f, 0.22f, 0.21f, 1 });
    auto* frame = MakeImage(MakeStretched("IVChosen", node), UIPictures::Get("Common/option_bg_selected"));
    item->mTGBack = node->AddComponent<engine::Toggle>();
    item->mTGBack->targetGraphic = back;
    // The frame is the toggle's graphic, so it follows the tick, while the back stays as the
    // card's own picture.
    item->mTGBack->graphic = frame;

    item->mTVName = MakeLabel("TVName", node, { 0.5f, 1 }, { 0, -56 }, { 300, 50 }, 32);
    item->mTVName->SetColor(Hex(DwpoColor::C_CB9467));
    item->mTVText = MakeLabel("TVText", node, { 0.5f, 0.5f }, { 0, -30 }, { 300, 320 }, 30, engine::eAlignment::UpperLeft);
    item->mTVText->SetColor(Hex(DwpoColor::C_DDDDDD));

    // A second toggle at the foot of the card, with its own pair of pictures, apart from the one
    // that covers the whole card.
    auto* tickNode = MakeNode("TGRight", node, { 0.5f, 0 }, { 0, 52 }, { 56, 56 });
    auto* tickBack = MakeImage(tickNode, UIPictures::Get("Common/check_off"), true);
    auto* tick = MakeImage(MakeStretched("IVCheck", tickNode), UIPictures::Get("Common/check_on"));
    item->mTGRight = tickNode->AddComponent<engine::Toggle>();
    item->mTGRight->targetGraphic = tickBack;
    item->mTGRight->graphic = tick;
    // These two pictures are only stored on the item; no image built here uses them.
    item->mSPPayBack = UIPictures::Get("Read/Ask/read_ask_point_selected");
    item->mSPPay = UIPictures::Get("Read/Ask/read_ask_point_right");

    // Anchored to the top right corner and moved 22 inwards on both axes.
    item->mIVRedPont = MakeImage(MakeNode("IVRedPont", node, { 1, 1 }, { -22, -22 }, { 24, 24 }), UIPictures::Get("Common/red_point"));
    return item;
}

void UIDebris::RegisterDefaultPrefab()
{
    // A second call keeps the template already registered.
    if (Prefabs::Has(PREFAB))
        return;
    // The function builds a complete panel under the parent it is given and fills the pointers
    // that UIDebris works with. Names and sizes here are free to change, but a pointer left null
    // makes UIDebris skip that part.
    Prefabs::Register(PREFAB, [](Node* parent) {
        auto* node = MakeStretched("UIDebris", parent);
        MakeImage(node, UIPictures::Get("Read/main_interface_bg"), true)->SetColor({ 0.55f, 0.55f, 0.6f, 1 });
        auto* panel = node->AddComponent<UIDebris>();
        panel->mTitlePanel = UITitleBase::Create(node, eBaseTitleUIType::TITLE_TYPE_DEBRIS);

        auto* content = MakeNode("PanelContent", node, { 0.5f, 0.5f }, { 0, -50 }, { 1800, 840 });
        panel->mPanelContent = content;
        panel->mTVClueCount = MakeLabel("TVClueCount", content, { 0, 1 }, { 200, -30 }, { 360, 56 }, 36, engine::eAlignment::MiddleLeft);
        panel->mTVClueCount->SetColor(Hex(DwpoColor::C_CB9467));
        panel->mTVClueCount->SetText("线索（0条）");

        // The row: a clipped view whose content grows with its items.
        auto* view = MakeNode("ScrollView", content, { 0.5f, 0.5f }, { 0, 30 }, { 1560, 520 });
        view->AddComponent<engine::RectMask2D>();
        MakeImage(view, nullptr, true)->SetColor(engine::Color::Clear());
        // The width starts at 0 because the fitter below sets it from the cards.
        auto* row = MakeNode("ScrollContent", view, { 0, 0.5f }, { 0, 0 }, { 0, kItemHeight });
        // With the pivot on the left edge the row grows to the right only, so the first card keeps
        // its place.
        row->Rect().pivot = { 0, 0.5f };
        auto* layout = row->AddComponent<engine::HorizontalLayoutGroup>();
        layout->spacing = 36;
        layout->padding = { 20, 20, 0, 0 };
        layout->childAlignment = engine::eAlignment::MiddleLeft;
        // Width is cards, gaps and padding: three cards need 3 * 360 + 2 * 36 + 40 = 1192 and fit
        // the view of 1560, while four need 1588 and have to scroll.
        row->AddComponent<engine::ContentSizeFitter>()->horizontalFit = engine::eFitMode::PreferredSize;
        auto* scroll = view->AddComponent<engine::ScrollRect>();
        scroll->content = row;
        scroll->horizontal = true;
        scroll->vertical = false;
        // Clamped keeps the row from being dragged past its ends.
        scroll->movementType = engine::eMovementType::Clamped;
        panel->mScrollContent = row;

        auto* barNode = MakeNode("ScrollBar", content, { 0.5f, 0.5f }, { 0, -260 }, { 1560, 14 });
        MakeImage(barNode, nullptr, true)->SetColor({ 1, 1, 1, 0.15f });
        auto* handle = MakeStretched("Handle", barNode);
        MakeImage(handle, nullptr)->SetColor(Hex(DwpoColor::C_CB9467));
        auto* bar = barNode->AddComponent<engine::Scrollbar>();
        bar->handleRect = handle;
        // This link is what lets the arrow buttons work: UIDebris only changes the bar's value,
        // and the scroll view moves the row to match.
        scroll->horizontalScrollbar = bar;
        panel->mScrollBar = bar;

        panel->mBtnLeft = MakeButton("BtnLeft", content, { 0, 0.5f }, { 40, 30 }, { 64, 64 }, "Common/arrow_left");
        panel->mBtnRight = MakeButton("BtnRight", content, { 1, 0.5f }, { -40, 30 }, { 64, 64 }, "Common/arrow_right");

        panel->mTVChooseCount = MakeLabel("TVChooseCount", content, { 0, 0 }, { 200, 70 }, { 360, 56 }, 34, engine::eAlignment::MiddleLeft);
        panel->mTVChooseCount->SetColor(Hex(DwpoColor::C_DDDDDD));
        panel->mTVChooseCount->SetText("已选（0条）");
        // The hint and analysis buttons are built for every panel; DOShowDebris shows or hides
        // them according to needAny.
        panel->mBtnTip = MakeButton("BtnTip", content, { 1, 0 }, { -480, 70 }, { 112, 112 }, "Read/Ask/read_ask_tip_btn");
        panel->mBtnStartAna = MakeButton("BtnStartAna", content, { 1, 0 }, { -230, 70 }, { 320, 96 }, "Common/btn_primary");
        TextButtonLabel(panel->mBtnStartAna, "开始推理", { 320, 96 });

        // The state display, the countdown and the result are added to the root after the content,
        // so they lie over the row. They are not children of the content either, so ShowClueList
        // can switch the content off and still show the empty or error state.
        panel->mStateHelper = UIStateHelper::Create(node);
        panel->mCountDownHelper = MakeCountDown(node);
        panel->mAnaResultHelper = MakeResult(node);
        // ShowClueList calls this once per clue with the row as parent; without it no cards would
        // be built.
        panel->mItemClueHelper = [](Node* parent) { return UIDebris::CreateItem(parent); };
        // The panel starts hidden, and DOShowDebris displays it.
        panel->HideNow();
        return node;
    });
}
