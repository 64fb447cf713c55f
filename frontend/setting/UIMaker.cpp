/*
 * Plays the credits line by line and then hands over to the bonus chapter. A UIShowMaker message
 * fills mLines, stores the chapter and starts the pulsing of the tap area. Each tap either ends
 * the typing in progress, takes the next line from the front of mLines or, once they run out,
 * opens the chapter. That stored chapter also decides whether taps count.
 */
#include "frontend/setting/UIMaker.h"

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "framework/DwpoColor.h"
#include "framework/Prefabs.h"
#include "framework/ResMsgRecords.h"
#include "framework/UINodes.h"
#include "framework/UIPictures.h"
#include "framework/UITitleBase.h"
#include "reading/TypewriterText.h"

// Chinese characters usually take three UTF-8 bytes, so they type at about 90 ms each and ASCII
// letters at 30 ms; a line of two such Chinese characters lasts 0.18 seconds.
double UIMaker::TypeSeconds(const std::string& line) { return static_cast<double>(line.size()) * SECONDS_PER_BYTE; }

std::deque<std::string> UIMaker::SplitLines(const std::string& text)
{
    std::deque<std::string> lines;
    size_t start = 0;
    // Start may equal the size, where substr still gives an empty string and does not throw. For
    // "A\r\n\nB" the pieces are "A\r", "" and "B"; then start becomes 6, past the size of 5, and
    // the loop ends with the lines A and B.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        // Removing the carriage return first lets a blank line from a Windows text file count as
        // blank below, where only spaces and tabs are looked for.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Only the test ignores spaces and tabs; a kept line retains its indentation.
        if (line.find_first_not_of(" \t") != std::string::npos)
            lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

void UIMaker::Start()
{
    MsgIds = { ChannelUI::UIShowMaker };
    RegistMsg(MsgIds);
    if (mWired)
        return;
    mWired = true;
    if (mBtnHand)
        mBtnHand->onClick.AddListener([this] {
            // The bonus-chapter check sits in the listener and not in DOOnclick, so other callers
            // must make it themselves.
            if (HasEgg())
                DOOnclick();
        });
}

void UIMaker::AnalysisMsg(MsgBase& msg)
{
    switch (msg.MsgId) {
    case ChannelUI::UIShowMaker: {
        auto& maker = msg.As<MsgMaker>();
        if (mTitleBase)
            mTitleBase->setBaseTitleUI([this] { Hide(); }, eBaseTitleUIType::TITLE_TYPE_MAKER);
        DOShowMaker(maker);
        break;
    }
    default: LogUnhandled(msg); break;
    }
}

void UIMaker::LoadLines()
{
    // The file is read once; every opening starts from its first line.
    if (mCreditsLoaded) {
        mLines = SplitLines(mCredits);
        return;
    }
    auto load = std::make_shared<MsgResSingleFileInfo>();
    load->FileType = eFileType::Text;
    load->ReqInfo = { CREDITS_FILE, CREDITS_FILE };
    auto alive = AliveToken();
    load->SingleResCallBack = [this, alive](ResKeyObject loaded) {
        if (alive.expired())
            return;
        const std::string* text = loaded.second.Text();
        // After a failed read mCreditsLoaded stays false, so the next opening tries the file
        // again. An empty file counts as loaded.
        if (!text) {
            engine::Log::Error(std::string("制作人员名单读取失败：") + CREDITS_FILE);
            return;
        }
        mCredits = *text;
        mCreditsLoaded = true;
        mLines = SplitLines(mCredits);
    };
    SendMsg(std::static_pointer_cast<MsgBase>(load));
}

void UIMaker::DOShowMaker(const MsgMaker& msg)
{
    LoadLines();
    mEggChapter = msg.eggchapterinfo;
    if (mTVHand) {
        // Typing left over from an earlier line is ended before the text is cleared, so it cannot
        // go on writing into the emptied label.
        mTVHand->ShowFinish();
        mTVHand->SetText("");
    }
    Display();
    StartBreathing();
    engine::Node::MarkSceneDirty();
}

void UIMaker::StartBreathing()
{
    // Without this, reopening the page would leave two tweens driving the same alpha.
    mBreath.Kill();
    auto* image = mBtnHand ? mBtnHand->GetNode()->GetComponent<engine::Image>() : nullptr;
    if (!image)
        return;
    // The alpha runs from 0.3 to 1.0 in half a second and back in another half, without end. The
    // link ties the tween to this panel, since its lambdas hold a raw image pointer.
    image->SetAlpha(0.3f);
    mBreath = engine::Tweens::To([image] { return image->GetColor().a; }, [image](float a) { image->SetAlpha(a); }, 1.0f, 0.5)
                  .SetLoops(-1, engine::eLoopType::Yoyo)
                  .SetLink(this);
}

void UIMaker::DOOnclick()
{
    // A tap during typing uses up no line; the next line waits for the following tap.
    if (mTVHand && mTVHand->IsPlaying()) {
        mTVHand->StopSmoothText();
        return;
    }
    if (!mLines.empty()) {
        // The line is copied because the reference from front() is no longer valid after
        // pop_front.
        std::string line = mLines.front();
        mLines.pop_front();
        if (mTVHand) {
            mTVHand->SetText("");
            mTVHand->StartSmoothText(line, static_cast<float>(TypeSeconds(line)));
        }
        return;
    }
    MsgUIFinish finish;
    finish.Show = false;
    SendMsg(finish);
    SendMsg(MsgData<JChapterinfo>(ChannelLogic::ShowReadWithEgg, mEggChapter));
    SendMsg(MsgBaseUI(ChannelUI::UIShowRead, true));
    // Clear the chapter only after the message that carries it has been sent.
    mEggChapter = {};
    Hide();
}

// The pulsing has no end of its own, so hiding must stop it as well as any typing.
void UIMaker::Hide()
{
    UIBase::Hide();
    if (mTVHand) {
        mTVHand->ShowFinish();
        mTVHand->SetText("");
    }
    mBreath.Kill();
}

namespace {
engine::Node* BuildMaker(engine::Node* parent)
{
    using namespace UINodes;
    auto* node = MakeStretched("UIMaker", parent);
    auto* panel = node->AddComponent<UIMaker>();
    MakeImage(MakeStretched("Back", node), nullptr, true)->SetColor(engine::Color::Black());
    panel->mTitleBase = UITitleBase::Create(node, eBaseTitleUIType::TITLE_TYPE_MAKER);
    panel->mBtnHand = MakeButton("BtnHand", node, { 0.5f, 0.5f }, { 0, -20 }, { 1500, 640 }, "Common/panel_frame");
    if (auto* image = panel->mBtnHand->GetNode()->GetComponent<engine::Image>())
        image->SetType(engine::eImageType::Sliced);
    auto* textNode = MakeNode("TVHand", panel->mBtnHand->GetNode(), { 0.5f, 0.5f }, { 0, 0 }, { 1360, 520 });
    auto* text = textNode->AddComponent<TypewriterText>();
    text->SetFontSize(48);
    text->SetAlignment(engine::eAlignment::MiddleCenter);
    text->SetRichText(true);
    text->SetColor(DwpoColor::GetColor("#E8E1D0"));
    // The text lies over most of the button, so it must not catch the taps meant for it.
    text->raycastTarget = false;
    panel->mTVHand = text;
    panel->HideNow();
    return node;
}
} // namespace

void UIMaker::RegisterDefaultPrefab()
{
    if (!Prefabs::Has(PREFAB))
        Prefabs::Register(PREFAB, BuildMaker);
}
