/*
 * Shows a list of notes as tabs with the chosen note's text beside them. A show message resets the
 * panel and asks mLogic for the notes; ShowNotes takes the result and either sets an error or
 * empty state or starts the Fill coroutine, which adds one tab per frame. mFillStep holds the
 * running coroutine's id and mItems the tabs made so far. Wherever tabs are destroyed, the fill is
 * stopped first, because Fill still uses a tab after its wait.
 */
#include "companions/attr/UIReasonNote.h"

#include "companions/attr/ItemResasonNote.h"
#include "companions/attr/LogicReasonNote.h"
#include "engine/ui/ContentSizeFitter.h"
#include "engine/ui/HorizontalOrVerticalLayoutGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/ToggleGroup.h"
#include "framework/DwpoColor.h"
#include "framework/Prefabs.h"
#include "framework/UINodes.h"
#include "framework/UIPictures.h"
#include "framework/UIStateHelper.h"
#include "framework/UITitleBase.h"

using namespace UINodes;
using engine::Node;

void UIReasonNote::Start()
{
    // DOShow is reached through this one message id; AnalysisMsg logs others as unhandled.
    MsgIds = { ChannelUI::UIShowReasonNote };
    RegistMsg(MsgIds);
}

void UIReasonNote::AnalysisMsg(MsgBase& msg)
{
    switch (msg.MsgId) {
    case ChannelUI::UIShowReasonNote: DOShow(msg.ISShow()); break;
    default: LogUnhandled(msg); break;
    }
}

void UIReasonNote::DOShow(bool show)
{
    if (!show) {
        Hide();
        return;
    }
    if (mTitleBase)
        mTitleBase->setBaseTitleUI([this] { Hide(); }, eBaseTitleUIType::TITLE_TYPE_NOTES);
    // A panel shown again while it is still filling must drop the old coroutine before its tabs,
    // or the old list would go on growing into the new one.
    StopFill();
    ClearItems();
    if (mTVCont)
        mTVCont->SetText("");
    if (mStateHelper)
        mStateHelper->SetState(eDataState::TYPE_HIDE);
    // Asked for after the resets above, so they cannot overwrite what the answer puts on the
    // panel.
    if (mLogic)
        mLogic->RequestNotes();
    Display();
}

void UIReasonNote::ShowNotes(const std::optional<std::vector<JReasonNoteInfo>>& notes)
{
    // Repeated here although DOShow did the same, so a second answer replaces the tabs instead of
    // adding to them.
    StopFill();
    ClearItems();
    // No value means the request failed and an empty list means there are no notes; each hides the
    // content and sets its own state.
    if (!notes) {
        if (mPanelContent)
            mPanelContent->SetActive(false);
        if (mStateHelper)
            mStateHelper->SetState(eDataState::TYPE_ERROR_NET);
        return;
    }
    if (notes->empty()) {
        if (mPanelContent)
            mPanelContent->SetActive(false);
        if (mStateHelper)
            mStateHelper->SetState(eDataState::TYPE_EMPTY_REASON_NOTE);
        return;
    }
    // The list is passed by value into the coroutine's own parameter, so it outlives the caller's
    // vector across the frames that the fill takes.
    mFillStep = StartCoroutine(Fill(*notes));
}

engine::Task UIReasonNote::Fill(std::vector<JReasonNoteInfo> notes)
{
    if (mStateHelper)
        mStateHelper->SetState(eDataState::TYPE_HIDE);
    if (mPanelContent)
        mPanelContent->SetActive(true);
    for (size_t i = 0; i < notes.size(); ++i) {
        // Without a template or a parent no tab is made, but the loop still runs through its
        // frames to the end.
        ItemResasonNote* item = mItemTemplate && mScrollContent ? mItemTemplate(mScrollContent) : nullptr;
        if (item) {
            // The callback reads mTVCont when it is called, and the tab passes it the note whose
            // text is to be shown.
            item->SetData(notes[i], mToggleGroup, [this](const JReasonNoteInfo& note) {
                if (mTVCont)
                    mTVCont->SetText(note.cont);
            });
            mItems.push_back(item);
        }
        co_await engine::NextFrame();
        // The first note is selected one frame after it came.
        if (i == 0 && item && item->mTGThis)
            item->mTGThis->SetIsOn(true);
    }
    // ShowNotes starts this only with a non-empty list, so at least one frame wait comes before
    // this line. The id is therefore already stored when it is cleared, and IsFilling() turns
    // false.
    mFillStep = 0;
}

void UIReasonNote::StopFill()
{
    // Zero stands for no running fill, which makes a repeated call harmless.
    if (mFillStep)
        StopCoroutine(mFillStep);
    mFillStep = 0;
}

void UIReasonNote::ClearItems()
{
    // Destroys the whole node of a tab, not just its component; the pointers are dropped right
    // after so that Items() never hands out dead ones.
    for (auto* item : mItems)
        Node::Destroy(item->GetNode());
    mItems.clear();
}

