/*
 * Runs the settings panel, its reading page and the account actions. A UISettingState message
 * reaches DoShow, which picks the visible parts from the place the panel was opened from and loads
 * the stored values into the controls. Changes go straight to the preferences, and volumes are
 * also passed on to the audio side. Actions that leave the panel hide it at once or after a delay;
 * the delayed ones compare mShowSerial so that they cannot close a later opening.
 */
#include "frontend/setting/UISetting.h"

#include <cmath>
#include <cstdio>

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/media/AudioMixer.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Label.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Toggle.h"
#include "framework/DwpoString.h"
#include "frontend/AudioRecords.h"
#include "net/NetEnvironment.h"
#include "net/commands/NetCommands.h"
#include "platform/BridgeDwpo.h"
#include "platform/DwpoUmengAna.h"
#include "startup/DwpoUtils.h"
#include "startup/GlobalGameConfig.h"
#include "story/Constant.h"
#include "story/GamePrefs.h"
#include "story/ReadingPrefs.h"

namespace {

void Show(engine::Button* button, bool show)
{
    if (button)
        button->GetNode()->SetActive(show);
}

// A stored volume that is not a number or lies outside 0..1 is taken to the nearest end.
float StoredVolume(const char* key)
{
    float value = GamePrefs::GetVolume(key);
    // NaN needs its own branch because std::clamp would return it unchanged. Music falls back to
    // its default and the other volumes to full. Making one side a std::string compares the key's
    // characters and not the pointers.
    if (std::isnan(value))
        return key == std::string(Constant::SP_VOLUMN_MUSIC) ? GamePrefs::DefaultMusicVolume() : 1.0f;
    return std::clamp(value, 0.0f, 1.0f);
}

bool IsAndroid()
{
#if defined(__ANDROID__)
    return true;
#else
    return false;
#endif
}

} // namespace

// The controls get their stored values before Start attaches the listeners.
void UISetting::Awake()
{
    UIBase::Awake();
    LoadVolumes();
    LoadReadingSettings();
}

void UISetting::Start()
{
    MsgIds = { ChannelUI::UISettingState };
    RegistMsg(MsgIds);
    if (mWired)
        return;
    mWired = true;
    // Buttons a template leaves out are skipped, so every pointer here may be null.
    auto wire = [](engine::Button* button, std::function<void()> action) {
        if (button)
            button->onClick.AddListener(std::move(action));
    };
    wire(mBtnClose, [this] { Hide(); });
    wire(mBtnRoleVoice, [this] { OnCopyUserIdClick(); });
    wire(mBtnMaker, [this] { OnMakerClick(); });
    wire(mBtnReadStore, [this] { OnReadStoreClick(); });
    wire(mBtnSaveStore, [this] { OnSaveStoreClick(); });
    wire(mBtnLogout, [this] { OnLogoutClick(); });
    wire(mBtnDelete, [this] { OnDeleteClick(); });
    wire(mBtnHome, [this] { OnHomeClick(); });
    wire(mBtnQQGroup, [this] { OnQQGroupClick(); });
    // One handler serves three sliders; each listener carries its own type, which later selects
    // the preference key.
    auto slide = [this](engine::Slider* slider, eAudioSetType type) {
        if (slider)
            slider->onValueChanged.AddListener([this, type](float v) { OnVolumeChanged(static_cast<int>(type), v); });
    };
    slide(mSLMusic, eAudioSetType::TYPE_MUSIC);
    slide(mSLSound, eAudioSetType::TYPE_SOUND);
    slide(mSLVoice, eAudioSetType::TYPE_VOICE);
    wire(mBtnReading, [this] { ShowReadingPage(true); });
    wire(mBtnReadingClose, [this] { ShowReadingPage(false); });
    wire(mBtnChoiceTime, [this] { OnChoiceTimeClick(); });
    if (mSLTextSpeed)
        mSLTextSpeed->onValueChanged.AddListener([this](float v) { OnTextSpeedChanged(v); });
    if (mSLAutoDelay)
        mSLAutoDelay->onValueChanged.AddListener([this](float v) { OnAutoDelayChanged(v); });
    if (mSLMaster)
        mSLMaster->onValueChanged.AddListener([this](float v) { OnMasterVolumeChanged(v); });
    if (mTGSkipUnread)
        mTGSkipUnread->onValueChanged.AddListener([this](bool on) { OnSkipUnreadChanged(on); });
    if (mTGInstantText)
        mTGInstantText->onValueChanged.AddListener([this](bool on) { OnInstantTextChanged(on); });
}

