// The diary panel's template, built in code: title bar, the two tabs, the
// diary list with its chapter line, the log list and the two ways on.
#include "companions/dialy/UIDialy.h"

#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Scrollbar.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/ToggleGroup.h"
#include "engine/ui/VirtualList.h"
#include "framework/DwpoColor.h"
#include "framework/Prefabs.h"
#include "framework/UINodes.h"
#include "framework/UIPictures.h"
#include "framework/UITitleBase.h"

using engine::Node;
using engine::Vec2;
using namespace UINodes;

namespace {

// Shared by the tab texts and the chapter line, so the two keep one colour.
constexpr const char* kCream = "#E8E1D0";

// x is measured from the parent's top centre. The two tabs are 300 wide and sit at -170 and 170,
// so their inner edges lie at -20 and 20 with a gap of 40 between them.
engine::Toggle* MakeTab(const char* name, Node* parent, float x, const char* text, engine::ToggleGroup* group)
{
    auto* node = MakeNode(name, parent, { 0.5f, 1 }, { x, -200 }, { 300, 84 });
    // Off, the tab is a faint frame; on, the brass picture lies over it.
    auto* bg = MakeImage(node, UIPictures::Get("Common/option_bg_normal"), true);
    // Sliced drawing stretches the middle of the picture and keeps its borders, so one picture
    // fits the 300 by 84 tab.
    bg->SetType(engine::eImageType::Sliced);
    bg->SetColor({ 1, 1, 1, 0.18f });
    auto* on = MakeStretched("Checkmark", node);
    auto* mark = MakeImage(on, UIPictures::Get("Common/option_bg_selected"));
    mark->SetType(engine::eImageType::Sliced);
    auto* label = MakeLabel("Label", node, { 0.5f, 0.5f }, { 0, 0 }, { 280, 70 }, 38);
    label->SetText(text);
    label->SetColor(DwpoColor::GetColor(kCream));
    auto* toggle = node->AddComponent<engine::Toggle>();
    toggle->targetGraphic = bg;
    toggle->graphic = mark;
    // Both tabs join one group, which ties their states together: turning one on turns the other
    // off.
    toggle->SetGroup(group);
    return toggle;
}

// A scroll view at the middle of `parent` whose content hangs from its top.
engine::ScrollRect* MakeScrollView(const char* name, Node* parent, Vec2 pos, Vec2 size, Node** content)
{
    // The view is a fixed window that clips; only the content node below it moves.
    auto* view = MakeNode(name, parent, { 0.5f, 0.5f }, pos, size);
    MakeImage(view, nullptr, true)->SetColor({ 0, 0, 0, 0.25f });
    view->AddComponent<engine::RectMask2D>();
    auto* scroll = view->AddComponent<engine::ScrollRect>();
    auto* c = Node::Create("Content", view);
    // The anchors span the view's top edge, so with a zero sizeDelta the content is exactly as
    // wide as the view and starts with no height. The pivot at the top makes added height grow
    // downwards, which keeps the first row in place.
    auto& r = c->Rect();
    r.anchorMin = { 0, 1 };
    r.anchorMax = { 1, 1 };
    r.pivot = { 0.5f, 1 };
    r.sizeDelta = { 0, 0 };
    scroll->content = c;
    scroll->horizontal = false;
    *content = c;
    return scroll;
}

// Both ways on are built at this same spot in the bottom right corner, so they cover each other if
// both are active. The arrow is handed back through a pointer that is written without a check and
// must not be null.
engine::Button* MakeContinue(const char* name, Node* parent, const char* text, engine::Image** arrow)
{
    auto* button = MakeButton(name, parent, { 1, 0 }, { -230, 90 }, { 340, 100 }, "Common/btn_primary");
    // The cast gives null when the target graphic is missing or is no image, and the button then
    // keeps its drawing type.
    if (auto* image = dynamic_cast<engine::Image*>(button->targetGraphic))
        image->SetType(engine::eImageType::Sliced);
    // The text sits 20 left of the middle to make room for the arrow at the right edge.
    auto* label = MakeLabel("Label", button->GetNode(), { 0.5f, 0.5f }, { -20, 0 }, { 260, 70 }, 38);
    label->SetText(text);
    label->SetColor(DwpoColor::GetColor("#1A1712"));
    auto* arrowNode = MakeNode("IVNext", button->GetNode(), { 1, 0.5f }, { -44, 0 }, { 48, 48 });
    *arrow = MakeImage(arrowNode, UIPictures::Get("Common/arrow_next"));
    return button;
}

} // namespace

