/*
 * Drives the main menu: which buttons show, what their taps send, and a backdrop of music, a
 * breathing character and drifting fog. ShowMenu brings the panel up and sets the login-dependent
 * buttons, then a UIShowMenuControl message with the novel's record picks between start and
 * continue with replay. Taps mostly pass a TapGuard and leave as messages or network commands.
 * OnModelEffectPlay and OnModelEffectStop switch the backdrop on and off, and Update moves it in
 * between. Music and pictures may arrive before or after the backdrop starts.
 * RegisterDefaultPrefab builds the tree and fills the pointers that Start wires.
 */
#include "frontend/menu/UIMainPanel.h"

#include <cmath>

#include "engine/core/AnimationRate.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Time.h"
#include "engine/platform/Shell.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/media/Sprite.h"
#include "engine/media/Texture.h"
#include "engine/ui/RawImage.h"
#include "framework/DwpoColor.h"
#include "framework/DwpoString.h"
#include "framework/MsgRecords.h"
#include "framework/Prefabs.h"
#include "framework/StoryMsgRecords.h"
#include "framework/UIPictures.h"
#include "frontend/AudioRecords.h"
#include "frontend/menu/LogicMainMenu.h"
#include "frontend/menu/UIMainTopMenu.h"
#include "net/SYSTEM_DEFINE.h"
#include "net/commands/NetCommands.h"
#include "startup/AppSettings.h"
#include "startup/GlobalGameConfig.h"
#include "startup/ProgramName.h"

namespace {
// Accepts a null button, so a template may leave buttons out without each caller checking.
void SetShown(engine::Button* button, bool shown)
{
    if (button)
        button->GetNode()->SetActive(shown);
}
}

// Returns true and restarts the interval for an accepted tap; a refused one changes nothing. With
// taps at 5.0, 5.4 and 6.0 s, the first and third pass, as the third is measured from 5.0 and not
// from 5.4. The initial minus infinity lets the first tap through at any clock value.
bool UIMainPanel::TapGuard::Accept()
{
    double now = engine::Time::unscaledTime;
    if (!(now - last >= CLICK_INTERVAL))
        return false;
    last = now;
    return true;
}

void UIMainPanel::Awake()
{
    // Set ahead of the base Awake, so the base already finds it true.
    HasOwnIndepentEffect = true;
    UINotchBase::Awake();
}

void UIMainPanel::Start()
{
    UINotchBase::Start();
    // Assigned after the base Start, so these two ids replace whatever the list held by then.
    MsgIds = { ChannelUI::UIShowRead, ChannelUI::UIShowMenuControl };
    RegistMsg(MsgIds);
    // Listeners add up, so wiring again would repeat each action per tap. Replay and the store
    // page buttons have no TapGuard and would open two dialogs or pages.
    if (mWired)
        return;
    mWired = true;
    // Takes the handler as a member pointer, so each button needs one line below. A null button is
    // skipped and is not wired later, since mWired is already set.
    auto wire = [this](engine::Button* button, void (UIMainPanel::*action)()) {
        if (button)
            button->onClick.AddListener([this, action] { (this->*action)(); });
    };
    wire(mBtnStart, &UIMainPanel::OnStartClick);
    wire(mBtnContinue, &UIMainPanel::OnContinueClick);
    wire(mBtnReplay, &UIMainPanel::OnReplayClick);
    wire(mBtnLogin, &UIMainPanel::OnLoginClick);
    wire(mBtnStore, &UIMainPanel::OnStoreClick);
    wire(mBtnMap, &UIMainPanel::OnMapClick);
    wire(mBtnSetting, &UIMainPanel::OnSettingClick);
    wire(mBtnTrain, &UIMainPanel::OnTrainClick);
    wire(mBtnLight, &UIMainPanel::OnLightClick);
    if (mBtnCloseEnvelope)
        mBtnCloseEnvelope->onClick.AddListener([this] {
            if (mPanelEnvelope)
                mPanelEnvelope->SetActive(false);
            engine::Node::MarkSceneDirty();
        });
}