// Reads everything back from the preferences, so controls and captions show what was really
// stored. The setters must be the ones that do not notify: the speed and delay handlers call this
// from inside a slider's own change event and would otherwise trigger themselves again.
void UISetting::LoadReadingSettings()
{
    if (mSLTextSpeed)
        mSLTextSpeed->SetValueWithoutNotify(static_cast<float>(ReadingPrefs::TextSpeed()));
    if (mSLAutoDelay)
        mSLAutoDelay->SetValueWithoutNotify(ReadingPrefs::AutoDelay());
    if (mSLMaster)
        mSLMaster->SetValueWithoutNotify(ReadingPrefs::MasterVolume());
    if (mTGSkipUnread)
        mTGSkipUnread->SetIsOnWithoutNotify(ReadingPrefs::SkipUnread());
    if (mTGInstantText)
        mTGInstantText->SetIsOnWithoutNotify(ReadingPrefs::InstantText());
    if (mTVTextSpeed)
        mTVTextSpeed->SetText(std::to_string(ReadingPrefs::TextSpeed()) + " 字/秒");
    if (mTVAutoDelay) {
        char text[32];
        // snprintf cuts the text to the buffer. A delay such as "2.5" needs 14 bytes in UTF-8 plus
        // the terminator, well within 32.
        std::snprintf(text, sizeof text, "%.1f 秒/十字", static_cast<double>(ReadingPrefs::AutoDelay()));
        mTVAutoDelay->SetText(text);
    }
    if (mTVChoiceTime)
        mTVChoiceTime->SetText(ChoiceTimeText(static_cast<int>(ReadingPrefs::ChoiceTime())));
    if (mTVKeys)
        mTVKeys->SetText(KeyList());
}

const char* UISetting::KeyList()
{
    return "空格 / 回车：读下一句（正在显示时先显示完整）\n"
           "A：自动阅读　　F / Tab：快进开关　　按住 Ctrl：快进\n"
           "Esc / 右键：打开系统菜单，或关闭最上层的面板\n"
           "滚轮向上 / Page Up：打开阅读记录；在记录末尾滚轮向下：关闭\n"
           "按住 H：隐藏文字框　　F11 / Alt+回车：全屏开关";
}

const char* UISetting::ChoiceTimeText(int choiceTime)
{
    switch (static_cast<ReadingPrefs::eChoiceTime>(choiceTime)) {
    case ReadingPrefs::eChoiceTime::MORE: return "限时选项：延长时间";
    case ReadingPrefs::eChoiceTime::NONE: return "限时选项：不限时";
    case ReadingPrefs::eChoiceTime::STORY: break;
    }
    // The story setting and any unknown stored value share this text.
    return "限时选项：剧情时间";
}

void UISetting::ShowReadingPage(bool show)
{
    if (!mPanelReading)
        return;
    // Values may have changed since the page was last open, so they are read again on showing but
    // not on hiding.
    if (show)
        LoadReadingSettings();
    mPanelReading->SetActive(show);
    engine::Node::MarkSceneDirty();
}

void UISetting::OnTextSpeedChanged(float charsPerSecond)
{
    // The slider gives fractions but whole characters per second are stored: 24.6 becomes 25, and
    // the reload then moves the slider to 25.
    ReadingPrefs::SetTextSpeed(static_cast<int>(std::lround(charsPerSecond)));
    LoadReadingSettings();
}

void UISetting::OnAutoDelayChanged(float seconds)
{
    // Tenths of a second are enough to tell apart.
    ReadingPrefs::SetAutoDelay(std::round(seconds * 10.0f) / 10.0f);
    // The reload puts the slider on the rounded value: 1.26 becomes 12.6, then 13, and is stored
    // as 1.3.
    LoadReadingSettings();
}

void UISetting::OnMasterVolumeChanged(float value)
{
    ReadingPrefs::SetMasterVolume(value);
    // The mixer gets the value read back from the preferences and not the raw slider value, so
    // both agree even if storing adjusts it.
    engine::AudioMixer::Instance().SetMasterVolume(ReadingPrefs::MasterVolume());
}

void UISetting::OnSkipUnreadChanged(bool on) { ReadingPrefs::SetSkipUnread(on); }

void UISetting::OnInstantTextChanged(bool on) { ReadingPrefs::SetInstantText(on); }

void UISetting::OnChoiceTimeClick()
{
    // Steps through the three modes and wraps from 2 to 0. This relies on the enum values being 0,
    // 1 and 2; a fourth mode needs a new modulus.
    const int next = (static_cast<int>(ReadingPrefs::ChoiceTime()) + 1) % 3;
    ReadingPrefs::SetChoiceTime(static_cast<ReadingPrefs::eChoiceTime>(next));
    LoadReadingSettings();
}

