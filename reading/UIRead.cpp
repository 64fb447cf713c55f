#include "reading/UIRead.h"

#include <string_view>

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Time.h"
#include "engine/media/Texture.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/UISystem.h"
#include "framework/MsgIds.h"
#include "framework/MsgRecords.h"
#include "framework/Prefabs.h"
#include "framework/StoryMsgRecords.h"
#include "framework/UIPictures.h"
#include "reading/LogicRead.h"
#include "reading/TypewriterText.h"
#include "story/Constant.h"
#include "story/QznUtils.h"
#include "story/StoryEnums.h"

namespace {
constexpr const char* kPicFast = "Read/read_acceleratel_btn";
constexpr const char* kPicAutoNormal = "Read/read_auto_normal_btn";
constexpr const char* kPicAutoSelected = "Read/read_auto_selected_btn";

bool Is(const JConInfo& con, eConType type) { return con.type == static_cast<int>(type); }

std::string ReplaceAll(std::string text, std::string_view from, std::string_view to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}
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
        // Space and Enter read on like a tap, but only while the screen is up:
        // the panel stays alive when hidden and must not eat keys meant for others.
        // A and F switch automatic and fast reading, as their buttons do.
        mKeyListener = engine::EventSystem::Instance().AddKeyListener([this](const engine::KeyEventData& key) {
            if (!ISDisplay() || key.modifiers != engine::MOD_NONE)
                return false;
            switch (key.key) {
            case engine::eKey::Space:
            case engine::eKey::Enter: OnNextClick(); return true;
            case engine::eKey::A: OnAutoClick(); return true;
            case engine::eKey::F: OnFastClick(); return true;
            default: return false;
            }
        });
    }
    if (mLogic)
        mLogic->SetView(this);
}