void UIReasonNote::Hide()
{
    // The step that adds notes stops with the panel, and so does a load.
    StopFill();
    if (mLogic)
        mLogic->Cancel();
    UIBase::Hide();
    // The fill has been stopped above, so no tab can be added after this.
    ClearItems();
}

ItemResasonNote* UIReasonNote::CreateItem(Node* parent)
{
    // Builds one tab: a background, a stretched picture that the toggle shows while it is on, and
    // a title label laid out by a horizontal group with 40 of padding on the left.
    auto* node = Node::Create("ItemResasonNote", parent);
    node->Rect().sizeDelta = { 520, 96 };
    auto* back = MakeImage(node, UIPictures::Get("Common/option_bg_normal"), true);
    auto* on = MakeImage(MakeStretched("IVOn", node), UIPictures::Get("Common/option_bg_selected"));
    auto* item = node->AddComponent<ItemResasonNote>();
    item->mTGThis = node->AddComponent<engine::Toggle>();
    item->mTGThis->targetGraphic = back;
    item->mTGThis->graphic = on;
    item->mVerGroup = node->AddComponent<engine::HorizontalLayoutGroup>();
    item->mVerGroup->padding = { 40, 0, 0, 0 };
    item->mVerGroup->childAlignment = engine::eAlignment::MiddleLeft;
    auto* title = engine::Node::Create("TVCont", node);
    title->Rect().sizeDelta = { ItemResasonNote::WIDTH_OFF, 80 };
    item->mTVCont = title->AddComponent<engine::Label>();
    item->mTVCont->SetFontSize(32);
    item->mTVCont->SetAlignment(engine::eAlignment::MiddleLeft);
    // The label must not catch taps, which are meant for the toggle behind it.
    item->mTVCont->raycastTarget = false;
    // The tab's frame does not take part in the layout.
    on->GetNode()->AddComponent<engine::LayoutElement>()->ignoreLayout = true;
    return item;
}

void UIReasonNote::RegisterDefaultPrefab()
{
    // A prefab already registered under this name is kept, so repeated calls change nothing.
    if (Prefabs::Has(PREFAB))
        return;
    Prefabs::Register(PREFAB, [](Node* parent) {
        auto* node = MakeStretched("UIReasonNote", parent);
        MakeImage(node, UIPictures::Get("Read/main_interface_bg"), true)->SetColor({ 0.55f, 0.55f, 0.6f, 1 });
        auto* panel = node->AddComponent<UIReasonNote>();
        panel->mTitleBase = UITitleBase::Create(node, eBaseTitleUIType::TITLE_TYPE_NOTES);
        auto* content = MakeNode("PanelContent", node, { 0.5f, 0.5f }, { 0, -70 }, { 1800, 880 });
        panel->mPanelContent = content;
        auto* view = MakeNode("ScrollView", content, { 0, 0.5f }, { 300, 0 }, { 560, 860 });
        view->AddComponent<engine::RectMask2D>();
        MakeImage(view, nullptr, true)->SetColor(engine::Color::Clear());
        auto* list = MakeNode("ScrollContent", view, { 0.5f, 1 }, { 0, 0 }, { 540, 0 });
        // With its pivot at the top edge, the list grows downwards as the size fitter raises its
        // height from 0 to fit the tabs.
        list->Rect().pivot = { 0.5f, 1 };
        auto* layout = list->AddComponent<engine::VerticalLayoutGroup>();
        layout->spacing = 16;
        layout->childAlignment = engine::eAlignment::UpperCenter;
        list->AddComponent<engine::ContentSizeFitter>()->verticalFit = engine::eFitMode::PreferredSize;
        auto* scroll = view->AddComponent<engine::ScrollRect>();
        scroll->content = list;
        scroll->horizontal = false;
        scroll->movementType = engine::eMovementType::Clamped;
        panel->mScrollContent = list;
        // The group sits on the list node and is handed to each tab in Fill, which ties the tabs
        // into one choice.
        panel->mToggleGroup = list->AddComponent<engine::ToggleGroup>();
        auto* page = MakeNode("TextPage", content, { 1, 0.5f }, { -600, 0 }, { 1120, 860 });
        MakeImage(page, UIPictures::Get("Common/panel_frame"));
        panel->mTVCont = MakeLabel("TVCont", page, { 0.5f, 0.5f }, { 0, 0 }, { 1000, 760 }, 34, engine::eAlignment::UpperLeft);
        panel->mTVCont->SetColor(DwpoColor::GetColor(DwpoColor::C_DDDDDD));
        panel->mStateHelper = UIStateHelper::Create(node);
        // Fill makes its tabs through this function, so another tab layout can be set without
        // touching the fill.
        panel->mItemTemplate = [](Node* parent) { return UIReasonNote::CreateItem(parent); };
        // Comes last, so a new panel starts hidden until a show message arrives.
        panel->HideNow();
        return node;
    });
}