// Filling the sliders must not notify, or merely opening the panel would save each volume again
// and send a change message for it.
void UISetting::LoadVolumes()
{
    if (mSLMusic)
        mSLMusic->SetValueWithoutNotify(StoredVolume(Constant::SP_VOLUMN_MUSIC));
    if (mSLSound)
        mSLSound->SetValueWithoutNotify(StoredVolume(Constant::SP_VOLUMN_SOUND));
    if (mSLVoice)
        mSLVoice->SetValueWithoutNotify(StoredVolume(Constant::SP_VOLUMN_VOICE));
}

void UISetting::AnalysisMsg(MsgBase& msg)
{
    switch (msg.MsgId) {
    case ChannelUI::UISettingState: {
        auto& setting = msg.As<MsgSetting>();
        if (setting.Show)
            DoShow(setting);
        else
            Hide();
        break;
    }
    default: LogUnhandled(msg); break;
    }
}

void UISetting::DoShow(const MsgSetting& msg)
{
    // Marks a new opening. Delayed hides remember the number they started with and do nothing once
    // it has moved on.
    ++mShowSerial;
    mIntoType = msg.IntoType;
    const bool loggedIn = GlobalGameConfig::Instance().IsLogin();
    const bool volumeOnly = msg.IntoType == INTO_VOLUME;
    const bool reading = msg.IntoType == INTO_READ;
    // The volume-only form drops the save and load row and uses the smaller panel height. Both
    // values are set on every opening, since the same panel serves all entry points.
    if (mStoreGroup)
        mStoreGroup->SetActive(!volumeOnly);
    if (mParent)
        mParent->Rect().sizeDelta.y = volumeOnly ? HEIGHT_HIDE_BTN : HEIGHT_ALL;
    // Without the save and load row the other buttons move up into its place.
    if (mButtonRow && mStoreGroup)
        mButtonRow->Rect().anchoredPosition.y = volumeOnly ? mStoreGroup->Rect().anchoredPosition.y : mStoreGroup->Rect().anchoredPosition.y - 90;
    Show(mBtnReadStore, reading);
    Show(mBtnSaveStore, reading);
    Show(mBtnHome, reading);
    // Logging out is offered neither during reading nor in the volume-only form.
    Show(mBtnLogout, !reading && !volumeOnly && loggedIn);
    // Account deletion needs a logged-in reader coming from the menu. Android builds show it for a
    // single sub-channel only, other platforms without that limit.
    Show(mBtnDelete,
        msg.IntoType == INTO_MENU && loggedIn && (!IsAndroid() || Bridge::GetSubChannel() == "bilibili"));
    // Hidden too where the platform has no group page to open (a desktop without the setting).
    Show(mBtnQQGroup, !GlobalGameConfig::Instance().ISAndroidCheck() && Bridge::CanOpenQQGroup());
    // Kept until OnSaveStoreClick passes them to the save panel.
    mStoreInfo = msg.StoreInfo;
    mConInfo = msg.ConInfo;
    LoadVolumes();
    // Each opening starts on the main page.
    ShowReadingPage(false);
    if (mTVVersion)
        mTVVersion->SetText(VersionText());
    // The panel is displayed last, after its layout, buttons and values are in place.
    Display();
    engine::Node::MarkSceneDirty();
}

// The parts are the version name, the version code and the local resource and data versions: 1.2,
// 34, 5 and 6 give "V1.2-34-5-6".
std::string UISetting::VersionText()
{
    return "V" + NetEnvironment::Instance().GetVersionName() + "-" + Bridge::GetVersionCode() + "-"
        + DwpoUtils::GetLocalResVersion() + "-" + DwpoUtils::GetLocalDataVersion();
}

void UISetting::OnVolumeChanged(int type, float value)
{
    // Sound is the starting choice, so any type other than music or voice is stored under the
    // sound key.
    const char* key = Constant::SP_VOLUMN_SOUND;
    if (type == static_cast<int>(eAudioSetType::TYPE_MUSIC))
        key = Constant::SP_VOLUMN_MUSIC;
    else if (type == static_cast<int>(eAudioSetType::TYPE_VOICE))
        key = Constant::SP_VOLUMN_VOICE;
    // The same limited value goes into the preferences and into the message, so what is heard
    // matches what is loaded next time.
    value = std::clamp(value, 0.0f, 1.0f);
    GamePrefs::SetVolume(key, value);
    auto msg = MsgAudioVolumn::Create(ChannelAudio::ChangeVolumn, value);
    msg->Type = type;
    SendMsg(std::static_pointer_cast<MsgBase>(msg));
}

void UISetting::OnCopyUserIdClick()
{
    const std::string uid = GlobalGameConfig::Instance().GetUserId();
    engine::EventSystem::Instance().TextInputHost().SetClipboardText(uid);
    ShowToast("已复制用户id：" + uid, eToastIconType::TYPE_RIGHT, 2);
}