void UIMainPanel::Update()
{
    const float dt = static_cast<float>(engine::Time::deltaTime);
    float step = 0;
    // Due comes last in the condition, so no time is gathered while the breath is off or the
    // picture is missing. It fills step with the time to advance by.
    if (mBreathing && mIVRole && engine::AnimationRate::Due(mBreathGathered, dt, step, BACKDROP_EVERY)) {
        // Wraps after a full breath in and out, 4 seconds.
        mBreathSeconds = std::fmod(mBreathSeconds + step, 2 * ROLE_BREATH_SECONDS);
        // t runs from 0 to 2 and is folded at 1: at 1 s it is 0.5, halfway to the end colour, and
        // at 3 s it is 1.5, which folds to 0.5 on the way back.
        float t = mBreathSeconds / ROLE_BREATH_SECONDS;
        mIVRole->SetColor(engine::Lerp(mColorRoleRest.value_or(mColorRoleEnd), mColorRoleEnd, t <= 1 ? t : 2 - t));
    }
    if (mEnableFog && mIVFog && engine::AnimationRate::Due(mFogGathered, dt, step, BACKDROP_EVERY)) {
        // The offset moves down from 0 and fmod keeps the minus sign, so it stays between -1 and
        // 0. At speed 0.03 a step of 0.1 s shifts it by 0.003, and -0.999 becomes -1.002, then
        // -0.002, the same place in a repeating picture.
        engine::Rect uv = mIVFog->UvRect();
        // Kept within one repeat, so a menu left standing for hours drifts as smoothly as at first.
        uv.x = std::fmod(uv.x - step * mMoveSpeed, 1.0f);
        mIVFog->SetUvRect(uv);
    }
}

void UIMainPanel::OnDestroy()
{
    mBreathing = false;
    // Destroying the menu ends the login session unless KeepLogin is set; the base clean-up
    // follows.
    if (!GlobalGameConfig::KeepLogin)
        GlobalGameConfig::Instance().Logout();
    UINotchBase::OnDestroy();
}

void UIMainPanel::AnalysisMsg(MsgBase& msg)
{
    switch (msg.MsgId) {
    case ChannelUI::UIShowRead:
        // The reader's opening hides the menu, but its closing does nothing here: the menu comes
        // back through ShowMenu.
        if (msg.ISShow())
            Hide();
        break;
    // The message must really be a MsgData<JNovelInfo>, as its payload is read as one without a
    // check here.
    case ChannelUI::UIShowMenuControl: DOShowControl(msg.As<MsgData<JNovelInfo>>().data); break;
    default: LogUnhandled(msg); break;
    }
}

void UIMainPanel::ShowMenu()
{
    auto& config = GlobalGameConfig::Instance();
    // Cleared first, so everything called below already sees it false.
    config.IsDlc = false;
    if (mTopMenu)
        mTopMenu->UpdateUI(this);
    // Done before Display, so the panel appears with the right buttons for the login state.
    ChangeLoginState();
    Display();
    const auto& server = config.mConfigData.config;
    // Without a server config the line is blanked, so no older text stays.
    if (mTVBottomText)
        mTVBottomText->SetText(server ? server->copyright : std::string());
    // A store page button without its page would do nothing: it is hidden.
    if (config.ISAndroidCheck() || StorePage(true).empty())
        SetShown(mBtnTrain, false);
    if (config.ISAndroidCheck() || StorePage(false).empty())
        SetShown(mBtnLight, false);
    // When no novel is loaded yet the title is left as it stands; DOShowControl sets it once the
    // record arrives.
    if (const auto& novel = config.mConfigData.NovelInfo)
        ShowStoryTitle(novel->title);
    // FIXME: the engine has no switch for running in the background yet; the
    // menu only keeps the screen awake.
    engine::Engine::Instance().screenNeverSleep = true;
    engine::Node::MarkSceneDirty();
}

// Logged in, the three reading buttons are left untouched, because the novel's record decides them
// in DOShowControl. Logged out, they are hidden along with the save slots and the map, and the
// login button takes their place.
void UIMainPanel::ChangeLoginState()
{
    if (GlobalGameConfig::Instance().IsLogin()) {
        SetShown(mBtnLogin, false);
        SetShown(mBtnStore, true);
        SetShown(mBtnMap, true);
        engine::Log::Info("已登录，显示Map按钮");
    } else {
        SetShown(mBtnLogin, true);
        SetShown(mBtnReplay, false);
        SetShown(mBtnContinue, false);
        SetShown(mBtnStart, false);
        SetShown(mBtnStore, false);
        SetShown(mBtnMap, false);
        engine::Log::Info("未登录，隐藏Map按钮");
    }
    engine::Node::MarkSceneDirty();
}

