// The reading screen's template: the screen, its weather, text panel,
// buttons, top menu and title card, built in code.
#include "reading/UIRead.h"

#include "engine/core/Node.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/RawImage.h"
#include "framework/Prefabs.h"
#include "framework/UIParticleSystem.h"
#include "framework/UINodes.h"
#include "framework/UIPictures.h"
#include "reading/TypewriterText.h"
#include "reading/UIFadeAnimator.h"
#include "reading/UIReadChapterSplash.h"
#include "reading/UIReadTopMenu.h"

namespace {
using UINodes::MakeImage;
using UINodes::MakeNode;

// `pos` is measured from the anchor, with y upwards. The default anchor is the bottom right
// corner, so buttons there need a negative x: { -100, 560 } lies 100 left of the right edge and
// 560 above the bottom.
engine::Button* MakeButton(const char* name, engine::Node* parent, engine::Vec2 pos, const char* picture,
    engine::Vec2 anchor = { 1, 0 }, engine::Vec2 size = { 112, 112 })
{
    auto* node = MakeNode(name, parent, anchor, pos, size);
    auto* image = MakeImage(node, UIPictures::Get(picture), true);
    auto* button = node->AddComponent<engine::Button>();
    button->targetGraphic = image;
    return button;
}

engine::Label* MakeLabel(const char* name, engine::Node* parent, engine::Vec2 pos, engine::Vec2 size, float fontSize)
{
    auto* label = MakeNode(name, parent, { 0.5f, 0.5f }, pos, size)->AddComponent<engine::Label>();
    label->SetFontSize(fontSize);
    label->SetAlignment(engine::eAlignment::MiddleCenter);
    // Labels lie over things that take taps; letting taps through keeps the button or tap area
    // beneath them working.
    label->raycastTarget = false;
    return label;
}

// A weather overlay: particles fall from just above the top edge across the
// whole width. It stays off until a node asks for it.
engine::Node* MakeWeather(const char* name, engine::Node* parent, bool rain)
{
    // The node gets no size here; the emitter's width depends on the screen's (see
    // WEATHER_SPARE_WIDTH in UIRead).
    auto* node = MakeNode(name, parent, { 0.5f, 1 }, { 0, 40 }, { 0, 0 });
    auto* particles = node->AddComponent<UIParticleSystem>();
    particles->raycastTarget = false;
    if (rain) {
        particles->shape = eParticleShape::Streak;
        particles->ratePerSecond = 80;
        // Lifetime and speed belong together, as their product is how far a drop falls: 1.4 s at
        // 1300 is 1820 down, with 224 of drift to the left. Slower rain needs a longer life, or it
        // ends in mid-screen. The rate then sets the load: 80 a second for 1.4 s is about 112
        // drops alive.
        particles->lifetime = 1.4f;
        particles->velocity = { -160, -1300 };
        particles->velocitySpread = 60;
        particles->size = 3;
        particles->sizeSpread = 0.3f;
        particles->streakLength = 60;
        particles->sprite = UIPictures::Get("Read/weather_rain");
        particles->SetColor({ 0.8f, 0.85f, 0.95f, 0.55f });
    } else {
        particles->ratePerSecond = 26;
        // Snow is slow, so it lives long: 11 s at 140 falls 1540. At 26 flakes a second about 286
        // are alive at once, more than the rain's drops despite the lower rate.
        particles->lifetime = 11;
        particles->velocity = { -20, -140 };
        particles->velocitySpread = 25;
        particles->size = 14;
        particles->sizeSpread = 0.45f;
        particles->swayAmplitude = 40;
        particles->swayFrequency = 0.3f;
        particles->sprite = UIPictures::Get("Read/weather_snow");
        particles->SetColor({ 1, 1, 1, 0.9f });
    }
    node->SetActive(false);
    return node;
}

UIReadTopMenu* MakeTopMenu(engine::Node* parent)
{
    auto* row = MakeNode("UIReadTopMenu", parent, { 1, 1 }, { -340, -80 }, { 680, 120 });
    auto* menu = row->AddComponent<UIReadTopMenu>();
    struct Entry {
        const char* name;
        const char* picture;
        bool redPoint;
    };
    // The order is the order on screen, and the assignments to the menu's fields below go by the
    // same index; moving an entry means changing both. `redPoint` has to agree with the entries
    // UIReadTopMenu::RedPoint accepts.
    const Entry entries[] = {
        { "BtnDebris", "Read/read_top_menu_debris", true },
        { "BtnDialy", "Read/read_top_menu_dialy", false },
        { "BtnMap", "Read/read_top_menu_map", true },
        { "BtnAttr", "Read/read_top_menu_attr", true },
        { "BtnSystem", "Read/read_top_menu_system", false },
    };
    engine::Button* buttons[5] {};
    for (int i = 0; i < 5; ++i) {
        // Buttons are 96 wide at steps of 130, which leaves gaps of 34: the first is at x 60, the
        // fifth at 580.
        buttons[i] = MakeButton(entries[i].name, row, { 60.0f + 130.0f * i, 0 }, entries[i].picture, { 0, 0.5f }, { 96, 96 });
        if (!entries[i].redPoint)
            continue;
        // The menu finds the point by this name among the button's children, so it must hang on
        // the button itself.
        auto* point = MakeImage(MakeNode(UIReadTopMenu::RED_POINT, buttons[i]->GetNode(), { 1, 1 }, { -12, -12 }, { 24, 24 }),
            UIPictures::Get("Common/red_point"));
        point->GetNode()->SetActive(false);
    }
    menu->mBtnDebris = buttons[0];
    menu->mBtnDialy = buttons[1];
    menu->mBtnMap = buttons[2];
    menu->mBtnAttr = buttons[3];
    menu->mBtnSystem = buttons[4];
    menu->mTVDebris = MakeLabel("TVDebris", buttons[0]->GetNode(), { 0, -64 }, { 160, 36 }, 26);
    return menu;
}

// Builds the card with title and light transparent, since ShowSplash fades them in, and with no
// number picture, since ShowNumber sets one for each chapter. The light is created before the
// title and at the same place, so it glows behind the text.
UIReadChapterSplash* MakeChapterSplash(engine::Node* parent)
{
    auto* node = engine::Node::Create("ChapterSplash", parent);
    node->Rect().Stretch();
    MakeImage(node, nullptr, true)->SetColor(engine::Color::Black());
    auto* light = MakeImage(MakeNode("IVLight", node, { 0.5f, 0.5f }, { 0, -40 }, { 1440, 480 }),
        UIPictures::Get("Read/ChapterSplash/chapter_cover_light"));
    light->SetAlpha(0);
    auto* number = MakeImage(MakeNode("IVNumber", node, { 0.5f, 0.5f }, { 0, 110 }, { 360, 120 }), nullptr);
    auto* title = MakeLabel("TVTitle", node, { 0, -40 }, { 1200, 120 }, 64);
    title->SetAlpha(0);
    auto* splash = node->AddComponent<UIReadChapterSplash>();
    splash->mTVTitle = title;
    splash->mIVNumber = number;
    splash->mIVLight = light;
    // Hide() would start fade-out tweens on a card that was not shown yet; this hides it without
    // them.
    splash->HideNow();
    return splash;
}
}

