#include "reading/UIRead.h"

#include <algorithm>
#include <cmath>

#include "engine/core/AnimationRate.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Time.h"
#include "engine/media/Texture.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RichText.h"
#include "engine/ui/TextLayout.h"
#include "engine/ui/UISystem.h"
#include "framework/ManagerBase.h"
#include "framework/MsgIds.h"
#include "framework/MsgRecords.h"
#include "framework/PanelStack.h"
#include "framework/StoryMsgRecords.h"
#include "framework/UIParticleSystem.h"
#include "framework/UIPictures.h"
#include "framework/UIRectSize.h"
#include "reading/IWhiteBlackScreen.h"
#include "reading/LogicRead.h"
#include "reading/TypewriterText.h"
#include "reading/UIFadeAnimator.h"
#include "reading/UIReadChapterSplash.h"
#include "story/Constant.h"
#include "startup/GlobalGameConfig.h"
#include "story/GamePrefs.h"
#include "story/QznUtils.h"
#include "story/ReadingPrefs.h"
#include "story/StoryEnums.h"

namespace {
bool Is(const JConInfo& con, eConType type) { return con.type == static_cast<int>(type); }

// Backgrounds on which a shown white or black screen keeps the node's text.
bool KeepsWhiteBlack(const std::string& bg) { return bg == "black" || bg == "white" || bg == "follow"; }
}

void UIRead::Start()
{
    UINotchBase::Start();
    MsgIds = { ChannelUI::UIShowRead, ChannelUI::UIReadingState, ChannelUI::UIReadingContent, ChannelUI::UIEndOptionSelect,
        ChannelUI::UIChangeBGTexture };
    RegistMsg(MsgIds);
    if (!mWired) {
        mWired = true;
        if (mBtnNext)
            mBtnNext->onClick.AddListener([this] { OnNextClick(); });
        if (mBtnFast)
            mBtnFast->onClick.AddListener([this] { OnFastClick(); });
        if (mBtnAuto)
            mBtnAuto->onClick.AddListener([this] { OnAutoClick(); });
        // Installing the UI system clears the key listeners, so it must be in
        // place before ours is added rather than installed lazily afterwards.
        engine::UISystem::Instance().EnsureInstalled();
        // Space and Enter read on like a tap, but only while the screen is up
        // and no panel is shown over it: the panel stays alive when hidden
        // and must not eat keys meant for others. A and F (and Tab) switch
        // automatic and fast reading, as their buttons do; Ctrl held reads
        // fast while it is held, H held hides the text panel.
        auto& events = engine::EventSystem::Instance();
        mKeyListener = events.AddKeyListener([this](const engine::KeyEventData& key) { return OnReadingKey(key); });
        mKeyUpListener = events.AddKeyUpListener([this](const engine::KeyEventData& key) { OnReadingKeyUp(key); });
    }
    if (mIVAsideBack && !mAsideAnimator)
        mAsideAnimator = mIVAsideBack->GetNode()->GetComponent<UIFadeAnimator>();
    FitTextWidth();
    if (mLogic)
        mLogic->SetView(this);
}

void UIRead::OnDestroy()
{
    if (mKeyListener >= 0) {
        engine::EventSystem::Instance().RemoveKeyListener(mKeyListener);
        mKeyListener = -1;
    }
    if (mKeyUpListener >= 0) {
        engine::EventSystem::Instance().RemoveKeyUpListener(mKeyUpListener);
        mKeyUpListener = -1;
    }
    StopNextPulse();
    StopShake();
    if (mIVBack)
        engine::Tweens::Kill(mIVBack);
    if (mLogic)
        mLogic->SetView(nullptr);
    UINotchBase::OnDestroy();
}

void UIRead::AnalysisMsg(MsgBase& msg)
{
    switch (msg.MsgId) {
    case ChannelUI::UIShowRead: DoShowRead(msg.ISShow()); break;
    case ChannelUI::UIReadingContent: {
        auto& show = msg.As<MsgUIOption>();
        DoReadingContent(show.Con, show.ActionPlayRes);
        break;
    }
    case ChannelUI::UIReadingState:
        if (auto* state = msg.TryAs<MsgUIState>())
            ChangeReadState(static_cast<eReadingState>(state->State));
        break;
    case ChannelUI::UIEndOptionSelect: break;
    case ChannelUI::UIChangeBGTexture:
        if (auto* change = msg.TryAs<MsgData<std::shared_ptr<engine::Texture>>>())
            ChangeBGTexture(change->data, change->OtherMsg);
        break;
    default: LogUnhandled(msg); break;
    }
}