void UISetting::OnMakerClick() { SendMsg(MsgMaker()); }

void UISetting::OnReadStoreClick()
{
    MsgUIStore store;
    // Type 1 opens the store panel for loading and type 0 for saving; only saving needs the
    // reading position kept by DoShow.
    store.Type = 1;
    SendMsg(store);
    // If the settings are opened again before STORE_HIDE_DELAY has passed, the numbers differ and
    // this late hide leaves the new opening alone.
    const int serial = mShowSerial;
    Invoke([this, serial] {
        if (serial == mShowSerial)
            Hide();
    },
        STORE_HIDE_DELAY);
}

void UISetting::OnSaveStoreClick()
{
    MsgUIStore store;
    store.Type = 0;
    store.Storeinfo = mStoreInfo;
    store.ConInfo = mConInfo;
    SendMsg(store);
    // The same guard as for loading: only the opening that started the save may be hidden by it.
    const int serial = mShowSerial;
    Invoke([this, serial] {
        if (serial == mShowSerial)
            Hide();
    },
        STORE_HIDE_DELAY);
}

void UISetting::OnLogoutClick()
{
    // The account is let go before the menu is told to show, so the menu is not refreshed for a
    // reader who is about to be logged out.
    BridgeDwpo::Logout();
    SendMsg(static_cast<uint16_t>(ChannelLogic::MenuShow));
    Hide();
}

void UISetting::OnDeleteClick() { ConfirmDelete(1); }

// Asks question 1 and then question 2, with the number put into the text. Only a yes to the second
// reaches DeleteAccount; no cancel handler is set, so declining either one sends no request.
void UISetting::ConfirmDelete(int which)
{
    auto alive = AliveToken();
    MsgUIDialog dialog;
    dialog.ShowText = DwpoString::Format(DwpoString::DELETE_ACCOUNT_TIP, which);
    dialog.FunSure = [this, alive, which] {
        // The dialog can outlast this panel, so the token is tested before the answer is acted on.
        if (alive.expired())
            return;
        if (which == 1) {
            // The second question comes a moment later, so one double tap cannot answer both.
            Invoke([this] { ConfirmDelete(2); }, SECOND_CONFIRM_DELAY);
            return;
        }
        DeleteAccount();
    };
    SendMsg(dialog);
}

void UISetting::DeleteAccount()
{
    // The server deletes the reader's data first; only then is the account
    // let go on this device and on the platform. A refusal changes nothing here.
    auto alive = AliveToken();
    NetCommands::DeleteAccount()
        .OnFail([this, alive](const std::string& error) {
            // An empty error text would give a blank toast, so the general network message takes
            // its place.
            if (!alive.expired())
                ShowToast(error.empty() ? std::string(DwpoString::FAILE_NET_ERROR) : error, eToastIconType::TYPE_WRONG, 2);
        })
        .OnSuccess([this, alive](ResponseInfo<EmptyCls>&) {
            if (alive.expired())
                return;
            engine::Log::Info("账号数据已删除");
            BridgeDwpo::DeleteAccount();
            Hide();
        })
        .Send(this);
}

void UISetting::OnHomeClick()
{
    auto alive = AliveToken();
    MsgUIDialog dialog;
    dialog.ShowText = DwpoString::GOHOME_TIP;
    dialog.FunSure = [this, alive] {
        if (!alive.expired())
            BackToMenu(this, &mShowSerial);
    };
    SendMsg(dialog);
}

// Works on the panel it is given, so other panels can use it with their own show counter. That
// counter is read again after the delay, so showSerial must point to something that lives as long
// as the panel, such as a member; a local variable would be gone by then.
void UISetting::BackToMenu(UIBase* panel, const int* showSerial)
{
    // The reading screen is closed before the menu is asked to show.
    panel->SendMsg(MsgBaseUI(ChannelUI::UIShowRead, false));
    panel->SendMsg(static_cast<uint16_t>(ChannelLogic::MenuShow));
    DwpoUmengAna::TrackEvent(DwpoUmengAna::EVENT_GOBACK_HOME);
    // The number is copied now and compared with the live counter later; a copy of the pointer
    // alone would always match itself.
    const int serial = *showSerial;
    panel->Invoke([panel, showSerial, serial] {
        if (*showSerial == serial)
            panel->Hide();
    },
        HOME_HIDE_DELAY);
}

void UISetting::OnQQGroupClick()
{
    const auto& config = GlobalGameConfig::Instance().mConfigData.config;
    // The config can be missing, and the call below takes the addresses of its fields, so the
    // check must come first.
    if (!config) {
        engine::Log::Error("没有服务器配置，无法打开群聊");
        return;
    }
    Bridge::OpenQQGroup(&config->qqgroupkey, &config->qqgroup);
}