void UIMainPanel::ShowStoryTitle(const std::string& title)
{
    if (mTVStoryTitle)
        mTVStoryTitle->SetText(title.empty() ? std::string() : "《" + title + "》");
}

void UIMainPanel::DOShowControl(const JNovelInfo& info)
{
    ShowStoryTitle(info.title);
    // Exactly 1 counts as being read; any other value shows the start button.
    bool reading = info.isreading == 1;
    SetShown(mBtnStart, !reading);
    SetShown(mBtnContinue, reading);
    SetShown(mBtnReplay, reading);
    // The template creates this group switched off, so the reading buttons stay invisible until
    // the first record arrives, whatever their own state.
    if (mPanelBtn)
        mPanelBtn->SetActive(true);
    engine::Node::MarkSceneDirty();
}

void UIMainPanel::ShowEnvelope()
{
    if (mPanelEnvelope)
        mPanelEnvelope->SetActive(true);
    engine::Node::MarkSceneDirty();
}

// A replay value of 1 asks for a restart; any other value asks for normal reading.
void UIMainPanel::StartRead(int replay) { NetCommands::StartRead(replay == 1).Send(this); }

void UIMainPanel::OnStartClick()
{
    // Shares mReadGuard with the continue button, so tapping one right after the other still sends
    // one request. Both send the same StartRead(0).
    if (mReadGuard.Accept())
        StartRead(0);
}

void UIMainPanel::OnContinueClick()
{
    if (mReadGuard.Accept())
        StartRead(0);
}

void UIMainPanel::OnReplayClick()
{
    // The dialog can outlive this panel. Its callback holds a bare this, so it checks the token
    // first and does nothing once the panel is gone.
    auto alive = AliveToken();
    auto dialog = std::make_shared<MsgUIDialog>();
    dialog->ShowText = DwpoString::RESTART_TIP;
    dialog->FunSure = [this, alive] {
        if (!alive.expired())
            StartRead(1);
    };
    SendMsg(std::static_pointer_cast<MsgBase>(dialog));
}

void UIMainPanel::OnLoginClick()
{
    // The guard is asked before mLogic is looked at, so a tap uses up its interval even while no
    // logic is attached.
    if (!mLoginGuard.Accept())
        return;
    if (mLogic)
        mLogic->Login();
}

void UIMainPanel::OnStoreClick()
{
    if (!mStoreGuard.Accept())
        return;
    auto store = std::make_shared<MsgUIStore>();
    store->Type = 1;
    SendMsg(std::static_pointer_cast<MsgBase>(store));
}

void UIMainPanel::OnMapClick()
{
    if (mMapGuard.Accept())
        SendMsg(std::static_pointer_cast<MsgBase>(std::make_shared<MsgLogicMap>()));
}

void UIMainPanel::OnSettingClick()
{
    if (!mSettingGuard.Accept())
        return;
    auto setting = std::make_shared<MsgSetting>();
    setting->IntoType = 0;
    SendMsg(std::static_pointer_cast<MsgBase>(setting));
}

// Any channel other than "hykb" gets the TapTap pages. An empty result makes ShowMenu hide the
// matching button.
std::string UIMainPanel::StorePage(bool first)
{
    const auto& pages = AppSettings::Current().storePages;
    if (SYSTEM_DEFINE::STORE_CHL() == "hykb")
        return first ? pages.hykbFirst : pages.hykbSecond;
    return first ? pages.taptapFirst : pages.taptapSecond;
}

void UIMainPanel::OnTrainClick()
{
    // The tracking hook is optional; when unset, the page still opens.
    if (LogicMainMenu::AnalyticsTrack)
        LogicMainMenu::AnalyticsTrack("#main_p3");
    engine::Shell::OpenURL(StorePage(true));
}

void UIMainPanel::OnLightClick()
{
    if (LogicMainMenu::AnalyticsTrack)
        LogicMainMenu::AnalyticsTrack("#main_064");
    engine::Shell::OpenURL(StorePage(false));
}

// Sends the clip as it is, null included. When the backdrop starts before the clip has loaded,
// SetMenuMusic calls this again on its arrival.
void UIMainPanel::PlayMenuMusic()
{
    auto music = MsgAudioClip::Create(ChannelAudio::BGM, mClicpMenuBGM);
    music->Type = static_cast<int>(ePlayType::TYPE_PLAY);
    SendMsg(std::static_pointer_cast<MsgBase>(music));
}