void UIRead::DoShowRead(bool show)
{
    if (show) {
        Display();
        SendMsg(static_cast<uint16_t>(ChannelUI::UIUpdateReadMenu));
        return;
    }
    if (mLogic)
        mLogic->Hide();
    DoHideRead();
}

void UIRead::DoHideRead()
{
    // Effects still running for the last node must not bring its text back.
    ++mNodeGeneration;
    mPendingScene.reset();
    StopNextPulse();
    CompleteText();
    // Cutting the text short may have scheduled an automatic advance; a
    // hidden screen must not ask for more nodes.
    CancelAutoNext();
    // A shake left running would pull the hidden screen back into view.
    StopShake();
    // A title card still showing leads into reading that is over now.
    if (mChapterSplash)
        mChapterSplash->StopSplash();
    mCurrConText.clear();
    if (mTVCont) {
        // The empty text ends at once: its completion must not be the old node's.
        mTVCont->OnComplete(nullptr);
        mTVCont->StartSmoothText("", 0);
    }
    ShowSky(std::nullopt);
    ChangeBGTexture(nullptr, "clear");
    Hide();
    if (mLogic)
        mLogic->UnloadAllAsset();
}

// ---- reading state ----

void UIRead::ChangeReadState(eReadingState state)
{
    if (state == eReadingState::Auto)
        CancelAutoNext();
    if (state == mReadState)
        return;
    mReadState = state;
    auto setPicture = [](engine::Button* button, const char* name) {
        if (!button)
            return;
        if (auto* image = button->GetNode()->GetComponent<engine::Image>())
            image->SetSprite(UIPictures::Get(name));
    };
    setPicture(mBtnFast, state == eReadingState::Fast ? PIC_AUTO_SELECTED : PIC_FAST);
    setPicture(mBtnAuto, state == eReadingState::Auto ? PIC_AUTO_SELECTED : PIC_AUTO_NORMAL);
    // Switching to reading by itself finishes what is typed now, as a tap would.
    if (state != eReadingState::Normal)
        DoBtnDialogClick();
}

void UIRead::ChangeNextState(eNextState state)
{
    mNextState = state;
    if (state == eNextState::STATE_ARROW) {
        StartNextPulse();
        return;
    }
    StopNextPulse();
    ChangeReadState(eReadingState::Normal);
}

void UIRead::HoldNextState(eNextState state)
{
    mNextState = state;
    StopNextPulse();
}

void UIRead::StartNextPulse()
{
    if (mPulsing || !mIVNext)
        return;
    mPulsing = true;
    mPulseTime = 0;
    mPulseGathered = 0;
    mIVNext->SetAlpha(1);
}

void UIRead::Update()
{
    // The arrow fades to 0.1 over a second and back, again and again; it
    // need not change at the display's rate, nor at the ambient one.
    float step = 0;
    if (!mPulsing || !mIVNext || !engine::AnimationRate::Due(mPulseGathered, static_cast<float>(engine::Time::deltaTime), step, kPulseEvery))
        return;
    mPulseTime = std::fmod(mPulseTime + step, 2.0f);
    float along = mPulseTime < 1 ? mPulseTime : 2 - mPulseTime;
    mIVNext->SetAlpha(1 - 0.9f * along);
}

void UIRead::StopNextPulse()
{
    if (!mPulsing)
        return;
    mPulsing = false;
    if (mIVNext)
        mIVNext->SetAlpha(1);
}

void UIRead::ShowBtnFast(bool show)
{
    if (mBtnFast)
        mBtnFast->GetNode()->SetActive(show);
}

void UIRead::SetNextClickActive(bool active)
{
    if (mBtnNext)
        mBtnNext->SetInteractable(active);
}

bool UIRead::ISRunningText() const { return mTVCont && mTVCont->IsPlaying(); }

void UIRead::CompleteText()
{
    if (ISRunningText())
        mTVCont->StopSmoothText();
}

void UIRead::AutoNextCont()
{
    // The voice of the line has ended (or is missing). A voice shorter than
    // its typing, or one that never loaded, leaves the going on to the end
    // of the text.
    mVoiceEnded = true;
    if (mReadState == eReadingState::Auto && mTextDone)
        SendNext();
}

// ---- reader input ----

void UIRead::OnNextClick()
{
    double now = engine::Time::realtimeSinceStartup;
    if (!ISRunningText() && now - mClickTime < CLICK_GUARD_SECONDS)
        return;
    // Reading by itself, the screen goes on alone; the reader leaves it with the buttons.
    if (mReadState != eReadingState::Normal)
        return;
    DoBtnDialogClick();
    mClickTime = now;
}

void UIRead::OnFastClick()
{
    ChangeReadState(mReadState == eReadingState::Fast ? eReadingState::Normal
            : mReadState == eReadingState::Auto        ? eReadingState::Normal
                                                       : eReadingState::Fast);
}

