/*
 * Plays attribute changes as lines that stand for a while, then rise and fade, one after another.
 * A message brings the list to DOShow, which stops a running sequence and starts the Play
 * coroutine; Play makes and removes the lines and hides the panel after the last. mLine, its
 * image, its text and the tweens belong to the current line and are cleared together.
 */
#include "companions/attr/UIAttrChange.h"

#include "engine/tween/Tweens.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "framework/DwpoColor.h"
#include "framework/MsgRecords.h"
#include "framework/Prefabs.h"
#include "framework/StoryMsgRecords.h"
#include "framework/UINodes.h"
#include "reading/ReadEnums.h"

using engine::Node;

void UIAttrChange::Start()
{
    MsgIds = { ChannelUI::UIShowAttrChange };
    RegistMsg(MsgIds);
}

void UIAttrChange::AnalysisMsg(MsgBase& msg)
{
    switch (msg.MsgId) {
    case ChannelUI::UIShowAttrChange: DOShow(msg.As<MsgUIAttrChange>().skulist); break;
    default: LogUnhandled(msg); break;
    }
}

// An op of 1 is a loss and gets a minus, other values a plus: role "Ann", attribute "Wit", num 3
// and op 1 give "Ann Wit-3". Without a role name the blank goes too.
std::string UIAttrChange::LineText(const JSkuInfo& change)
{
    std::string text = change.rolename.empty() ? std::string() : change.rolename + " ";
    return text + change.skuname + (change.op == 1 ? "-" : "+") + std::to_string(change.num);
}

void UIAttrChange::DOShow(const std::vector<JSkuInfo>& changes)
{
    Display();
    StopSequence();
    MsgUITopMenuPoint point;
    point.Type = static_cast<int>(eReadTopMenuType::TYPE_ATTR);
    point.Show = true;
    SendMsg(point);
    // The menu point has been sent by now, even when there is nothing to play.
    if (changes.empty()) {
        Hide();
        return;
    }
    mSequence = StartCoroutine(Play(changes));
}

// Takes its own copy of the list, because the coroutine goes on after the message that brought it
// is gone; a reference would dangle after the first wait.
engine::Task UIAttrChange::Play(std::vector<JSkuInfo> changes)
{
    for (const auto& change : changes) {
        MakeLine(change);
        co_await engine::WaitSeconds(HOLD_SECONDS);
        if (mLine) {
            mRise = engine::Tweens::AnchorPosY(mLine, RISE_HEIGHT, RISE_SECONDS).SetLink(this);
            if (mLineImage)
                mFade = engine::Tweens::To(std::function<float()>([img = mLineImage] { return img->GetColor().a; }),
                    std::function<void(float)>([img = mLineImage](float a) { img->SetAlpha(a); }), 0.0f, RISE_SECONDS)
                            .SetLink(mLine);
            if (mLineText)
                mFadeText = engine::Tweens::To(std::function<float()>([t = mLineText] { return t->GetColor().a; }),
                    std::function<void(float)>([t = mLineText](float a) { t->SetAlpha(a); }), 0.0f, RISE_SECONDS)
                                .SetLink(mLine);
        }
        // As long as the tweens take, so the line is removed when its rise and fade are due to
        // end.
        co_await engine::WaitSeconds(RISE_SECONDS);
        RemoveLine();
    }
    // The coroutine ends here, so its id is dropped and a later StopSequence won't try to stop it.
    mSequence = 0;
    Hide();
}

void UIAttrChange::MakeLine(const JSkuInfo& change)
{
    using namespace UINodes;
    Node* parent = mLineParent ? mLineParent : GetNode();
    mLine = MakeNode("AttrChangeLine", parent, { 0.5f, 0.5f }, { 0, 0 }, { 640, 90 });
    mLineImage = MakeImage(mLine, nullptr);
    mLineImage->SetColor({ 0, 0, 0, 0.55f });
    mLineText = MakeLabel("TVChange", mLine, { 0.5f, 0.5f }, { 0, 0 }, { 620, 90 }, 40);
    mLineText->SetColor(DwpoColor::GetColor(change.op == 1 ? COLOR_DOWN : COLOR_UP));
    mLineText->SetText(LineText(change));
    ++mLinesShown;
}

// The tweens go before the node, because their functions hold plain pointers to the line's image
// and text.
void UIAttrChange::RemoveLine()
{
    mRise.Kill();
    mFade.Kill();
    mFadeText.Kill();
    if (mLine)
        Node::Destroy(mLine);
    mLine = nullptr;
    mLineText = nullptr;
    mLineImage = nullptr;
}

void UIAttrChange::StopSequence()
{
    if (mSequence)
        StopCoroutine(mSequence);
    mSequence = 0;
    RemoveLine();
}

void UIAttrChange::RegisterDefaultPrefab()
{
    if (Prefabs::Has(PREFAB))
        return;
    Prefabs::Register(PREFAB, [](Node* parent) {
        auto* node = UINodes::MakeStretched("UIAttrChange", parent);
        auto* panel = node->AddComponent<UIAttrChange>();
        panel->mLineParent = UINodes::MakeNode("Lines", node, { 0.5f, 0.5f }, { 0, 120 }, { 640, 90 });
        panel->HideNow();
        return node;
    });
}