void UIMainPanel::SetMenuMusic(std::shared_ptr<engine::AudioClip> clip)
{
    mClicpMenuBGM = std::move(clip);
    // With the backdrop off the clip is just kept for the next OnModelEffectPlay. A null clip
    // replaces the stored one but sends no message, so it doesn't stop music already playing.
    if (mBackdropOn && mClicpMenuBGM)
        PlayMenuMusic();
}

void UIMainPanel::SetRolePicture(std::shared_ptr<engine::Texture> texture)
{
    // A null texture is ignored and the earlier picture stays.
    if (!mIVRole || !texture)
        return;
    mIVRole->SetSprite(engine::Sprite::FromTexture(std::move(texture)));
    mIVRole->GetNode()->SetActive(true);
    engine::Node::MarkSceneDirty();
}

void UIMainPanel::SetFogPicture(std::shared_ptr<engine::Texture> texture)
{
    if (!mIVFog || !texture)
        return;
    // Needed for the drift: Update moves the offset below 0, outside the picture, where repeating
    // fills in the other side. The setting is made on the shared texture itself, so other holders
    // of it see it too.
    texture->wrapMode = engine::eWrapMode::Repeat;
    // The fog is soft throughout (neighbouring texels of the stock picture
    // differ by at most 5 of 255 in alpha, under 3 levels on screen once
    // tinted), so the nearest texel draws it as filtering would to the eye,
    // at a fraction of the cost over most of the screen.
    texture->filterMode = engine::eFilterMode::Point;
    mIVFog->SetTexture(std::move(texture));
    mIVFog->SetColor(FOG_COLOR);
    // Comes after SetTexture, because it reads the picture back from mIVFog.
    FitFogToPicture();
    engine::Node::MarkSceneDirty();
}

void UIMainPanel::FitFogToPicture()
{
    const auto& texture = mIVFog->GetTexture();
    // Without readable pixels the band stays as it was, the full screen at first. The height check
    // also keeps the divisions below from dividing by zero.
    if (!texture || !texture->HasPixels() || texture->Height() <= 0)
        return;
    const int w = texture->Width(), h = texture->Height();
    // Stops at the first pixel with any alpha, so a row is read to its end just when it is wholly
    // clear or its fog starts at the last pixel.
    auto clearRow = [&](int y) {
        for (int x = 0; x < w; ++x)
            if (texture->GetPixel(x, y).a != 0)
                return false;
        return true;
    };
    // The fog lies in rows top up to but not including bottom. A fully clear picture moves top all
    // the way to h, and the second loop then ends at once.
    int top = 0, bottom = h;
    while (top < bottom && clearRow(top))
        ++top;
    while (bottom > top && clearRow(bottom - 1))
        --bottom;
    if (top == bottom) {
        // Nothing to draw at all.
        mIVFog->GetNode()->SetActive(false);
        return;
    }
    // The fog stretches over the whole screen, its picture's top row at the
    // top: its clear rows above and below are left out of the drawn band, so
    // each drift step repaints only where fog lies.
    auto& rect = mIVFog->GetNode()->Rect();
    // Anchors count from the bottom and picture rows from the top, hence the 1 minus. With 100
    // rows and fog in rows 20 to 89, top is 20 and bottom 90: the band spans 0.1 to 0.8 of the
    // screen height.
    rect.anchorMin = { 0, 1 - float(bottom) / float(h) };
    rect.anchorMax = { 1, 1 - float(top) / float(h) };
    rect.SetOffsets({ 0, 0 }, { 0, 0 });
    engine::Rect uv = mIVFog->UvRect();
    // Shows the same rows that the anchors cover, or the fog would be stretched: in the example
    // above y is 0.2 and height 0.7. The x offset is kept, so a drift under way doesn't jump.
    uv.y = float(top) / float(h);
    uv.height = float(bottom - top) / float(h);
    mIVFog->SetUvRect(uv);
}

void UIMainPanel::OnModelEffectPlay()
{
    mBackdropOn = true;
    PlayMenuMusic();
    if (mIVRole) {
        // The resting colour is the one the character first shows; every
        // breath starts from it, however often the menu comes back.
        if (!mColorRoleRest)
            mColorRoleRest = mIVRole->GetColor();
        mIVRole->SetColor(*mColorRoleRest);
        mBreathing = true;
        // Time 0 is the resting colour, so the first step continues smoothly from the colour just
        // set.
        mBreathSeconds = 0;
        mBreathGathered = 0;
    }
    mEnableFog = true;
}

