/*
 * Registers builder functions for three start-up screens under their prefab paths. Each builder
 * takes a parent, makes a full-size dark panel through Panel, adds the screen's component to it,
 * builds the child nodes in code and stores pointers to them in the component's public fields,
 * then returns the panel node. Those fields are the only link between layout and behaviour:
 * ErrorUtils, for one, reaches its quit button and report text through them. Register has to run
 * before any of these paths is asked for.
 */
#include "startup/entry/EntryPrefabs.h"

#include "engine/core/Node.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/Slider.h"
#include "framework/DwpoColor.h"
#include "framework/Prefabs.h"
#include "framework/UIPictures.h"
#include "startup/entry/ErrorUtils.h"
#include "startup/entry/UIEntry.h"
#include "startup/update/UIDownload.h"

using engine::Node;

namespace {

// Shared by the panel backgrounds and the label on the quit button, so a change here alters both.
constexpr engine::Color kInk { 0.05f, 0.06f, 0.09f, 1 };
constexpr engine::Color kBrass { 0.80f, 0.58f, 0.40f, 1 };

// The root of each screen. It stretches over its parent, and the image gives it an opaque
// background.
Node* Panel(const char* name, Node* parent)
{
    auto* node = Node::Create(name, parent);
    node->Rect().Stretch();
    auto* bg = node->AddComponent<engine::Image>();
    bg->SetColor(kInk);
    return node;
}

engine::Label* Text(Node* parent, const char* name, const std::string& text, float size, engine::Vec2 pos, engine::Vec2 box,
    engine::Color color, float alpha = 1)
{
    auto* node = Node::Create(name, parent);
    node->Rect().sizeDelta = box;
    node->Rect().anchoredPosition = pos;
    auto* label = node->AddComponent<engine::Label>();
    label->SetFontSize(size);
    label->SetAlignment(engine::eAlignment::MiddleCenter);
    label->SetText(text);
    label->SetColor(color);
    label->SetAlpha(alpha);
    // The text takes no pointer hits, so a label lying over a button, as on the quit button, does
    // not swallow its clicks.
    label->raycastTarget = false;
    return label;
}

} // namespace

