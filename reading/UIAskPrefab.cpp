// The questioning panel's templates, built in code: the clock and the hint
// at the top, the row of points under them, six answer stones in two rows
// above the reading screen's text panel.
#include "engine/core/Node.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/Slider.h"
#include "framework/DwpoColor.h"
#include "framework/Prefabs.h"
#include "framework/UINodes.h"
#include "framework/UIPictures.h"
#include "reading/AskSelectPoint.h"
#include "reading/AskSliderHelper.h"
#include "reading/BtnTriggerHelper.h"
#include "reading/LogicAsk.h"
#include "reading/UIAsk.h"

namespace {

// Anchor at the top middle of the parent; places below it have a negative y.
constexpr engine::Vec2 kTop { 0.5f, 1 };
// With the places below, neighbours in a row stand 560 apart, which leaves a gap of 120, and the
// rows stand 170 apart, which leaves 50. A larger stone or a wider drift has to fit in those gaps.
constexpr engine::Vec2 kStoneSize { 440, 120 };
// Stone places in option order: three across, two rows, clear of the text
// panel below and of the top menu above.
constexpr engine::Vec2 kStonePlaces[UIAsk::STONE_COUNT] = {
    { -560, 130 }, { 0, 130 }, { 560, 130 }, { -560, -40 }, { 0, -40 }, { 560, -40 },
};

using UINodes::MakeNode;

// A null picture gives an image without a sprite, for plain coloured bars or for digits set later
// by ShowTime. Pictures do not take taps unless the caller turns raycastTarget back on, so
// decoration cannot cover a button.
engine::Image* MakeImage(engine::Node* node, const char* picture)
{
    auto* image = node->AddComponent<engine::Image>();
    image->SetSprite(picture ? UIPictures::Get(picture) : nullptr);
    image->raycastTarget = false;
    return image;
}

// The layout must match what DoShowAsk looks for: the image on the stone's own node and the label
// on a child. The index must be 0 to 5, as it picks the place.
engine::Button* MakeStone(engine::Node* parent, int index)
{
    auto* node = MakeNode("BtnStone", parent, { 0.5f, 0.5f }, kStonePlaces[index], kStoneSize);
    // Names count from 1, so index 0 becomes BtnStone1.
    node->SetName("BtnStone" + std::to_string(index + 1));
    // Shown whole: the stone's slanted ends do not take nine-slice stretching.
    auto* image = MakeImage(node, "Read/Ask/read_ask_stone");
    // The button takes its taps through this image, which MakeImage made deaf to them.
    image->raycastTarget = true;
    auto* button = node->AddComponent<engine::Button>();
    button->targetGraphic = image;
    node->AddComponent<BtnTriggerHelper>();
    auto* text = engine::Node::Create("TVCont", node);
    text->Rect().Stretch();
    // Insets from the stone's edges: 440 by 120 leaves 352 by 100 for the text.
    text->Rect().SetOffsets({ 44, 10 }, { -44, -10 });
    auto* label = text->AddComponent<engine::Label>();
    label->SetFontSize(34);
    label->SetAlignment(engine::eAlignment::MiddleCenter);
    label->SetColor(DwpoColor::GetColor("#E8E1D0"));
    // The label lies over the stone and would otherwise catch the tap itself.
    label->raycastTarget = false;
    // Off until DoShowAsk has an option for it.
    node->SetActive(false);
    return button;
}

// One point of the row: a base picture with a right and a wrong mark laid over it as child nodes.
// Both marks start off, so a new point shows no verdict.
engine::Node* BuildPoint(engine::Node* parent)
{
    auto* node = MakeNode("AskSelectPoint", parent, { 0, 0.5f }, { 0, 0 }, { 48, 48 });
    auto* point = node->AddComponent<AskSelectPoint>();
    point->Shower = MakeImage(node, "Read/Ask/read_ask_point_hadnot");
    point->mHadNot = UIPictures::Get("Read/Ask/read_ask_point_hadnot");
    point->mSelecting = UIPictures::Get("Read/Ask/read_ask_point_selecting");
    point->mSelected = UIPictures::Get("Read/Ask/read_ask_point_selected");
    point->mRight = MakeNode("IVRight", node, { 0.5f, 0.5f }, { 0, 0 }, { 40, 40 });
    MakeImage(point->mRight, "Read/Ask/read_ask_point_right");
    point->mWrong = MakeNode("IVWrong", node, { 0.5f, 0.5f }, { 0, 0 }, { 40, 40 });
    MakeImage(point->mWrong, "Read/Ask/read_ask_point_wrong");
    point->mRight->SetActive(false);
    point->mWrong->SetActive(false);
    return node;
}

AskSliderHelper* BuildSlider(engine::Node* parent)
{
    auto* row = MakeNode("AskSlider", parent, kTop, { 0, -240 }, { 0, 48 });
    auto* helper = row->AddComponent<AskSliderHelper>();
    // Only the template's name is stored, so the point template must be registered under it before
    // points are made.
    helper->mAskPointPre = UIAsk::PREFAB_POINT;

    // A thin line behind the points; its lit part reaches the answered ones.
    auto* track = MakeNode("SliTarget", row, { 0.5f, 0.5f }, { 0, 0 }, { 0, 6 });
    // Anchors at 0 and 1 tie the track's ends to the row's, so with a width of 0 it is as wide as
    // the row and 6 high.
    track->Rect().anchorMin = { 0, 0.5f };
    track->Rect().anchorMax = { 1, 0.5f };
    MakeImage(track, nullptr)->SetColor({ 0.54f, 0.58f, 0.64f, 0.6f });
    auto* fill = engine::Node::Create("Fill", track);
    fill->Rect().Stretch();
    MakeImage(fill, nullptr)->SetColor(DwpoColor::GetColor("#E3B774"));
    auto* slider = track->AddComponent<engine::Slider>();
    slider->fillRect = fill;
    slider->minValue = 0;
    slider->wholeNumbers = true;
    // The slider only displays progress; the reader must not be able to drag it.
    slider->SetInteractable(false);
    helper->mSliTarget = slider;
    return helper;
}

} // namespace