void UIMainPanel::OnModelEffectStop()
{
    // Cleared first, so a clip that loads after the stop is stored and not played.
    mBackdropOn = false;
    auto music = MsgAudioClip::Create(ChannelAudio::BGM, nullptr);
    music->Type = static_cast<int>(ePlayType::TYPE_STOP);
    SendMsg(std::static_pointer_cast<MsgBase>(music));
    // Puts back the resting colour, as the breath may stop anywhere in its swing.
    if (mBreathing && mIVRole && mColorRoleRest)
        mIVRole->SetColor(*mColorRoleRest);
    mBreathing = false;
    mEnableFog = false;
    if (mIVFog) {
        // Resets just the sideways drift; the vertical band set by FitFogToPicture must survive
        // until the next start.
        engine::Rect uv = mIVFog->UvRect();
        uv.x = 0;
        mIVFog->SetUvRect(uv);
    }
}

bool UIMainPanel::IsRoleBreathing() const { return mBreathing; }

namespace {
// Builds a sliced picture button with a centred label. The size is fixed at 360 by 110; callers
// that need another change it on the returned button's node.
engine::Button* MakeButton(engine::Node* parent, const char* name, const char* text, engine::Vec2 position,
    const char* picture = "Common/btn_primary")
{
    auto* node = engine::Node::Create(name, parent);
    node->Rect().sizeDelta = { 360, 110 };
    node->Rect().anchoredPosition = position;
    auto* image = node->AddComponent<engine::Image>();
    image->SetSprite(UIPictures::Get(picture));
    image->SetType(engine::eImageType::Sliced);
    auto* button = node->AddComponent<engine::Button>();
    button->targetGraphic = image;
    auto* label = engine::Node::Create("Text", node);
    label->Rect().Stretch();
    auto* tv = label->AddComponent<engine::Label>();
    tv->SetText(text);
    tv->SetFontSize(40);
    tv->SetAlignment(engine::eAlignment::MiddleCenter);
    // Dark ink on the brass button, brass on the outlined ones.
    bool outlined = std::string_view(picture) == "Common/btn_secondary";
    tv->SetColor(DwpoColor::GetColor(outlined ? DwpoColor::C_CB9467 : "#1A1712"));
    tv->raycastTarget = false;
    return button;
}

// Shrinks a secondary button and ties it to the parent's top right corner, so positions are
// negative: { -140, -60 } lies 140 left of the corner and 60 below it.
engine::Button* MakeIconButton(engine::Node* parent, const char* name, const char* text, engine::Vec2 position)
{
    auto* button = MakeButton(parent, name, text, position, "Common/btn_secondary");
    button->GetNode()->Rect().sizeDelta = { 220, 88 };
    button->GetNode()->Rect().anchorMin = button->GetNode()->Rect().anchorMax = { 1, 1 };
    return button;
}
}