void UIRead::OnAutoClick()
{
    ChangeReadState(mReadState == eReadingState::Normal ? eReadingState::Auto : eReadingState::Normal);
}

bool UIRead::KeysBlocked() const
{
    // The title card of a chapter is a panel of its own over the text.
    return !ISDisplay() || PanelStack::Covered(GetNode()) || (mChapterSplash && mChapterSplash->Running());
}

bool UIRead::OnReadingKey(const engine::KeyEventData& key)
{
    if (KeysBlocked())
        return false;
    const bool plain = key.modifiers == engine::MOD_NONE;
    switch (key.key) {
    case engine::eKey::Space:
    case engine::eKey::Enter:
        if (!plain)
            return false;
        // A key is a tap on the text area: refused while the area is
        // switched off (a server answer is awaited).
        if (!mBtnNext || mBtnNext->IsInteractable())
            OnNextClick();
        return true;
    case engine::eKey::A:
        if (!plain)
            return false;
        if (!key.repeat)
            OnAutoClick();
        return true;
    case engine::eKey::F:
    case engine::eKey::Tab:
        if (!plain)
            return false;
        if (!key.repeat)
            OnFastClick();
        return true;
    case engine::eKey::Ctrl:
        if (!key.repeat && mReadState != eReadingState::Fast) {
            mFastWhileHeld = true;
            ChangeReadState(eReadingState::Fast);
        }
        return true;
    case engine::eKey::H:
        if (!plain)
            return false;
        SetTextHidden(true);
        return true;
    default: return false;
    }
}

void UIRead::OnReadingKeyUp(const engine::KeyEventData& key)
{
    // Releases always count: a panel opened while the key was held must not
    // leave fast reading on or the text hidden.
    switch (key.key) {
    case engine::eKey::Ctrl:
        if (mFastWhileHeld && mReadState == eReadingState::Fast)
            ChangeReadState(eReadingState::Normal);
        mFastWhileHeld = false;
        break;
    case engine::eKey::H: SetTextHidden(false); break;
    default: break;
    }
}

void UIRead::SetTextHidden(bool hidden)
{
    if (!mPanelCont || hidden == mTextHidden)
        return;
    mTextHidden = hidden;
    auto* group = mPanelCont->GetComponent<engine::CanvasGroup>();
    if (!group)
        group = mPanelCont->AddComponent<engine::CanvasGroup>();
    group->SetAlpha(hidden ? 0.0f : 1.0f);
    engine::Node::MarkSceneDirty();
}

bool UIRead::StopsFastAt(const JConInfo& con) const
{
    return mReadState == eReadingState::Fast && IsNodeRead && !ReadingPrefs::SkipUnread() && !IsNodeRead(con);
}

void UIRead::DoBtnDialogClick()
{
    CancelAutoNext();
    if (ISRunningText()) {
        // Its completion runs and decides what follows the text.
        mTVCont->StopSmoothText();
        return;
    }
    if (mWhiteBlackEffect && mWhiteBlackEffect->Showing()) {
        mWhiteBlackEffect->ShowDone();
        return;
    }
    SendNext();
}

void UIRead::SendNext()
{
    switch (mNextState) {
    case eNextState::STATE_REPEAT:
        if (mLogic)
            mLogic->RepeatContent();
        break;
    case eNextState::STATE_ARROW: SendMsg(static_cast<uint16_t>(ChannelLogic::NextContent)); break;
    case eNextState::STATE_WAIT: break;
    }
}

void UIRead::CancelAutoNext()
{
    if (mAutoNext) {
        StopCoroutine(mAutoNext);
        mAutoNext = 0;
    }
}

// ---- showing a node ----

std::function<void()> UIRead::ForThisNode(std::function<void()> step)
{
    return [this, alive = AliveToken(), generation = mNodeGeneration, step = std::move(step)] {
        if (alive.expired() || generation != mNodeGeneration || !step)
            return;
        step();
    };
}

void UIRead::FitTextWidth()
{
    // The window may have been resized since the last line.
    const float screen = UIRectSize::Of(GetNode()).x;
    if (screen <= TEXT_SIDE_MARGIN || !mTVCont)
        return;
    const float width = screen - TEXT_SIDE_MARGIN;
    auto& text = mTVCont->GetNode()->Rect();
    if (text.sizeDelta.x == width)
        return;
    text.sizeDelta.x = width;
    // The panel and its backdrop keep their margin round the text.
    if (mPanelCont)
        mPanelCont->Rect().sizeDelta.x = width + TEXT_PANEL_PADDING;
    for (engine::Image* back : { mIVAsideBack, mIVDialogBack })
        if (back)
            back->GetNode()->Rect().sizeDelta.x = width + TEXT_PANEL_PADDING;
    engine::Node::MarkSceneDirty();
}