void EntryPrefabs::Register()
{
    Prefabs::Register("Prefabs/UIEntry", [](Node* parent) {
        auto* node = Panel("UIEntry", parent);
        auto* ui = node->AddComponent<UIEntry>();
        engine::Color text = DwpoColor::GetColor(DwpoColor::C_DDDDDD);
        // The entry texts are built with alpha 0 and stay invisible until something raises it. The
        // component receives the node here, not the label.
        ui->TvNoteTitle = Text(node, "TvNoteTitle", "健康游戏忠告", 44, { 0, 120 }, { 1200, 70 }, kBrass, 0)->GetNode();
        ui->TvNoteText = Text(node, "TvNoteText",
            "抵制不良游戏，拒绝盗版游戏。注意自我保护，谨防受骗上当。\n适度游戏益脑，沉迷游戏伤身。合理安排时间，享受健康生活。", 30,
            { 0, -20 }, { 1400, 160 }, text, 0)
                                 ->GetNode();
        ui->HeadsetTip = Text(node, "HeadsetTip", "♪", 72, { 0, 60 }, { 200, 120 }, kBrass, 0)->GetNode();
        ui->HeadsetText = Text(node, "HeadsetText", "佩戴耳机，体验更佳", 32, { 0, -60 }, { 900, 60 }, text, 0)->GetNode();
        auto* loading = Node::Create("LoadingParent", node);
        // Equal anchors pin the mark to one corner of the panel instead of stretching it, and the
        // offset below leads from that corner back inside.
        loading->Rect().anchorMin = loading->Rect().anchorMax = { 1, 0 };
        loading->Rect().sizeDelta = { 96, 96 };
        loading->Rect().anchoredPosition = { -110, 110 };
        auto* group = loading->AddComponent<engine::CanvasGroup>();
        // The group's alpha covers the children too, so the mark inside is hidden without an alpha
        // of its own.
        group->SetAlpha(0);
        ui->mLoadingParent = loading;
        auto* mark = Node::Create("IVLoadingAbove", loading);
        mark->Rect().sizeDelta = { 96, 96 };
        mark->AddComponent<engine::Image>()->SetSprite(UIPictures::Get(UIPictures::LOADING_MARK));
        ui->IVLoadingAbove = mark;
        return node;
    });

    Prefabs::Register("Prefabs/UIDownload", [](Node* parent) {
        auto* node = Panel("UIDownload", parent);
        // Built 6000 units away from its stretched place, so the panel exists without covering the
        // screen until it is moved back. The error panel does the same.
        node->Rect().anchoredPosition = { 0, -6000 };
        auto* ui = node->AddComponent<UIDownload>();
        auto* bar = Node::Create("SLProgress", node);
        bar->Rect().sizeDelta = { 1200, 16 };
        bar->Rect().anchoredPosition = { 0, -300 };
        // A faint track; the brass fill added below as its child is drawn over it.
        bar->AddComponent<engine::Image>()->SetColor({ 1, 1, 1, 0.12f });
        auto* fill = Node::Create("Fill", bar);
        fill->Rect().Stretch();
        fill->AddComponent<engine::Image>()->SetColor(kBrass);
        auto* slider = bar->AddComponent<engine::Slider>();
        // The slider shows its value by sizing this rectangle, so the fill has to exist before it
        // is assigned.
        slider->fillRect = fill;
        // The bar only displays progress; the player must not be able to drag it.
        slider->SetInteractable(false);
        ui->SLProgress = slider;
        ui->mTVProgress = Text(node, "TVProgress", "", 30, { 0, -250 }, { 1400, 50 }, DwpoColor::GetColor(DwpoColor::C_DDDDDD));
        ui->mTVTip = Text(node, "TVTip", "", 26, { 0, -360 }, { 1400, 50 }, DwpoColor::GetColor(DwpoColor::C_999999));
        auto* logo = Node::Create("IVLogo", node);
        logo->Rect().sizeDelta = { 160, 160 };
        logo->Rect().anchoredPosition = { 0, 100 };
        auto* logoImage = logo->AddComponent<engine::Image>();
        logoImage->SetSprite(UIPictures::Get(UIPictures::LOADING_MARK));
        ui->mIVLogo = logoImage;
        return node;
    });

    Prefabs::Register("Prefabs/ErrorUtils", [](Node* parent) {
        auto* node = Panel("ErrorUtils", parent);
        node->Rect().anchoredPosition = { 0, -6000 };
        auto* ui = node->AddComponent<ErrorUtils>();
        auto* label = Text(node, "TVText", "", 26, { 0, 60 }, { 1600, 800 }, DwpoColor::GetColor(DwpoColor::C_DDDDDD));
        // Replaces the centring done by Text, since a report is many left-aligned lines that are
        // read from the top.
        label->SetAlignment(engine::eAlignment::UpperLeft);
        label->SetWrap(engine::eTextWrap::Wrap);
        ui->mTVText = label;
        auto* quit = Node::Create("BtnQuit", node);
        quit->Rect().sizeDelta = { 320, 96 };
        // With centred boxes the report text reaches down to 60 - 400 = -340 and the button up to
        // -420 + 48 = -372, which leaves 32 units between them.
        quit->Rect().anchoredPosition = { 0, -420 };
        quit->AddComponent<engine::Image>()->SetSprite(UIPictures::Get(UIPictures::BTN_SURE));
        // ErrorUtils::Start attaches the quit action to this pointer; the builder itself adds no
        // click handler.
        ui->mBtnQuit = quit->AddComponent<engine::Button>();
        Text(quit, "Label", "退出", 34, { 0, 0 }, { 320, 96 }, kInk);
        return node;
    });
}