void UIRead::RegisterDefaultPrefab()
{
    if (Prefabs::Has(PREFAB))
        return;
    // Runs for each screen that is made and builds a new tree. The order of creation is the
    // drawing order, back to front: background, weather, tap area, text panel, buttons, menu,
    // title card. Creating the tap area after the buttons would let it take their taps.
    Prefabs::Register(PREFAB, [](engine::Node* parent) {
        auto* node = engine::Node::Create("UIRead", parent);
        node->Rect().Stretch();

        auto* backNode = engine::Node::Create("IVBack", node);
        backNode->Rect().Stretch();
        auto* back = backNode->AddComponent<engine::RawImage>();
        back->SetColor(engine::Color::Black());
        back->raycastTarget = false;
        auto* rain = MakeWeather("ObjRain", node, true);
        auto* snow = MakeWeather("ObjSnow", node, false);

        // The tap area covers the whole screen under the buttons; it is clear
        // but still catches taps, and it stays when the text panel is hidden
        // for a line typed on a white or black screen.
        auto* tapNode = engine::Node::Create("BtnNext", node);
        tapNode->Rect().Stretch();
        auto* tapImage = MakeImage(tapNode, nullptr, true);
        tapImage->SetColor(engine::Color::Clear());
        auto* tap = tapNode->AddComponent<engine::Button>();
        tap->targetGraphic = tapImage;

        auto* panelCont = MakeNode("PanelCont", node, { 0.5f, 0 }, { 0, 200 }, { 1700, 360 });
        // Narration and dialogue each have a dark backdrop behind their text,
        // dark enough for either text colour to read on the brightest picture.
        auto* aside = MakeImage(MakeNode("IVAsideBack", panelCont, { 0.5f, 0.5f }, { 0, 0 }, { 1700, 360 }), nullptr);
        // Over a pure white picture an opacity of 0.88 lets 0.12 of the white through. The
        // dialogue backdrop adds a little of its own colour, in red 0.88 × 0.03 + 0.12, about
        // 0.15.
        aside->SetColor({ 0, 0, 0, UIRead::BACKDROP_ALPHA });
        auto* dialogBack = MakeImage(MakeNode("IVDialogBack", panelCont, { 0.5f, 0.5f }, { 0, 0 }, { 1700, 360 }), nullptr);
        dialogBack->SetColor({ 0.03f, 0.025f, 0.02f, UIRead::BACKDROP_ALPHA });
        // UIRead takes its aside animator from this image, so the component has to sit on the same
        // node.
        aside->GetNode()->AddComponent<UIFadeAnimator>();
        auto* roleBack = MakeImage(MakeNode("IVRoleBack", panelCont, { 0, 1 }, { 200, 20 }, { 320, 80 }), nullptr);
        // The name is a child of its box, so switching the box off hides both.
        auto* nameNode = engine::Node::Create("TVRoleName", roleBack->GetNode());
        nameNode->Rect().Stretch();
        auto* roleName = nameNode->AddComponent<engine::Label>();
        roleName->SetFontSize(36);
        roleName->SetAlignment(engine::eAlignment::MiddleCenter);
        roleName->raycastTarget = false;

        // A starting width, the panel's 1700 less TEXT_PANEL_PADDING; FitTextWidth later sets it
        // from the screen's width.
        auto* textNode = MakeNode("TVCont", panelCont, { 0.5f, 0.5f }, { 0, -20 }, { 1500, 240 });
        auto* text = textNode->AddComponent<TypewriterText>();
        text->SetFontSize(40);
        text->raycastTarget = false;

        auto* nextImage = MakeImage(MakeNode("IVNext", panelCont, { 1, 0 }, { -60, 40 }, { 48, 48 }),
            UIPictures::Get("Common/arrow_right"));

        auto* fast = MakeButton("BtnFast", node, { -100, 560 }, UIRead::PIC_FAST);
        auto* autoBtn = MakeButton("BtnAuto", node, { -100, 700 }, UIRead::PIC_AUTO_NORMAL);

        auto* topMenu = MakeTopMenu(node);
        // The title card covers everything, the menu included.
        auto* splash = MakeChapterSplash(node);

        // Added last, when the parts it points to exist. The fields are plain pointers into this
        // tree and do not own the nodes.
        auto* panel = node->AddComponent<UIRead>();
        panel->mIVBack = back;
        panel->mPanelCont = panelCont;
        panel->mIVAsideBack = aside;
        panel->mIVDialogBack = dialogBack;
        panel->mIVRoleBack = roleBack;
        panel->mSpriteLeadRole = UIPictures::Get("Read/read_name_box_lead");
        panel->mSpriteConstar = UIPictures::Get("Read/read_name_box_other");
        panel->mTVRoleName = roleName;
        panel->mTVCont = text;
        panel->mIVNext = nextImage;
        panel->mBtnNext = tap;
        panel->mBtnFast = fast;
        panel->mBtnAuto = autoBtn;
        panel->mChapterSplash = splash;
        panel->mPanelSplash = splash->GetNode();
        panel->mTVSplashTitle = splash->mTVTitle;
        panel->mTopMenu = topMenu;
        panel->mObjRain = rain;
        panel->mObjSnow = snow;
        // These are the controls placed from the right edge; another one added there belongs in
        // this list too.
        panel->NotchRightTranform = { fast->GetNode(), autoBtn->GetNode(), topMenu->GetNode() };
        // Parts that depend on the line start switched off, so no empty name box, backdrop or
        // arrow stands there before the first text.
        aside->GetNode()->SetActive(false);
        dialogBack->GetNode()->SetActive(false);
        roleBack->GetNode()->SetActive(false);
        nextImage->GetNode()->SetActive(false);
        panel->HideNow();
        return node;
    });
}