std::vector<std::string> UIRead::CutToFit(const std::string& page, int maxLines, const std::function<int(const std::string&)>& linesOf)
{
    if (maxLines < 1 || linesOf(page) <= maxLines)
        return { page };
    // Where a part may end: after a character outside any tag and outside
    // any tagged stretch; and which of those follow punctuation.
    struct Cut {
        size_t at;
        bool afterPunctuation;
    };
    std::vector<Cut> cuts;
    std::vector<std::string> open;
    for (size_t i = 0; i < page.size();) {
        const char c = page[i];
        const char close = c == '{' ? '}' : c == '<' ? '>' : 0;
        if (close) {
            size_t end = page.find(close, i);
            if (end != std::string::npos) {
                std::string tag = page.substr(i + 1, end - i - 1);
                if (!tag.empty() && tag[0] == '/') {
                    if (!open.empty())
                        open.pop_back();
                } else if (tag != "split" && !tag.empty() && tag.back() != '/' && tag.rfind("br", 0) != 0) {
                    open.push_back(tag);
                }
                i = end + 1;
                continue;
            }
        }
        size_t len = 1;
        const auto lead = static_cast<unsigned char>(c);
        if (lead >= 0xF0)
            len = 4;
        else if (lead >= 0xE0)
            len = 3;
        else if (lead >= 0xC0)
            len = 2;
        const std::string ch = page.substr(i, len);
        i += len;
        if (!open.empty())
            continue;
        static const std::string kPunctuation[] = { "。", "！", "？", "；", "，", "、", "…", "」", "』", "”", "）", "：", ".", "!", "?", ",", ";" };
        bool punct = std::find(std::begin(kPunctuation), std::end(kPunctuation), ch) != std::end(kPunctuation);
        // A closing mark right after punctuation belongs with it.
        if (!cuts.empty() && cuts.back().at == i - len && cuts.back().afterPunctuation && (ch == "」" || ch == "』" || ch == "”" || ch == "）"))
            cuts.pop_back();
        cuts.push_back({ i, punct });
    }
    if (cuts.empty() || cuts.back().at < page.size())
        cuts.push_back({ page.size(), false });
    // The longest part that fits (rows only grow with the text).
    size_t lo = 0, hi = cuts.size();
    while (lo < hi) {
        size_t mid = (lo + hi) / 2;
        if (linesOf(page.substr(0, cuts[mid].at)) <= maxLines)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo == 0)
        return { page };
    size_t pick = lo - 1;
    for (size_t k = pick + 1; k-- > 0;) {
        if (cuts[k].at * 3 < cuts[pick].at * 2)
            break;
        if (cuts[k].afterPunctuation) {
            pick = k;
            break;
        }
    }
    const size_t at = cuts[pick].at;
    if (at >= page.size())
        return { page };
    std::vector<std::string> parts { page.substr(0, at) };
    auto rest = CutToFit(page.substr(at), maxLines, linesOf);
    parts.insert(parts.end(), rest.begin(), rest.end());
    return parts;
}

std::vector<std::string> UIRead::FitPages(const std::string& page)
{
    if (!mTVCont || !mTVCont->GetFont())
        return { page };
    FitTextWidth();
    const auto& box = mTVCont->GetNode()->Rect().sizeDelta;
    engine::TextSettings settings;
    settings.fontSize = mTVCont->FontSize();
    settings.width = box.x;
    settings.height = box.y;
    settings.lineSpacing = mTVCont->LineSpacing();
    settings.alignment = mTVCont->Alignment();
    auto font = mTVCont->GetFont();
    const bool rich = mTVCont->RichTextEnabled();
    const float rowHeight = mTVCont->LineHeight() * settings.lineSpacing;
    const int rows = rowHeight > 0 ? std::max(1, static_cast<int>((box.y + 0.5f) / rowHeight)) : 0;
    return CutToFit(page, rows, [&](const std::string& text) {
        auto styled = engine::RichText::Parse(QznUtils::ConverRichText(text), rich);
        // Rows of the text's own height: a {big} line takes more than one.
        float height = engine::TextLayout::Layout(styled, settings, *font).height;
        return static_cast<int>(std::ceil(height / rowHeight - 0.01f));
    });
}

