/*
 * Builds and fills one diary entry whose height follows its summary text. Create lays out the
 * nodes with provisional sizes, and SetDialyInfo measures the text and sets the final ones. A
 * finished entry shows text and stamp at once; one marked TypeWrite goes through typing, then
 * Stamp, then actionDone. mWriting spans both phases and keeps the Steps coroutine running.
 */
#include "companions/dialy/ItemDialyHelper.h"

#include "engine/tween/Tweens.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/Utf8.h"
#include "framework/DwpoColor.h"
#include "framework/UINodes.h"
#include "framework/UIPictures.h"
#include "reading/TypewriterText.h"

using engine::Node;

namespace {

constexpr float kPad = 24;
constexpr float kTitleHeight = 60;
constexpr float kDescWidth = 1180;
constexpr float kTimeHeight = 44;

// Anchor and pivot both sit at the top left corner, so a negative y moves the label down and a
// growing height extends downwards. Returns its argument, which is why Create may cast the result
// back to TypewriterText.
engine::Label* TopLeft(engine::Label* label, float x, float y, float width, float height, const char* color)
{
    auto& r = label->GetNode()->Rect();
    r.anchorMin = r.anchorMax = { 0, 1 };
    r.pivot = { 0, 1 };
    r.anchoredPosition = { x, y };
    r.sizeDelta = { width, height };
    label->SetAlignment(engine::eAlignment::UpperLeft);
    label->SetColor(DwpoColor::GetColor(color));
    label->raycastTarget = false;
    return label;
}

} // namespace

// Counts 50 ms per UTF-16 unit and drops the fraction: 130 units make 6500 ms and give 6, and
// fewer than 20 units give 0. A character outside the basic plane counts as two units.
int ItemDialyHelper::WriteSeconds(const std::string& intro)
{
    return static_cast<int>(engine::utf8::Utf16Length(intro) * 50 / 1000);
}

ItemDialyHelper* ItemDialyHelper::Create(Node* parent)
{
    auto* node = Node::Create("ItemDialy", parent);
    auto& rect = node->Rect();
    rect.anchorMin = rect.anchorMax = rect.pivot = { 0.5f, 1 };
    // The height of 200 holds only until SetDialyInfo has measured the summary.
    rect.sizeDelta = { WIDTH, 200 };
    auto* bg = UINodes::MakeImage(node, UIPictures::Get("Common/panel_frame"));
    bg->SetType(engine::eImageType::Sliced);
    bg->SetColor({ 1, 1, 1, 0.55f });
    auto* item = node->AddComponent<ItemDialyHelper>();

    auto* title = Node::Create("TVTitle", node)->AddComponent<engine::Label>();
    title->SetFontSize(40);
    title->SetBold(true);
    item->mTVTitle = TopLeft(title, kPad * 2, -kPad, 1000, kTitleHeight, "#E8D7A8");

    auto* desc = Node::Create("TVDesc", node)->AddComponent<TypewriterText>();
    desc->SetFontSize(34);
    desc->SetLineSpacing(1.25f);
    item->mTVDesc = static_cast<TypewriterText*>(TopLeft(desc, kPad * 2, -kPad - kTitleHeight, kDescWidth, 60, "#E8E1D0"));

    auto* time = Node::Create("TVTime", node)->AddComponent<engine::Label>();
    time->SetFontSize(28);
    item->mTVTime = TopLeft(time, kPad * 2, 0, 700, kTimeHeight, "#9A9384");

    // The stamp: a red seal with the word in it, over the top right corner.
    auto* stamp = UINodes::MakeNode("IVFinish", node, { 1, 1 }, { -110, -80 }, { 150, 150 });
    item->mIVFinish = UINodes::MakeImage(stamp, UIPictures::Get("Common/panel_frame"));
    item->mIVFinish->SetType(engine::eImageType::Sliced);
    item->mIVFinish->SetColor(DwpoColor::GetColor("#B8322A"));
    auto* word = UINodes::MakeLabel("TVFinish", stamp, { 0.5f, 0.5f }, { 0, 0 }, { 140, 60 }, 40);
    word->SetText("已读");
    word->SetBold(true);
    word->SetColor(DwpoColor::GetColor("#B8322A"));
    stamp->Rect().localScale = { 1, 1 };
    stamp->SetActive(false);
    return item;
}