void UIMainPanel::RegisterDefaultPrefab()
{
    if (Prefabs::Has("Prefabs/UIMainPanel"))
        return;
    Prefabs::Register("Prefabs/UIMainPanel", [](engine::Node* parent) {
        auto* node = engine::Node::Create("UIMainPanel", parent);
        node->Rect().Stretch();

        auto* bg = engine::Node::Create("BG", node);
        bg->Rect().Stretch();
        auto* bgImage = bg->AddComponent<engine::Image>();
        bgImage->SetSprite(UIPictures::Get("Read/main_interface_bg"));
        bgImage->raycastTarget = false;

        auto* role = engine::Node::Create("IVRole", node);
        role->Rect().sizeDelta = { 720, 960 };
        role->Rect().anchoredPosition = { -480, -40 };
        auto* roleImage = role->AddComponent<engine::Image>();
        roleImage->SetColor({ 0.78f, 0.74f, 0.68f, 0.85f });
        roleImage->SetPreserveAspect(true);
        // Hidden until its picture is given.
        role->SetActive(false);
        roleImage->raycastTarget = false;

        auto* fog = engine::Node::Create("IVFog", node);
        fog->Rect().Stretch();
        auto* fogImage = fog->AddComponent<engine::RawImage>();
        // Clear until its picture is given.
        fogImage->SetColor({ 1, 1, 1, 0 });
        fogImage->raycastTarget = false;

        auto* logo = engine::Node::Create("IVLogo", node);
        logo->Rect().sizeDelta = { 640, 220 };
        logo->Rect().anchoredPosition = { 420, 300 };
        auto* logoImage = logo->AddComponent<engine::Image>();
        logoImage->SetColor(engine::Color::Clear());
        logoImage->raycastTarget = false;
        auto* name = engine::Node::Create("TVName", logo);
        name->Rect().Stretch();
        // Leaves the lowest 70 of the logo free for the story title, which is 60 high and starts
        // 10 above the bottom edge.
        name->Rect().SetOffsets({ 0, 70 }, { 0, 0 });
        auto* nameText = name->AddComponent<engine::Label>();
        nameText->SetText(kProgramName);
        nameText->SetFontSize(96);
        nameText->SetAlignment(engine::eAlignment::MiddleCenter);
        nameText->SetColor(DwpoColor::GetColor("#E8D3A8"));
        nameText->raycastTarget = false;
        auto* storyTitle = engine::Node::Create("TVStoryTitle", logo);
        storyTitle->Rect().anchorMin = { 0, 0 };
        storyTitle->Rect().anchorMax = { 1, 0 };
        storyTitle->Rect().pivot = { 0.5f, 0 };
        storyTitle->Rect().sizeDelta = { 0, 60 };
        storyTitle->Rect().anchoredPosition = { 0, 10 };
        auto* storyTitleText = storyTitle->AddComponent<engine::Label>();
        storyTitleText->SetFontSize(36);
        storyTitleText->SetAlignment(engine::eAlignment::MiddleCenter);
        storyTitleText->SetColor(DwpoColor::GetColor("#C8C0AE"));
        storyTitleText->raycastTarget = false;

        auto* bottom = engine::Node::Create("TVBottomText", node);
        bottom->Rect().anchorMin = { 0, 0 };
        bottom->Rect().anchorMax = { 1, 0 };
        bottom->Rect().pivot = { 0.5f, 0 };
        // With anchors at both sides the width is added to the parent's, so -80 leaves a margin of
        // 40 on each side.
        bottom->Rect().sizeDelta = { -80, 60 };
        bottom->Rect().anchoredPosition = { 0, 20 };
        auto* bottomText = bottom->AddComponent<engine::Label>();
        bottomText->SetFontSize(24);
        bottomText->SetAlignment(engine::eAlignment::MiddleCenter);
        bottomText->SetColor(DwpoColor::GetColor("#A89F8C"));
        bottomText->raycastTarget = false;

        auto* panelBtn = engine::Node::Create("PanelBtn", node);
        panelBtn->Rect().sizeDelta = { 400, 420 };
        panelBtn->Rect().anchoredPosition = { 420, -40 };
        panelBtn->SetActive(false);

        // The pointers are filled right after the component is added; Start has to run later than
        // these lines, or the buttons would stay unwired.
        auto* menu = node->AddComponent<UIMainPanel>();
        menu->mIVRole = roleImage;
        menu->mIVFog = fogImage;
        menu->mIVLogo = logoImage;
        menu->mTVName = nameText;
        menu->mTVStoryTitle = storyTitleText;
        menu->mTVBottomText = bottomText;
        menu->mPanelBtn = panelBtn;
        menu->mBtnStart = MakeButton(panelBtn, "BtnStart", "开始阅读", { 0, 140 });
        // Stands at the same position as the start button, which works because DOShowControl shows
        // one of the two at a time.
        menu->mBtnContinue = MakeButton(panelBtn, "BtnContinue", "继续阅读", { 0, 140 });
        menu->mBtnReplay = MakeButton(panelBtn, "BtnReplay", "从头开始", { 0, 0 });
        // Which reading buttons show is the novel's to say.
        for (auto* b : { menu->mBtnStart, menu->mBtnContinue, menu->mBtnReplay })
            b->GetNode()->SetActive(false);
        // Uses the same position as the reading group, whose buttons ChangeLoginState hides
        // whenever this one shows.
        menu->mBtnLogin = MakeButton(node, "BtnLogin", "登录", { 420, -40 });
        menu->mBtnStore = MakeButton(node, "BtnStore", "存档", { 220, -340 }, "Common/btn_secondary");
        menu->mBtnMap = MakeButton(node, "BtnMap", "人物", { 620, -340 }, "Common/btn_secondary");
        // The row steps by 240 for buttons 220 wide, which leaves gaps of 20.
        menu->mBtnSetting = MakeIconButton(node, "BtnSetting", "设置", { -140, -60 });
        menu->mBtnTrain = MakeIconButton(node, "BtnTrain", "推荐", { -380, -60 });
        menu->mBtnLight = MakeIconButton(node, "BtnLight", "新作", { -620, -60 });

        auto* envelope = engine::Node::Create("PanelEnvelope", node);
        envelope->Rect().Stretch();
        auto* envelopeMask = envelope->AddComponent<engine::Image>();
        envelopeMask->SetSprite(UIPictures::Get("Common/dim_mask"));
        envelopeMask->SetColor({ 1, 1, 1, 0.8f });
        auto* letter = engine::Node::Create("Letter", envelope);
        letter->Rect().sizeDelta = { 1000, 640 };
        auto* letterImage = letter->AddComponent<engine::Image>();
        letterImage->SetSprite(UIPictures::Get("Common/panel_frame"));
        letterImage->SetType(engine::eImageType::Sliced);
        auto* letterText = engine::Node::Create("Text", letter);
        letterText->Rect().Stretch();
        // Keeps the text 80 clear of the frame on each side, so a 1000 by 640 letter gives it 840
        // by 480.
        letterText->Rect().SetOffsets({ 80, 80 }, { -80, -80 });
        auto* letterLabel = letterText->AddComponent<engine::Label>();
        letterLabel->SetText("欢迎来到这座城市。\n一桩旧案正等着你重新翻开。");
        letterLabel->SetFontSize(36);
        letterLabel->SetAlignment(engine::eAlignment::MiddleCenter);
        letterLabel->SetColor(DwpoColor::GetColor("#E8E1D0"));
        letterLabel->raycastTarget = false;
        auto* close = engine::Node::Create("BtnCloseEnvelope", letter);
        close->Rect().anchorMin = close->Rect().anchorMax = { 1, 1 };
        close->Rect().sizeDelta = { 72, 72 };
        close->Rect().anchoredPosition = { -20, -20 };
        auto* closeImage = close->AddComponent<engine::Image>();
        closeImage->SetSprite(UIPictures::Get("Common/btn_close"));
        auto* closeButton = close->AddComponent<engine::Button>();
        closeButton->targetGraphic = closeImage;
        // The letter stays away until ShowEnvelope is called.
        envelope->SetActive(false);
        menu->mPanelEnvelope = envelope;
        menu->mBtnCloseEnvelope = closeButton;

        auto* top = engine::Node::Create("TopMenu", node);
        // A strip 120 high across the top edge. Its right corner matches the panel's, so the
        // buttons below carry on the icon row in the same steps of 240, from -860 to -1580. Moving
        // one row means moving the other.
        top->Rect().anchorMin = { 0, 1 };
        top->Rect().anchorMax = { 1, 1 };
        top->Rect().pivot = { 0.5f, 1 };
        top->Rect().sizeDelta = { 0, 120 };
        auto* topMenu = top->AddComponent<UIMainTopMenu>();
        topMenu->mBtnDlc = MakeIconButton(top, "BtnDlc", "番外", { -860, -60 });
        topMenu->mBtnAge = MakeIconButton(top, "BtnAge", "适龄提示", { -1100, -60 });
        topMenu->mIVMore = MakeIconButton(top, "IVMore", "更多", { -1340, -60 });
        topMenu->mIVNotice = MakeIconButton(top, "IVNotice", "公告", { -1580, -60 });
        // These four start hidden, and this panel doesn't switch them on itself; ShowMenu calls
        // the top menu's UpdateUI each time it brings the menu up.
        topMenu->mBtnDlc->GetNode()->SetActive(false);
        topMenu->mBtnAge->GetNode()->SetActive(false);
        topMenu->mIVMore->GetNode()->SetActive(false);
        topMenu->mIVNotice->GetNode()->SetActive(false);
        menu->mTopMenu = topMenu;

        // Edge buttons give way to a notch.
        menu->NotchRightTranform = { menu->mBtnSetting->GetNode(), menu->mBtnTrain->GetNode(), menu->mBtnLight->GetNode() };
        menu->NotchTranform = { role };
        // Hidden last, once the tree is complete; ShowMenu displays it.
        menu->HideNow();
        return node;
    });
}