void UIRead::DoReadingContent(const JConInfo& con, std::function<void()> playRes)
{
    // A node left before its scene was set (reading went on under its
    // transition, as fast reading switched on mid-way does) still leaves its
    // background and weather: the nodes after it follow them.
    if (mPendingScene) {
        JConInfo left = std::move(*mPendingScene);
        mPendingScene.reset();
        ShowBackScene(left);
        ShowSky(left.skyinfo.skyid);
    }
    ++mNodeGeneration;
    FitTextWidth();
    mVoiceEnded = false;
    mTextDone = false;
    switch (static_cast<eConType>(con.type)) {
    // These nodes go on by their own action (the video's end, the name given,
    // the server's answer): taps wait, but reading by itself carries on
    // past them instead of falling back to normal reading.
    case eConType::Video3:
    case eConType::NameEditr104: HoldNextState(eNextState::STATE_WAIT); break;
    case eConType::PropImage10:
        ShowBackScene(con);
        ShowSky(con.skyinfo.skyid);
        break;
    case eConType::Reasoning21:
        ChangeNextState(eNextState::STATE_REPEAT);
        ReadLine(con);
        ShowDialog(con, std::move(playRes));
        break;
    case eConType::Aside0:
    case eConType::Dialogue1:
    case eConType::Waiting20:
    case eConType::Answer200:
    case eConType::Reply201:
        ReadLine(con);
        ShowDialog(con, std::move(playRes));
        break;
    case eConType::BranchPoint100:
    case eConType::Property103: HoldNextState(eNextState::STATE_REPEAT); break;
    default:
        // A node with nothing to show (an unlock, a scene mark) waits for a
        // tap in normal reading; reading by itself, where taps are off, it
        // goes on alone or reading would stop here.
        if (mReadState == eReadingState::Auto) {
            CancelAutoNext();
            mAutoNext = Invoke([this] { mAutoNext = 0; SendNext(); }, static_cast<double>(ReadingPrefs::AutoDelay()));
        } else if (mReadState == eReadingState::Fast) {
            SendNext();
        }
        break;
    }
}

void UIRead::ReadLine(const JConInfo& con)
{
    // Fast reading stops at the first line never read (unless the reader
    // skips those too): the line is read as in normal reading.
    if (StopsFastAt(con)) {
        engine::Log::Info("快进停在未读内容：" + std::to_string(con.conid));
        mFastWhileHeld = false;
        ChangeReadState(eReadingState::Normal);
    }
    if (MarkNodeRead)
        MarkNodeRead(con);
}

void UIRead::ShowDialog(const JConInfo& con, std::function<void()> playRes)
{
    // A choice or a clue holds the reader here whatever the reading state;
    // one the view cannot show (or a clue tag without a fragment to collect)
    // would hold for good, and reads on as a line instead.
    if (OptionMsgFor(con) != 0 || CollectsClue(con))
        ChangeNextState(eNextState::STATE_WAIT);
    if (mWhiteBlackEffect)
        mWhiteBlackEffect->ShowEffect(con);
    mPendingScene = con;
    auto scene = [this, con, playRes = std::move(playRes)] {
        mPendingScene.reset();
        ShowBackScene(con);
        ShowSky(con.skyinfo.skyid);
        if (playRes)
            playRes();
    };
    ShowEffect(con, ForThisNode(std::move(scene)), ForThisNode([this, con] { TypeText(con); }));
}

// ---- effects ----

bool UIRead::HasEffectPanel(uint16_t id)
{
    return UIManager::Instance && UIManager::Instance->DicEventNodes.count(id) > 0;
}

void UIRead::ShowEffect(const JConInfo& con, std::function<void()> scene, std::function<void()> text)
{
    auto runScene = [&scene] {
        if (scene)
            scene();
    };
    auto runText = [&text] {
        if (text)
            text();
    };
    const JEffect& effect = con.effect;
    bool fast = mReadState == eReadingState::Fast;
    constexpr int openEyeType = static_cast<int>(eAddonType::TYPE_OPEN_EYE);
    bool openEye = std::find(effect.addon.begin(), effect.addon.end(), openEyeType) != effect.addon.end();

    // The transition panel runs both steps once the screen is covered.
    bool overSent = false;
    if (effect.over >= 1 && !fast && !openEye && !con.FirstShowCon && HasEffectPanel(ChannelUI::UIShowEffectOver)) {
        auto msg = std::make_shared<MsgUIEffect>(ChannelUI::UIShowEffectOver);
        msg->Type = effect.over;
        msg->CanNextAction = [scene, text] {
            if (scene)
                scene();
            if (text)
                text();
        };
        SendMsg(std::static_pointer_cast<MsgBase>(msg));
        overSent = true;
    }

    bool textWaits = false;
    if (!effect.addon.empty() && !fast) {
        bool addonPanel = HasEffectPanel(ChannelUI::UIShowEffectAddon);
        for (int addon : effect.addon) {
            if (addon < 1)
                continue;
            if (addon == static_cast<int>(eAddonType::TYPE_SHAKRE)) {
                ShakeScreen();
                continue;
            }
            if (!addonPanel)
                continue;
            auto msg = std::make_shared<MsgUIEffect>(ChannelUI::UIShowEffectAddon);
            msg->AddOnType = addon;
            msg->CanNextAction = text;
            SendMsg(std::static_pointer_cast<MsgBase>(msg));
            // The eye opens before the text begins; its panel starts the text.
            if (addon == openEyeType)
                textWaits = true;
        }
    }

    if (overSent)
        return;
    runScene();
    if (!textWaits)
        runText();
}

