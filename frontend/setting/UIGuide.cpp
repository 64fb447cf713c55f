/*
 * Shows one guide text when a UIShowGuide message arrives and hides it again from the close
 * button. The message handler stamps mShowTime, and OnCloseClick measures against that stamp with
 * the same clock. BuildGuide makes the panel and fills in the pointers that the handlers use.
 */
#include "frontend/setting/UIGuide.h"

#include <chrono>

#include "engine/core/Node.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "framework/DwpoColor.h"
#include "framework/DwpoString.h"
#include "framework/Prefabs.h"
#include "framework/UINodes.h"
#include "framework/UIPictures.h"
#include "frontend/setting/SettingPrefabParts.h"

// The switch has no default label, so compilers that check enum switches can point out a missing
// type. A value outside the enum falls through to the text for an unknown type.
const char* UIGuide::GuideText(eGuideType type)
{
    switch (type) {
    case eGuideType::TYPE_MULTI_OPTION: return DwpoString::GUIDE_MULTI_OPTION;
    case eGuideType::TYPE_ASK: return DwpoString::GUIDE_ASK;
    case eGuideType::TYPE_ATTR: return DwpoString::GUIDE_ATTR;
    case eGuideType::TYPE_DEBRIS: return DwpoString::GUIDE_DEBRIS;
    case eGuideType::TYPE_REASON: return DwpoString::GUIDE_REASON;
    }
    return "未知类型，点击关闭";
}

int64_t UIGuide::Now()
{
    if (NowMs)
        return NowMs();
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

void UIGuide::Start()
{
    MsgIds = { ChannelUI::UIShowGuide };
    RegistMsg(MsgIds);
    // Message registration is repeated on each Start; only the button listener is guarded against
    // being added twice.
    if (mWired)
        return;
    mWired = true;
    if (mBtnClose)
        mBtnClose->onClick.AddListener([this] { OnCloseClick(); });
}

void UIGuide::AnalysisMsg(MsgBase& msg)
{
    switch (msg.MsgId) {
    case ChannelUI::UIShowGuide:
        Display();
        // Each show message stamps the time anew, so a guide replaced by another while still open
        // gets the full guard again.
        mShowTime = Now();
        if (mTVCont)
            mTVCont->SetText(GuideText(msg.As<MsgData<eGuideType>>().data));
        engine::Node::MarkSceneDirty();
        break;
    default: LogUnhandled(msg); break;
    }
}

void UIGuide::OnCloseClick()
{
    // The comparison is strict: for a guide shown at 5000, a tap at 6000 is ignored and one at
    // 6001 closes it.
    if (Now() - mShowTime > CLOSE_GUARD_MS)
        Hide();
}

namespace {
engine::Node* BuildGuide(engine::Node* parent)
{
    using namespace UINodes;
    auto* node = MakeStretched("UIGuide", parent);
    auto* panel = node->AddComponent<UIGuide>();
    MakeImage(MakeStretched("Mask", node), UIPictures::Get("Common/dim_mask"), true)->SetColor({ 0, 0, 0, 0.6f });
    auto* frame = MakeNode("Frame", node, { 0.5f, 0.5f }, { 0, 0 }, { 1000, 420 });
    MakeImage(frame, UIPictures::Get("Common/dialog_bg"), true)->SetType(engine::eImageType::Sliced);
    panel->mTVCont = MakeLabel("TVCont", frame, { 0.5f, 0.5f }, { 0, 50 }, { 860, 220 }, 38);
    panel->mTVCont->SetRichText(true);
    panel->mTVCont->SetLineSpacing(1.3f);
    panel->mTVCont->SetColor(DwpoColor::GetColor("#E8E1D0"));
    auto* row = SettingPrefabParts::Row(frame, "Buttons", -330);
    panel->mBtnClose = SettingPrefabParts::TextButton(row, "BtnClose", "知道了", true, 260);
    // The template ends up hidden, so the panel appears only once a message calls Display.
    panel->HideNow();
    return node;
}
} // namespace

void UIGuide::RegisterDefaultPrefab()
{
    // An earlier registration under this name stays in force, so another prefab can take the
    // default's place by registering first.
    if (!Prefabs::Has(PREFAB))
        Prefabs::Register(PREFAB, BuildGuide);
}