void UIAsk::RegisterDefaultPrefab()
{
    // Checked apart from the panel, because the return below would otherwise skip the point when
    // the panel is already registered.
    if (!Prefabs::Has(PREFAB_POINT))
        Prefabs::Register(PREFAB_POINT, [](engine::Node* parent) { return BuildPoint(parent); });
    if (Prefabs::Has(PREFAB))
        return;
    // The builder runs for each panel made, not at registration, so every panel gets its own
    // nodes.
    Prefabs::Register(PREFAB, [](engine::Node* parent) {
        auto* node = engine::Node::Create("UIAsk", parent);
        node->Rect().Stretch();

        auto* time = MakeNode("PanelTime", node, kTop, { 0, -110 }, { 200, 130 });
        auto* numBack = MakeImage(time, "Read/Ask/read_ask_time_back");
        // The digits stand 38 to either side of the middle. The -38 must agree with kDigitPairX,
        // to which ShowTime returns the first digit.
        auto* numOne = MakeImage(MakeNode("IVNumOne", time, { 0.5f, 0.5f }, { -38, 0 }, { 72, 96 }), nullptr);
        auto* numTwo = MakeImage(MakeNode("IVNumTwo", time, { 0.5f, 0.5f }, { 38, 0 }, { 72, 96 }), nullptr);

        auto* tipNode = MakeNode("BtnTip", node, kTop, { -210, -110 }, { 112, 112 });
        auto* tipImage = MakeImage(tipNode, "Read/Ask/read_ask_tip_btn");
        tipImage->raycastTarget = true;
        auto* tip = tipNode->AddComponent<engine::Button>();
        tip->targetGraphic = tipImage;
        tipNode->AddComponent<BtnTriggerHelper>();

        auto* slider = BuildSlider(node);

        auto* stones = engine::Node::Create("PanelStones", node);
        stones->Rect().Stretch();
        // Array order is option order: made[0] becomes mBtnOne and so the stone at position 0 in
        // Stones().
        engine::Button* made[STONE_COUNT];
        for (int i = 0; i < STONE_COUNT; ++i)
            made[i] = MakeStone(stones, i);

        auto* panel = node->AddComponent<UIAsk>();
        panel->mBtnOne = made[0];
        panel->mBtnTwo = made[1];
        panel->mBtnThree = made[2];
        panel->mBtnFour = made[3];
        panel->mBtnFive = made[4];
        panel->mBtnSix = made[5];
        panel->mIVNumBack = numBack;
        panel->mIVNumOne = numOne;
        panel->mIVNumTwo = numTwo;
        panel->mBtnTip = tip;
        panel->mSlideHelper = slider;
        // Panel and logic sit on the same node and point at each other; without mLogic, OnTipClick
        // ignores the hint button.
        auto* logic = node->AddComponent<LogicAsk>();
        logic->mUI = panel;
        panel->mLogic = logic;
        // Hidden below the screen until the first question.
        panel->HideNow();
        return node;
    });
}