void UIRead::ShakeScreen()
{
    // A shake during a shake starts again from the screen's place, not from
    // wherever the first one had moved it.
    StopShake();
    mShake = engine::Tweens::ShakeAnchorPos(GetNode(), SHAKE_SECONDS, { SHAKE_STRENGTH, SHAKE_STRENGTH }, SHAKE_VIBRATO,
        SHAKE_RANDOMNESS, false, true);
}

void UIRead::StopShake()
{
    // Completing puts the screen back where the shake found it.
    if (mShake.IsActive())
        mShake.Kill(true);
}

// ---- typing ----

void UIRead::TypeText(const JConInfo& con)
{
    mCurrConText = con.ShowText.empty() ? QznUtils::ConverRichText(con.Cont()) : con.ShowText;
    int length = con.TextLength > 0 ? con.TextLength : QznUtils::CaculateDilogLength(mCurrConText);
    float duration = mReadState == eReadingState::Fast ? FAST_TEXT_SECONDS
        : ReadingPrefs::InstantText()                  ? 0.0f
                                                       : static_cast<float>(length) * ReadingPrefs::SecondsPerChar();
    if (mIVNext)
        mIVNext->GetNode()->SetActive(false);
    // A line on a plain white or black screen is typed there, over nothing.
    if (mWhiteBlackEffect && mWhiteBlackEffect->IsShown() && KeepsWhiteBlack(con.bginfo.bgfile)) {
        if (mPanelCont)
            mPanelCont->SetActive(false);
        engine::Log::Info("打字开始：" + std::to_string(con.conid));
        mWhiteBlackEffect->ShowText(mCurrConText, duration).OnComplete([this, con] { OnTextPlayComplete(con); });
        return;
    }
    if (mPanelCont)
        mPanelCont->SetActive(true);
    ShowDialogTip(con);
    if (!mTVCont)
        return;
    engine::Log::Info("打字开始：" + std::to_string(con.conid));
    mTVCont->StartSmoothText(mCurrConText, duration).OnComplete([this, con] { OnTextPlayComplete(con); });
}

void UIRead::SetAsidePlay(bool play)
{
    if (mAsideAnimator)
        mAsideAnimator->SetBool(UIFadeAnimator::PLAY, play);
}

void UIRead::ShowDialogTip(const JConInfo& con)
{
    if (Is(con, eConType::Aside0)) {
        if (mIVAsideBack)
            mIVAsideBack->GetNode()->SetActive(true);
        if (mIVDialogBack)
            mIVDialogBack->GetNode()->SetActive(false);
        SetAsidePlay(true);
        if (mTVCont)
            mTVCont->SetColor(mColorLeadRole);
        if (mIVRoleBack)
            mIVRoleBack->GetNode()->SetActive(false);
        return;
    }
    SetAsidePlay(false);
    if (mIVAsideBack)
        mIVAsideBack->GetNode()->SetActive(false);
    // Dialogue is read over the scene as narration is: never straight on the picture.
    if (mIVDialogBack)
        mIVDialogBack->GetNode()->SetActive(true);
    const JRoleInfo& speaker = con.roledata.say;
    // The box shows a name or nothing at all: a line without a named
    // speaker (a reply read as a remark) has no empty plate.
    const std::string& name = speaker.name.empty() ? speaker.rolename : speaker.name;
    bool showBox = !name.empty();
    if (mTVCont)
        mTVCont->SetColor(mColorRoleText);
    if (!mIVRoleBack)
        return;
    if (!showBox) {
        mIVRoleBack->GetNode()->SetActive(false);
        return;
    }
    int leadRoleId = mLeadRoleId;
    if (leadRoleId <= 0) {
        const auto& novel = GlobalGameConfig::Instance().mConfigData.CurrNovelInfo();
        leadRoleId = novel ? novel->leadrole.roleid : 0;
    }
    bool lead = leadRoleId > 0 && con.roleid == leadRoleId;
    mIVRoleBack->GetNode()->SetActive(true);
    mIVRoleBack->SetSprite(lead ? mSpriteLeadRole : mSpriteConstar);
    if (mTVRoleName) {
        mTVRoleName->SetColor(lead ? mColorLeadRole : mColorConstarRole);
        mTVRoleName->SetText(name);
    }
}