void UIDialy::RegisterDefaultPrefab()
{
    // A template registered earlier wins, and a repeated call changes nothing.
    if (Prefabs::Has(PREFAB))
        return;
    // The builder captures nothing and makes new nodes at each call, so panels built from it share
    // no nodes. It leaves mPreItemLog, mPreItemDialyHelper and mItemLogHelper at their null
    // defaults.
    Prefabs::Register(PREFAB, [](Node* parent) {
        auto* node = Node::Create("UIDialy", parent);
        node->Rect().Stretch();
        // The nearly opaque backdrop takes taps over the whole parent, so they don't reach what
        // lies underneath.
        MakeImage(node, nullptr, true)->SetColor({ 0.04f, 0.05f, 0.08f, 0.97f });
        auto* panel = node->AddComponent<UIDialy>();
        panel->mTitleBase = UITitleBase::Create(node, eBaseTitleUIType::TITLE_TYPE_DIALY);

        auto* tabs = MakeStretched("Tabs", node);
        auto* group = tabs->AddComponent<engine::ToggleGroup>();
        panel->mTGDialy = MakeTab("TGDialy", tabs, -170, "日记", group);
        panel->mTGLog = MakeTab("TGLog", tabs, 170, "日志", group);

        // The diary: the sections of one chapter, the chapter line below.
        panel->mPanelDialy = MakeStretched("PanelDialy", node);
        auto* dialyView = MakeScrollView("ScrollDialy", panel->mPanelDialy, { 0, -50 }, { 1500, 620 }, &panel->mContentDialy);
        // The bar is a child of the view, not of the content, so it stays put while the sections
        // scroll.
        auto* barNode = MakeNode("VerBarDialy", dialyView->GetNode(), { 1, 0.5f }, { -10, 0 }, { 10, 600 });
        MakeImage(barNode, nullptr, true)->SetColor({ 1, 1, 1, 0.08f });
        auto* handle = MakeStretched("Handle", barNode);
        MakeImage(handle, nullptr)->SetColor(DwpoColor::GetColor("#CB9467").WithAlpha(0.7f));
        panel->mVerBarDialy = barNode->AddComponent<engine::Scrollbar>();
        panel->mVerBarDialy->direction = engine::eScrollbarDirection::BottomToTop;
        panel->mVerBarDialy->handleRect = handle;
        dialyView->verticalScrollbar = panel->mVerBarDialy;
        panel->mTVEmptyDialyTip = MakeLabel("TVEmptyDialyTip", panel->mPanelDialy, { 0.5f, 0.5f }, { 0, -40 }, { 1000, 80 }, 38);
        panel->mTVEmptyDialyTip->SetText("还没有读完的小节");
        panel->mTVEmptyDialyTip->SetColor(DwpoColor::GetColor("#9A9384"));
        // The tip starts hidden, so a new panel doesn't claim an empty diary before its records
        // are known.
        panel->mTVEmptyDialyTip->GetNode()->SetActive(false);
        panel->mTVDialyChapter = MakeLabel("TVDialyChapter", panel->mPanelDialy, { 0.5f, 0 }, { 0, 90 }, { 400, 70 }, 36);
        panel->mTVDialyChapter->SetColor(DwpoColor::GetColor(kCream));
        // The chapter line is 400 wide and ends at 200 on either side; the arrows are 64 wide at
        // -260 and 260, so 28 stays free between text and arrow.
        panel->mBtnDialyLeft = MakeButton("BtnDialyLeft", panel->mPanelDialy, { 0.5f, 0 }, { -260, 90 }, { 64, 64 }, "Common/arrow_left");
        panel->mBtnDialyRight = MakeButton("BtnDialyRight", panel->mPanelDialy, { 0.5f, 0 }, { 260, 90 }, { 64, 64 }, "Common/arrow_right");

        // The log: every line read, on a list that keeps only the rows in view.
        panel->mPanelLog = MakeStretched("PanelLog", node);
        // This view reaches down to -510 from the middle, the diary's only to -360, because the
        // log has no chapter line to leave room for.
        panel->mScrollView = MakeScrollView("ScrollLog", panel->mPanelLog, { 0, -130 }, { 1300, 760 }, &panel->mContentLog);
        panel->mLogList = panel->mScrollView->GetNode()->AddComponent<engine::VirtualList>();
        panel->mLogList->spacing = 0;
        panel->mLogList->padding.top = 20;
        panel->mLogList->padding.bottom = 20;

        // Both buttons hang from the root, not from a tab's panel, so switching tabs doesn't hide
        // them.
        panel->mPanelContinue = MakeContinue("PanelContinue", node, "继续", &panel->mIVNext);
        panel->mPanelVideoContinue = MakeContinue("PanelVideoContinue", node, "看广告继续", &panel->mIVVideoNext);
        return node;
    });
}
