/*
 * Links the menu row to the rest of the game by messages: a tap is sent out with its entry, and
 * incoming messages change the clue count and the red points. Start registers for those messages
 * and wires the buttons, and AnalysisMsg unpacks each message and passes it on. ButtonOf maps an
 * entry to its button for both directions. Buttons or a counter label that are not set are
 * skipped.
 */
#include "reading/UIReadTopMenu.h"

#include "engine/core/Node.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "framework/MsgIds.h"
#include "framework/MsgRecords.h"

void UIReadTopMenu::Start()
{
    MsgIds = { ChannelUI::UISetDebris, ChannelUI::UIShowReadPoint, ChannelUI::UIUpdateReadMenu };
    RegistMsg(MsgIds);
    // A second Start must not add the listeners again, or one tap would send its message twice.
    if (!mWired) {
        mWired = true;
        for (auto type : { eReadTopMenuType::TYPE_DEBRIS, eReadTopMenuType::TYPE_DIALY, eReadTopMenuType::TYPE_MAP,
                 eReadTopMenuType::TYPE_ATTR, eReadTopMenuType::TYPE_SYSTEM })
            if (auto* button = ButtonOf(type))
                button->onClick.AddListener([this, type] { OnMenuClick(type); });
    }
    UpdateDebrisText();
}

void UIReadTopMenu::OnDestroy()
{
    // The bounce scales the button's node, so it is stopped before the row is torn down.
    mBounce.Kill();
    UIShowBase::OnDestroy();
}

void UIReadTopMenu::AnalysisMsg(MsgBase& msg)
{
    switch (msg.MsgId) {
    case ChannelUI::UISetDebris:
        // A message with this id but another payload type is ignored.
        if (auto* debris = msg.TryAs<MsgUISetDebris>())
            SetDebris(debris->CurrNum, debris->AllNum);
        break;
    case ChannelUI::UIShowReadPoint:
        if (auto* point = msg.TryAs<MsgUITopMenuPoint>()) {
            if (point->ClearAll)
                ClearAllPoints();
            else
                ShowReadPoint(static_cast<eReadTopMenuType>(point->Type), point->Show);
        }
        break;
    case ChannelUI::UIUpdateReadMenu: break;
    default: LogUnhandled(msg); break;
    }
}

engine::Button* UIReadTopMenu::ButtonOf(eReadTopMenuType type) const
{
    switch (type) {
    case eReadTopMenuType::TYPE_DEBRIS: return mBtnDebris;
    case eReadTopMenuType::TYPE_DIALY: return mBtnDialy;
    case eReadTopMenuType::TYPE_MAP: return mBtnMap;
    case eReadTopMenuType::TYPE_ATTR: return mBtnAttr;
    case eReadTopMenuType::TYPE_SYSTEM: return mBtnSystem;
    }
    return nullptr;
}

void UIReadTopMenu::OnMenuClick(eReadTopMenuType type)
{
    SendMsg(MsgData<eReadTopMenuType>(ChannelLogic::TopMenuClick, type));
}

// ---- clue counter ----

std::string UIReadTopMenu::DebrisText(int curr, int all) { return "(" + std::to_string(curr) + "/" + std::to_string(all) + ")"; }

// With 3 of 10 found, (DEBRIS_ADD_ONE, DEBRIS_KEEP) gives "(4/10)" with a bounce and the red
// point; (DEBRIS_KEEP, 12) then gives "(4/12)". A plain count replaces the old one without bounce
// or point, which suits setting the counter up.
void UIReadTopMenu::SetDebris(int curr, int all)
{
    if (curr == DEBRIS_ADD_ONE) {
        mCurrDebris += 1;
        BounceDebris();
        ShowReadPoint(eReadTopMenuType::TYPE_DEBRIS, true);
    } else if (curr != DEBRIS_KEEP) {
        mCurrDebris = curr;
    }
    if (all != DEBRIS_KEEP)
        mAllDebris = all;
    UpdateDebrisText();
}

void UIReadTopMenu::UpdateDebrisText()
{
    if (mTVDebris)
        mTVDebris->SetText(DebrisText(mCurrDebris, mAllDebris));
}

void UIReadTopMenu::BounceDebris()
{
    if (!mBtnDebris)
        return;
    engine::Node* button = mBtnDebris->GetNode();
    // A clue found during the bounce starts it again from rest, so the
    // button never stays enlarged.
    mBounce.Kill();
    button->Rect().localScale = { 1, 1 };
    // Two yoyo loops go up and back down; an odd number would leave the button enlarged.
    mBounce = engine::Tweens::Scale(button, { DEBRIS_BOUNCE_SCALE, DEBRIS_BOUNCE_SCALE }, DEBRIS_BOUNCE_SECONDS)
                  .SetLoops(2, engine::eLoopType::Yoyo);
}

// ---- red points ----

engine::Node* UIReadTopMenu::RedPoint(eReadTopMenuType type) const
{
    switch (type) {
    case eReadTopMenuType::TYPE_DEBRIS:
    case eReadTopMenuType::TYPE_MAP:
    case eReadTopMenuType::TYPE_ATTR: break;
    // This also catches a number from a message that matches no entry, as AnalysisMsg casts it
    // unchecked.
    default: return nullptr;
    }
    engine::Button* button = ButtonOf(type);
    return button ? button->GetNode()->Find(RED_POINT) : nullptr;
}

void UIReadTopMenu::ShowReadPoint(eReadTopMenuType type, bool show)
{
    if (engine::Node* point = RedPoint(type))
        point->SetActive(show);
}

void UIReadTopMenu::ClearAllPoints()
{
    for (auto type : { eReadTopMenuType::TYPE_ATTR, eReadTopMenuType::TYPE_DEBRIS, eReadTopMenuType::TYPE_MAP })
        ShowReadPoint(type, false);
}