void UIRead::OnTextPlayComplete(const JConInfo& con)
{
    mTextDone = true;
    engine::Log::Info("打字完毕：" + std::to_string(con.conid));
    // Whether a choice panel holds the reader now.
    bool choiceShown = false;
    if (con.HasOption()) {
        engine::Log::Info("存在选项，显示：" + std::to_string(con.conid));
        choiceShown = StartShowOption(con);
        if (!choiceShown) {
            // Nothing will ever commit this choice: the node reads on as a line.
            if (mLogic)
                mLogic->StopHoldingNode(con.conid);
            ChangeNextState(eNextState::STATE_ARROW);
        }
    }
    if (int debris = QznUtils::HasDebris(con.Cont()); debris > 0 && CollectsClue(con)) {
        ChangeReadState(eReadingState::Normal);
        if (mLogic)
            mLogic->ShowCollectDebris(debris);
    }
    if (con.roledata.say.roleid > 0 && con.voices.empty() && mReadState != eReadingState::Fast && mLogic) {
        JRoleInfo speaker = con.roledata.say;
        // The first node of a chapter is still settling its stage.
        if (con.FirstShowCon)
            Invoke([this, speaker] { mLogic->StopSayRole(speaker); }, 0.2);
        else
            mLogic->StopSayRole(speaker);
    }
    if (Is(con, eConType::Aside0))
        SetAsidePlay(false);
    if (Is(con, eConType::Reasoning21)) {
        if (mLogic)
            mLogic->CheckReaone(con.conid);
        return;
    }
    if (!choiceShown && mIVNext)
        mIVNext->GetNode()->SetActive(true);
    if (mReadState == eReadingState::Auto) {
        // With a voice the end of the voice reads on instead, unless it has
        // ended already (or never was).
        if (con.voices.empty() || mVoiceEnded) {
            double delay = (con.TextLength / 10 + 1) * static_cast<double>(ReadingPrefs::AutoDelay());
            CancelAutoNext();
            mAutoNext = Invoke([this] { mAutoNext = 0; SendNext(); }, delay);
        }
    } else if (mReadState == eReadingState::Fast) {
        SendNext();
    }
    if (!con.roledata.clo.empty())
        SendMsg(MsgData<std::vector<JRoleInfo>>(ChannelUI::UIShowSpecial, con.roledata.clo));
}

// ---- choices ----

uint16_t UIRead::OptionMsgFor(const JConInfo& con)
{
    if (!con.HasOption())
        return 0;
    uint16_t id = 0;
    switch (static_cast<eOptionType>(con.optype)) {
    // A partner choice (who goes along) is picked and committed like a single choice.
    case eOptionType::OPT_TYPE_SINGLE:
    case eOptionType::OPT_TYPE_PARTNER:
    case eOptionType::OPT_TYPE_RETRY:
    case eOptionType::OPT_TYPE_MULTI: id = ChannelUI::UIShowOption; break;
    case eOptionType::OPT_TYPE_ASK: id = ChannelUI::UIShowAsk; break;
    default: return 0;
    }
    return HasEffectPanel(id) ? id : 0;
}

bool UIRead::CollectsClue(const JConInfo& con)
{
    return con.HasClue() && QznUtils::HasDebris(con.Cont()) > 0 && HasEffectPanel(ChannelUI::UIShowCollectDebris);
}

bool UIRead::StartShowOption(const JConInfo& con)
{
    const uint16_t id = OptionMsgFor(con);
    if (id == 0) {
        engine::Log::Warning("无法显示选项（类型" + std::to_string(con.optype) + "），继续阅读");
        return false;
    }
    ChangeReadState(eReadingState::Normal);
    auto msg = std::make_shared<MsgUIOption>(id);
    msg->Con = con;
    msg->answerList = con.answerList;
    if (con.optype == static_cast<int>(eOptionType::OPT_TYPE_MULTI))
        SendMsg(MsgData<eSoundType>(ChannelAudio::EffectType, eSoundType::TYPE_MULTI_OPTION_SHOW));
    SendMsg(std::static_pointer_cast<MsgBase>(msg));
    if (con.optype == static_cast<int>(eOptionType::OPT_TYPE_MULTI))
        FirstTimeGuide(Constant::SP_FIRST_MULTI_OPTION, eGuideType::TYPE_MULTI_OPTION);
    else if (con.optype == static_cast<int>(eOptionType::OPT_TYPE_ASK))
        FirstTimeGuide(Constant::SP_FIRST_ASK, eGuideType::TYPE_ASK);
    return true;
}