void ItemDialyHelper::SetDialyInfo(const JParentDialyInfo& chapter, const JDialyInfo& info, std::function<void()> actionDone,
    std::function<void()> actionStep)
{
    mTVTitle->SetText(info.title + "(" + std::to_string(chapter.index) + "-" + std::to_string(info.index) + ")");
    mTVTime->SetText(info.fltime);

    // The whole summary is laid out first, so the item's height never
    // changes while it is written.
    mTVDesc->OnComplete(nullptr);
    mTVDesc->SetText(info.intro);
    auto& descRect = mTVDesc->GetNode()->Rect();
    // The size is written by hand so that the text can be measured right away, at the same fixed
    // width Create gave it.
    descRect.computedSize = { kDescWidth, descRect.sizeDelta.y };
    const float descHeight = std::max(mTVDesc->PreferredHeight(), 40.0f);
    descRect.sizeDelta.y = descHeight;
    descRect.computedSize.y = descHeight;
    // A summary 100 high gives 24 + 60 + 100 + 12 + 44 + 24 = 264, with the time label at -196.
    // The minimum of 40 keeps an entry with an empty summary at 204.
    mHeight = kPad + kTitleHeight + descHeight + 12 + kTimeHeight + kPad;
    GetNode()->Rect().sizeDelta.y = mHeight;
    mTVTime->GetNode()->Rect().anchoredPosition.y = -(kPad + kTitleHeight + descHeight + 12);

    Node* stamp = mIVFinish->GetNode();
    // Stops a stamp animation from an earlier fill, which would otherwise go on scaling the node
    // set up below.
    mStamp.Kill();
    if (!info.TypeWrite) {
        stamp->Rect().localScale = { 1, 1 };
        stamp->SetActive(true);
        mTVDesc->ShowFinish();
        engine::Node::MarkSceneDirty();
        return;
    }
    stamp->SetActive(false);
    // Must be set before Steps starts, because its loop ends at once when the flag is false.
    mWriting = true;
    mTVDesc->OnComplete([this, actionDone = std::move(actionDone)]() mutable {
        mTVDesc->OnComplete(nullptr);
        Stamp(std::move(actionDone));
    });
    // The completion callback is registered before this call, so it is in place even when the
    // writing time is 0 seconds.
    mTVDesc->StartSmoothText(info.intro, static_cast<float>(WriteSeconds(info.intro)));
    if (actionStep)
        StartCoroutine(Steps(std::move(actionStep)));
}

// Runs actionStep once per frame through the typing and the stamp. The callback is taken by value
// so that it lives in the coroutine's frame across each wait.
engine::Task ItemDialyHelper::Steps(std::function<void()> actionStep)
{
    while (mWriting) {
        actionStep();
        co_await engine::NextFrame();
    }
}

// Shrinks the stamp from 1.3 to 1 within a second. mWriting is cleared before actionDone runs, so
// the callback already sees IsWriting() as false.
void ItemDialyHelper::Stamp(std::function<void()> actionDone)
{
    Node* stamp = mIVFinish->GetNode();
    stamp->Rect().localScale = { STAMP_START_SCALE, STAMP_START_SCALE };
    stamp->SetActive(true);
    mStamp = engine::Tweens::Scale(stamp, { 1, 1 }, STAMP_SECONDS)
                 .SetLink(this)
                 .OnComplete([this, actionDone = std::move(actionDone)] {
                     mWriting = false;
                     if (actionDone)
                         actionDone();
                 });
}

void ItemDialyHelper::OnDestroy()
{
    mStamp.Kill();
    engine::Component::OnDestroy();
}