void UIRead::OnDestroy()
{
    if (mKeyListener >= 0) {
        engine::EventSystem::Instance().RemoveKeyListener(mKeyListener);
        mKeyListener = -1;
    }
    StopNextPulse();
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
    StopNextPulse();
    CompleteText();
    // Cutting the text short may have scheduled an automatic advance; a
    // hidden screen must not ask for more nodes.
    CancelAutoNext();
    mCurrConText.clear();
    if (mTVCont) {
        // The empty text ends at once: its completion must not be the old node's.
        mTVCont->OnComplete(nullptr);
        mTVCont->StartSmoothText("", 0);
    }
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
    setPicture(mBtnFast, state == eReadingState::Fast ? kPicAutoSelected : kPicFast);
    setPicture(mBtnAuto, state == eReadingState::Auto ? kPicAutoSelected : kPicAutoNormal);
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

void UIRead::StartNextPulse()
{
    if (mPulsing || !mIVNext)
        return;
    mPulsing = true;
    auto* arrow = mIVNext;
    engine::Tweens::To([arrow] { return arrow->GetColor().a; }, [arrow](float a) { arrow->SetAlpha(a); }, 0.1f, 1.0)
        .SetLoops(-1, engine::eLoopType::Yoyo)
        .SetTarget(arrow)
        .SetLink(this);
}

void UIRead::StopNextPulse()
{
    if (!mPulsing)
        return;
    mPulsing = false;
    if (mIVNext) {
        engine::Tweens::Kill(mIVNext);
        mIVNext->SetAlpha(1);
    }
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
    if (mReadState == eReadingState::Auto)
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

void UIRead::DoBtnDialogClick()
{
    CancelAutoNext();
    if (ISRunningText()) {
        // Its completion runs and decides what follows the text.
        mTVCont->StopSmoothText();
        return;
    }
    // FIXME: finish the text of a white/black screen once that panel exists.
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

void UIRead::DoReadingContent(const JConInfo& con, std::function<void()> playRes)
{
    switch (static_cast<eConType>(con.type)) {
    case eConType::Video3:
    case eConType::NameEditr104: ChangeNextState(eNextState::STATE_WAIT); break;
    case eConType::PropImage10:
        // FIXME: weather of the node.
        ShowBackScene(con);
        break;
    case eConType::Reasoning21:
        ChangeNextState(eNextState::STATE_REPEAT);
        ShowDialog(con, std::move(playRes));
        break;
    case eConType::Aside0:
    case eConType::Dialogue1:
    case eConType::Waiting20:
    case eConType::Answer200:
    case eConType::Reply201: ShowDialog(con, std::move(playRes)); break;
    case eConType::BranchPoint100:
    case eConType::Property103: ChangeNextState(eNextState::STATE_REPEAT); break;
    default: break;
    }
}

void UIRead::ShowDialog(const JConInfo& con, std::function<void()> playRes)
{
    // A choice or a clue holds the reader here whatever the reading state.
    if (con.HasOption() || con.HasClue())
        ChangeNextState(eNextState::STATE_WAIT);
    // FIXME: node transitions and add-on effects (29, 30), the weather and
    // the white/black screen; the scene and the text follow at once for now.
    ShowBackScene(con);
    if (playRes)
        playRes();
    TypeText(con);
}

void UIRead::TypeText(const JConInfo& con)
{
    mCurrConText = con.ShowText.empty() ? QznUtils::ConverRichText(con.Cont()) : con.ShowText;
    int length = con.TextLength > 0 ? con.TextLength : QznUtils::CaculateDilogLength(mCurrConText);
    float duration = mReadState == eReadingState::Fast ? FAST_TEXT_SECONDS
                                                       : static_cast<float>(length) * Constant::DURATION_ONE_TEXT / 1000.0f;
    if (mPanelCont)
        mPanelCont->SetActive(true);
    ShowDialogTip(con);
    if (mIVNext)
        mIVNext->GetNode()->SetActive(false);
    if (!mTVCont)
        return;
    mTVCont->StartSmoothText(mCurrConText, duration).OnComplete([this, con] { OnTextPlayComplete(con); });
}

void UIRead::ShowDialogTip(const JConInfo& con)
{
    if (Is(con, eConType::Aside0)) {
        // FIXME: the backdrop's "Play" animation.
        if (mIVAsideBack)
            mIVAsideBack->GetNode()->SetActive(true);
        if (mTVCont)
            mTVCont->SetColor(mColorLeadRole);
        if (mIVRoleBack)
            mIVRoleBack->GetNode()->SetActive(false);
        return;
    }
    if (mIVAsideBack)
        mIVAsideBack->GetNode()->SetActive(false);
    const JRoleInfo& speaker = con.roledata.say;
    bool showBox = speaker.IsNull() || !speaker.name.empty();
    if (mTVCont)
        mTVCont->SetColor(mColorRoleText);
    if (!mIVRoleBack)
        return;
    if (!showBox) {
        mIVRoleBack->GetNode()->SetActive(false);
        return;
    }
    bool lead = mLeadRoleId > 0 && con.roleid == mLeadRoleId;
    mIVRoleBack->GetNode()->SetActive(true);
    mIVRoleBack->SetSprite(lead ? mSpriteLeadRole : mSpriteConstar);
    if (mTVRoleName) {
        mTVRoleName->SetColor(lead ? mColorLeadRole : mColorConstarRole);
        mTVRoleName->SetText(speaker.name);
    }
}

void UIRead::OnTextPlayComplete(const JConInfo& con)
{
    if (con.HasOption()) {
        engine::Log::Info("存在选项，显示：" + std::to_string(con.conid));
        StartShowOption(con);
    }
    if (int debris = QznUtils::HasDebris(con.Cont()); debris > 0) {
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
    if (Is(con, eConType::Reasoning21)) {
        if (mLogic)
            mLogic->CheckReaone(con.conid);
        return;
    }
    if (!con.HasOption() && mIVNext)
        mIVNext->GetNode()->SetActive(true);
    if (mReadState == eReadingState::Auto) {
        // With a voice the end of the voice reads on instead.
        if (con.voices.empty()) {
            double delay = (con.TextLength / 10 + 1) * AUTO_SECONDS_PER_TEN_CHARS;
            CancelAutoNext();
            mAutoNext = Invoke([this] { mAutoNext = 0; SendNext(); }, delay);
        }
    } else if (mReadState == eReadingState::Fast) {
        SendNext();
    }
    // FIXME: close-ups of the node (31).
}

void UIRead::StartShowOption(const JConInfo& con)
{
    ChangeReadState(eReadingState::Normal);
    auto send = [this, &con](uint16_t id) {
        auto msg = std::make_shared<MsgUIOption>(id);
        msg->Con = con;
        msg->answerList = con.answerList;
        SendMsg(std::static_pointer_cast<MsgBase>(msg));
    };
    switch (static_cast<eOptionType>(con.optype)) {
    case eOptionType::OPT_TYPE_SINGLE:
    case eOptionType::OPT_TYPE_RETRY: send(ChannelUI::UIShowOption); break;
    case eOptionType::OPT_TYPE_MULTI:
        // FIXME: the multi-choice sound (12003) and the first-time guide.
        send(ChannelUI::UIShowOption);
        break;
    case eOptionType::OPT_TYPE_ASK:
        // FIXME: the first-time guide.
        send(ChannelUI::UIShowAsk);
        break;
    default: break;
    }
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
    auto request = std::make_shared<MsgAction<std::shared_ptr<engine::Texture>>>(ChannelLogic::GetBGTexture);
    request->data = path;
    request->Func = [this, alive = AliveToken(), path](std::shared_ptr<engine::Texture> texture) {
        if (!alive.expired())
            ChangeBGTexture(std::move(texture), path);
    };
    SendMsg(std::static_pointer_cast<MsgBase>(request));
}

void UIRead::ChangeBGTexture(std::shared_ptr<engine::Texture> texture, const std::string& name)
{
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
    // FIXME: the number picture and the light's pulse of the title card.
    if (mSplashStep)
        StopCoroutine(mSplashStep);
    if (mPanelSplash)
        mPanelSplash->SetActive(true);
    if (mTVSplashTitle)
        mTVSplashTitle->SetText(ReplaceAll(chapter.title, "高中", "学"));
    mSplashStep = Invoke([this, done = std::move(done)] {
        mSplashStep = 0;
        HideChapterSplash();
        if (done)
            done();
    },
        seconds);
}

void UIRead::HideChapterSplash()
{
    if (mPanelSplash)
        mPanelSplash->SetActive(false);
}

// ---- template ----

namespace {
engine::Node* MakeNode(const char* name, engine::Node* parent, engine::Vec2 anchor, engine::Vec2 pos, engine::Vec2 size)
{
    auto* node = engine::Node::Create(name, parent);
    node->Rect().anchorMin = node->Rect().anchorMax = anchor;
    node->Rect().anchoredPosition = pos;
    node->Rect().sizeDelta = size;
    return node;
}

engine::Image* MakeImage(engine::Node* node, std::shared_ptr<engine::Sprite> sprite, bool raycast = false)
{
    auto* image = node->AddComponent<engine::Image>();
    image->SetSprite(std::move(sprite));
    image->raycastTarget = raycast;
    return image;
}

engine::Button* MakeButton(const char* name, engine::Node* parent, engine::Vec2 pos, const char* picture)
{
    auto* node = MakeNode(name, parent, { 1, 0 }, pos, { 112, 112 });
    auto* image = MakeImage(node, UIPictures::Get(picture), true);
    auto* button = node->AddComponent<engine::Button>();
    button->targetGraphic = image;
    return button;
}
}

void UIRead::RegisterDefaultPrefab()
{
    if (Prefabs::Has(PREFAB))
        return;
    Prefabs::Register(PREFAB, [](engine::Node* parent) {
        auto* node = engine::Node::Create("UIRead", parent);
        node->Rect().Stretch();

        auto* backNode = engine::Node::Create("IVBack", node);
        backNode->Rect().Stretch();
        auto* back = backNode->AddComponent<engine::RawImage>();
        back->SetColor(engine::Color::Black());
        back->raycastTarget = false;

        auto* panelCont = MakeNode("PanelCont", node, { 0.5f, 0 }, { 0, 200 }, { 1700, 360 });
        auto* aside = MakeImage(MakeNode("IVAsideBack", panelCont, { 0.5f, 0.5f }, { 0, 0 }, { 1700, 360 }), nullptr);
        aside->SetColor({ 0, 0, 0, 0.6f });
        auto* roleBack = MakeImage(MakeNode("IVRoleBack", panelCont, { 0, 1 }, { 200, 20 }, { 320, 80 }), nullptr);
        auto* nameNode = engine::Node::Create("TVRoleName", roleBack->GetNode());
        nameNode->Rect().Stretch();
        auto* roleName = nameNode->AddComponent<engine::Label>();
        roleName->SetFontSize(36);
        roleName->SetAlignment(engine::eAlignment::MiddleCenter);
        roleName->raycastTarget = false;

        auto* textNode = MakeNode("TVCont", panelCont, { 0.5f, 0.5f }, { 0, -20 }, { 1500, 240 });
        auto* text = textNode->AddComponent<TypewriterText>();
        text->SetFontSize(40);
        text->raycastTarget = false;

        auto* nextImage = MakeImage(MakeNode("IVNext", panelCont, { 1, 0 }, { -60, 40 }, { 48, 48 }),
            UIPictures::Get("Common/arrow_right"));

        // The tap area covers the text panel; it is clear but still catches taps.
        auto* tapNode = engine::Node::Create("BtnNext", panelCont);
        tapNode->Rect().Stretch();
        auto* tapImage = MakeImage(tapNode, nullptr, true);
        tapImage->SetColor(engine::Color::Clear());
        auto* tap = tapNode->AddComponent<engine::Button>();
        tap->targetGraphic = tapImage;

        auto* fast = MakeButton("BtnFast", node, { -100, 560 }, kPicFast);
        auto* autoBtn = MakeButton("BtnAuto", node, { -100, 700 }, kPicAutoNormal);

        auto* splash = engine::Node::Create("ChapterSplash", node);
        splash->Rect().Stretch();
        MakeImage(splash, nullptr)->SetColor(engine::Color::Black());
        auto* titleNode = MakeNode("TVTitle", splash, { 0.5f, 0.5f }, { 0, 0 }, { 1200, 120 });
        auto* title = titleNode->AddComponent<engine::Label>();
        title->SetFontSize(64);
        title->SetAlignment(engine::eAlignment::MiddleCenter);
        title->raycastTarget = false;
        splash->SetActive(false);

        auto* panel = node->AddComponent<UIRead>();
        panel->mIVBack = back;
        panel->mPanelCont = panelCont;
        panel->mIVAsideBack = aside;
        panel->mIVRoleBack = roleBack;
        panel->mTVRoleName = roleName;
        panel->mTVCont = text;
        panel->mIVNext = nextImage;
        panel->mBtnNext = tap;
        panel->mBtnFast = fast;
        panel->mBtnAuto = autoBtn;
        panel->mPanelSplash = splash;
        panel->mTVSplashTitle = title;
        panel->NotchRightTranform = { fast->GetNode(), autoBtn->GetNode() };
        aside->GetNode()->SetActive(false);
        roleBack->GetNode()->SetActive(false);
        nextImage->GetNode()->SetActive(false);
        panel->HideNow();
        return node;
    });
}