void UIRead::FirstTimeGuide(const char* key, eGuideType type)
{
    if (GamePrefs::GetFirstFlag(key) != 1)
        return;
    SendMsg(MsgData<eGuideType>(ChannelUI::UIShowGuide, type));
    GamePrefs::SetFirstFlag(key, 0);
}

// ---- weather ----

void UIRead::ShowSky(std::optional<int> skyid)
{
    if (!skyid) {
        SetWeather(mObjRain, false);
        SetWeather(mObjSnow, false);
        return;
    }
    // Follow and null carry the last node's weather on.
    if (*skyid < 0)
        return;
    bool snow = *skyid == static_cast<int>(eWeatherType::TYPE_SNOW);
    bool rain = *skyid == static_cast<int>(eWeatherType::TYPE_RAIN);
    SetWeather(mObjSnow, snow);
    SetWeather(mObjRain, rain);
}

bool UIRead::SnowOn() const { return mObjSnow && mObjSnow->ActiveSelf(); }
bool UIRead::RainOn() const { return mObjRain && mObjRain->ActiveSelf(); }

void UIRead::SetWeather(engine::Node* weather, bool on)
{
    if (!weather || weather->ActiveSelf() == on)
        return;
    weather->SetActive(on);
    auto* particles = weather->GetComponent<UIParticleSystem>();
    if (!particles)
        return;
    // Weather that stops is gone at once; weather that starts fills the sky,
    // across the screen as it is now with room to spare at both sides.
    particles->Clear();
    if (!on)
        return;
    particles->shapeScale.x = UIRectSize::Of(GetNode()).x + WEATHER_SPARE_WIDTH;
    // One life of a particle fills the whole path from the emitter down.
    particles->Prewarm(particles->lifetime);
}

// ---- background ----

void UIRead::ShowBackScene(const JConInfo& con)
{
    const std::string& path = con.bginfo.BgFile();
    if (path.empty() || path == "follow")
        return;
    if (path == "white" || path == "black" || path == "clear") {
        ChangeBGTexture(nullptr, path);
        return;
    }
    uint64_t generation = ++mBGGeneration;
    auto request = std::make_shared<MsgAction<std::shared_ptr<engine::Texture>>>(ChannelLogic::GetBGTexture);
    request->data = path;
    request->Func = [this, alive = AliveToken(), path, generation](std::shared_ptr<engine::Texture> texture) {
        // A picture that comes after a later background was set is stale.
        if (!alive.expired() && generation == mBGGeneration)
            ChangeBGTexture(std::move(texture), path);
    };
    SendMsg(std::static_pointer_cast<MsgBase>(request));
}

void UIRead::ChangeBGTexture(std::shared_ptr<engine::Texture> texture, const std::string& name)
{
    // Any change outdates a picture still being fetched for an earlier node.
    ++mBGGeneration;
    if (!name.empty() && name == mPreBGPath)
        return;
    mPreBGPath = name;
    if (!mIVBack)
        return;
    auto* back = mIVBack;
    engine::Tweens::Kill(back);
    auto switchNow = [back](std::shared_ptr<engine::Texture> tex) {
        bool has = tex != nullptr;
        back->SetTexture(std::move(tex));
        back->SetColor(has ? engine::Color::White() : engine::Color::Black());
    };
    if (mReadState == eReadingState::Fast || !back->GetTexture()) {
        switchNow(std::move(texture));
        return;
    }
    auto getColor = [back] { return back->GetColor(); };
    auto setColor = [back](engine::Color c) { back->SetColor(c); };
    engine::Tweens::To(getColor, setColor, engine::Color { 1, 1, 1, 0.1f }, 0.5)
        .SetTarget(back)
        .SetLink(this)
        .OnComplete([this, back, texture, getColor, setColor] {
            if (!texture) {
                back->SetTexture(nullptr);
                back->SetColor(engine::Color::Black());
                return;
            }
            back->SetTexture(texture);
            engine::Tweens::To(getColor, setColor, engine::Color::White(), 0.5).SetTarget(back).SetLink(this);
        });
}

// ---- chapter splash ----

void UIRead::ShowChapterSplash(const JChapterinfo& chapter, float seconds, std::function<void()> done)
{
    if (mChapterSplash) {
        mChapterSplash->StartSplash(chapter, seconds, std::move(done));
        return;
    }
    // Without a card the chapter still waits its time.
    if (done)
        Invoke(std::move(done), seconds);
}

void UIRead::HideChapterSplash()
{
    if (mChapterSplash)
        mChapterSplash->HideRightNow();
}
