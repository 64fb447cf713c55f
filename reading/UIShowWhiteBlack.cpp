#include "reading/UIShowWhiteBlack.h"

#include "engine/core/Node.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "reading/ReadEnums.h"
#include "reading/TypewriterText.h"
#include "reading/UIRead.h"

void UIShowWhiteBlack::Start()
{
    UIBase::Start();
    if (!mIVBack)
        mIVBack = GetNode()->GetComponent<engine::Image>();
}

// Fast reading shows and hides the screen at once, as it does everything.
float UIShowWhiteBlack::FadeInTime() const { return UIRead::mReadState == eReadingState::Fast ? 0.0f : FADE_SECONDS; }
float UIShowWhiteBlack::FadeOutTime() const { return FadeInTime(); }

void UIShowWhiteBlack::ShowEffect(const JConInfo& con)
{
    // The node's own background word, not the one carried from earlier nodes.
    const std::string& bg = con.bginfo.bgfile;
    if (bg == "white") {
        ShowColor(engine::Color::White(), engine::Color::Black());
        return;
    }
    if (bg == "black") {
        ShowColor(engine::Color::Black(), mColorTextWhite);
        return;
    }
    if (bg == "follow")
        return;
    Hide();
}

void UIShowWhiteBlack::ShowColor(engine::Color back, engine::Color text)
{
    Display();
    if (mIVBack)
        mIVBack->SetColor(back);
    if (!mTVCont)
        return;
    mTVCont->SetColor(text);
    // The earlier line goes without its completion: that belonged to a node
    // already left, and running it now could read on a second time.
    mTVCont->OnComplete(nullptr);
    mTVCont->StopSmoothText();
    mTVCont->SetText("");
}

bool UIShowWhiteBlack::Showing() const { return mTVCont && mTVCont->IsPlaying(); }

void UIShowWhiteBlack::ShowDone()
{
    if (mTVCont)
        mTVCont->StopSmoothText();
}

TypewriterText& UIShowWhiteBlack::ShowText(const std::string& text, float duration)
{
    if (!mTVCont) {
        // A screen built without its text still answers with one.
        auto* node = engine::Node::Create("TVCont", GetNode());
        node->Rect().Stretch();
        mTVCont = node->AddComponent<TypewriterText>();
        mTVCont->raycastTarget = false;
    }
    return mTVCont->StartSmoothText(text, duration);
}

UIShowWhiteBlack* UIShowWhiteBlack::Create(engine::Node* parent)
{
    auto* node = engine::Node::Create("UIShowWhiteBlack", parent);
    node->Rect().Stretch();
    auto* back = node->AddComponent<engine::Image>();
    back->raycastTarget = false;
    auto* textNode = engine::Node::Create("TVCont", node);
    textNode->Rect().anchorMin = textNode->Rect().anchorMax = { 0.5f, 0.5f };
    textNode->Rect().sizeDelta = { 1500, 600 };
    auto* text = textNode->AddComponent<TypewriterText>();
    text->SetFontSize(44);
    text->SetAlignment(engine::eAlignment::MiddleCenter);
    text->SetLineSpacing(1.3f);
    text->raycastTarget = false;
    auto* panel = node->AddComponent<UIShowWhiteBlack>();
    panel->mIVBack = back;
    panel->mTVCont = text;
    panel->HideNow();
    return panel;
}

UIShowWhiteBlack* UIShowWhiteBlack::CreateOnReadScreen(UIRead* read)
{
    if (!read)
        return nullptr;
    auto* panel = Create(read->GetNode());
    if (read->mBtnNext && read->mBtnNext->GetNode()->Parent() == read->GetNode())
        panel->GetNode()->SetSiblingIndex(read->mBtnNext->GetNode()->SiblingIndex());
    read->mWhiteBlackEffect = panel;
    return panel;
}
