#include "app/ClientScene.h"

#include <functional>

#include "app/AutoplayExplorer.h"
#include "app/AutoplayPolicy.h"
#include "app/HeadlessReadView.h"
#include "app/HeadlessReader.h"
#include "app/WindowTour.h"
#include "app/WindowAutoReader.h"

#include "companions/dialy/LogicDialy.h"
#include "companions/dialy/UIDialy.h"
#include "companions/finish/LogicFinish.h"
#include "companions/finish/UIFinish.h"
#include "companions/readlog/DBReadLogManager.h"
#include "frontend/setting/UIGuide.h"
#include "platform/share/UIShare.h"
#include "frontend/setting/UIMaker.h"
#include "frontend/setting/UISetting.h"
#include "frontend/setting/UISystemM.h"
#include "companions/attr/LogicAttr.h"
#include "companions/attr/LogicReasonNote.h"
#include "companions/attr/UIAttr.h"
#include "companions/attr/UIAttrChange.h"
#include "companions/attr/UIReasonNote.h"
#include "companions/debris/LogicDebris.h"
#include "companions/map/LogicMap.h"
#include "companions/map/UIMap.h"
#include "companions/debris/UICollectDebris.h"
#include "companions/debris/UIDebris.h"
#include "companions/name/UIInputName.h"
#include "companions/store/AsyncProgressHelper.h"
#include "companions/store/LogicStoreNew.h"
#include "companions/store/UIStoreNew.h"

#include "engine/core/Node.h"
#include "engine/media/AudioMixer.h"
#include "engine/ui/Canvas.h"
#include "framework/LogicBaseThread.h"
#include "framework/MsgCenter.h"
#include "framework/Prefabs.h"
#include "framework/StoryMsgRecords.h"
#include "framework/UIDialogSure.h"
#include "framework/UILoading.h"
#include "framework/UINotchBase.h"
#include "framework/UIToast.h"
#include "frontend/AudioBGMPlayer.h"
#include "frontend/AudioEffectPlayer.h"
#include "frontend/AudioVoicePlayer.h"
#include "frontend/ClickSoundGiver.h"
#include "frontend/menu/StockContentLoader.h"
#include "frontend/menu/LogicMainMenu.h"
#include "frontend/menu/UILogin.h"
#include "frontend/menu/UIMainPanel.h"
#include "net/HttpReq.h"
#include "platform/BridgeDwpo.h"
#include "platform/AnalyticsFileSink.h"
#include "platform/DwpoUmengAna.h"
#include "platform/GroMoreAdUtils.h"
#include "platform/UIRewardTrailer.h"
#include "reading/AskTipHelper.h"
#include "reading/LogicRead.h"
#include "reading/PropPhotoHelper.h"
#include "reading/UIAsk.h"
#include "reading/OptionCountDown.h"
#include "reading/UIOption.h"
#include "reading/UIEffect.h"
#include "reading/ReaderInput.h"
#include "story/ReadingPrefs.h"
#include "reading/UIEffectAddon.h"
#include "reading/UIRead.h"
#include "reading/UIShowWhiteBlack.h"
#include "reading/UISpecial.h"
#include "reading/UISpinePanel.h"
#include "reading/VideoPlayerHelper.h"
#include "resources/ResLocalFilesHelperNew.h"
#include "startup/GlobalGameConfig.h"
#include "startup/entry/EntryPrefabs.h"
#include "startup/entry/ErrorUtils.h"
#include "startup/entry/InitPCPlatform.h"
#include "startup/entry/LogicEntry.h"
#include "startup/entry/UIEntry.h"
#include "startup/update/DownloadHelper.h"
#include "startup/update/LogicDownload.h"
#include "startup/update/ResUnZipHelperNew.h"
#include "startup/update/UIDownload.h"

using engine::Node;

namespace {

Node* gCanvas = nullptr;

// The diary and its log. A run without a reader takes the way on at a
// section's end by itself.
UIDialy* BuildDialy(Node* root, bool noReader)
{
    auto* logic = Node::Create("LogicDialy", root)->AddComponent<LogicDialy>();
    Node* node = Prefabs::Instantiate(UIDialy::PREFAB, gCanvas);
    auto* panel = node ? node->GetComponent<UIDialy>() : nullptr;
    if (!panel)
        return nullptr;
    panel->HideNow();
    panel->mLogic = logic;
    panel->mAutoContinue = noReader;
    logic->mUI = panel;
    return panel;
}

// The full-screen panels around the reading screen, over it and its
// choices: transitions, flashes and the eye opening, close-ups, the prop
// photo, and the video on top (it also plays the first-start video).
void BuildSceneEffects()
{
    UIEffect::Create(gCanvas);
    UIEffectAddon::Create(gCanvas);
    UISpecial::Create(gCanvas);
    PropPhotoHelper::Create(gCanvas);
    VideoPlayerHelper::Create(gCanvas);
}

Node* Instantiate(const char* name, Node* parent)
{
    Node* node = Prefabs::Instantiate(name, parent);
    if (!node)
        engine::Log::Error(std::string("panel template missing: ") + name);
    return node;
}

// The clue screens: the collect panel and the clue panel with its logic. A
// run without a reader collects every fragment and reasons by itself. The
// answer says whether one of them is open over the reading screen.
std::function<bool()> BuildDebris(Node* root, bool noReader, bool autoplay)
{
    UICollectDebris* collect = nullptr;
    if (Node* collectNode = Instantiate(UICollectDebris::PREFAB, gCanvas))
        if ((collect = collectNode->GetComponent<UICollectDebris>()))
            collect->mAutoCollect = noReader;
    auto* logic = Node::Create("LogicDebris", root)->AddComponent<LogicDebris>();
    logic->mAutoReason = noReader;
    if (autoplay) {
        // A run that reads by itself makes a wrong deduction first where its
        // policy says so (a fork like a choice), and writes down each one.
        logic->mAutoWrongFirst = [](int conid) { return AutoplayPolicy::Instance().Pick("reason", conid, 2) == 1; };
        logic->mAutoVerdict = [](int conid, bool right) { AutoplayPolicy::Instance().Deduction(conid, right); };
    }
    UIDebris* panel = nullptr;
    if (Node* debrisNode = Instantiate(UIDebris::PREFAB, gCanvas))
        if ((panel = debrisNode->GetComponent<UIDebris>())) {
            logic->mUI = panel;
            panel->mLogic = logic;
        }
    return [collect, panel] { return (collect && collect->ISDisplay()) || (panel && panel->ISDisplay()); };
}

// The attribute page, the reasoning notes (over the clue panel, which opens
// them) and the attribute-change popup, each with its logic.
void BuildAttr(Node* root)
{
    auto* logicAttr = Node::Create("LogicAttr", root)->AddComponent<LogicAttr>();
    if (Node* attrNode = Instantiate(UIAttr::PREFAB, gCanvas))
        logicAttr->mUI = attrNode->GetComponent<UIAttr>();
    auto* logicNote = Node::Create("LogicReasonNote", root)->AddComponent<LogicReasonNote>();
    if (Node* noteNode = Instantiate(UIReasonNote::PREFAB, gCanvas))
        if (auto* notes = noteNode->GetComponent<UIReasonNote>()) {
            logicNote->mUI = notes;
            notes->mLogic = logicNote;
        }
    Instantiate(UIAttrChange::PREFAB, gCanvas);
}

// The character map and its logic.
void BuildMap(Node* root)
{
    auto* logic = Node::Create("LogicMap", root)->AddComponent<LogicMap>();
    if (Node* mapNode = Instantiate(UIMap::PREFAB, gCanvas))
        if (auto* panel = mapNode->GetComponent<UIMap>()) {
            logic->mUI = panel;
            panel->mLogic = logic;
        }
}

} // namespace

Node* ClientScene::Canvas() { return gCanvas; }

void ClientScene::Build(const ClientOptions& options)
{
    UIToast::RegisterDefaultPrefab();
    UIDialogSure::RegisterDefaultPrefab();
    UILoading::RegisterDefaultPrefab();
    EntryPrefabs::Register();
    UIMainPanel::RegisterDefaultPrefab();
    UILogin::RegisterDefaultPrefab();
    UIRead::RegisterDefaultPrefab();
    UIInputName::RegisterDefaultPrefab();
    UIStoreNew::RegisterDefaultPrefab();
    UIOption::RegisterDefaultPrefab();
    UIAsk::RegisterDefaultPrefab();
    UIFinish::RegisterDefaultPrefab();
    UISetting::RegisterDefaultPrefab();
    UISystemM::RegisterDefaultPrefab();
    UIGuide::RegisterDefaultPrefab();
    UIMaker::RegisterDefaultPrefab();
    UIShare::RegisterDefaultPrefab();
    AskTipHelper::RegisterDefaultPrefab();
    UICollectDebris::RegisterDefaultPrefab();
    UIDebris::RegisterDefaultPrefab();
    UIDialy::RegisterDefaultPrefab();
    UIAttr::RegisterDefaultPrefab();
    UIReasonNote::RegisterDefaultPrefab();
    UIAttrChange::RegisterDefaultPrefab();
    UIMap::RegisterDefaultPrefab();
    UINotchBase::HasNotch = [] { return Bridge::HasNotch(); };
    LogicEntry::SkipIntro = options.skipIntro;
    if (options.skipIntro)
        MsgCenter::EntryDelaySeconds = 0;
    LogicRead::SkipTitleCards = options.skipIntro;
    // A reader who logged in once is not asked again at the next start.
    GlobalGameConfig::KeepLogin = true;

    // The root and its managers come first: every component registers with them.
    Node* root = Node::Create("MsgCenter");
    root->AddComponent<MsgCenter>();
    root->AddComponent<LogicBaseThread>();

    Node* services = Node::Create("Services", root);
    Node::Create("HttpReq", services)->AddComponent<HttpReq>();
    Node::Create("Bridge", services)->AddComponent<BridgeDwpo>();
    Node::Create("GroMoreAdUtils", services)->AddComponent<GroMoreAdUtils>();
    // Analytics go to the desktop's own file (and, when the reader agrees, to
    // the story server); the start-up starts it.
    auto* analytics = Node::Create("Analytics", services)->AddComponent<AnalyticsFileSink>();
    analytics->Install();
    // Only a reader at the window is asked whether to send them.
    analytics->mAskUpload = !options.headless && !options.autoplay;
    GlobalGameConfig::Instance().OnLogout = [] { DwpoUmengAna::ClearUser(); };
    LogicMainMenu::AnalyticsSetUser = [](const std::string& uid, const std::string& name) { DwpoUmengAna::SetUser(uid, name); };
    LogicMainMenu::AnalyticsTrack = [](const std::string& eventName) { DwpoUmengAna::TrackEvent(eventName); };
    Node::Create("ResLocalFilesHelperNew", services)->AddComponent<ResLocalFilesHelperNew>();
    // The local read log: its database is created on every installation.
    auto* readLog = Node::Create("DBReadLogManager", services)->AddComponent<DBReadLogManager>();
    Node::Create("DownloadHelper", services)->AddComponent<DownloadHelper>();
    Node::Create("ResUnZipHelperNew", services)->AddComponent<ResUnZipHelperNew>();
    Node* audio = Node::Create("Audio", services);
    audio->AddComponent<AudioBGMPlayer>();
    auto* effects = audio->AddComponent<AudioEffectPlayer>();
    audio->AddComponent<AudioVoicePlayer>();
    engine::AudioMixer::Instance().SetMasterVolume(ReadingPrefs::MasterVolume());

    gCanvas = Node::Create("Canvas");
    gCanvas->Rect().Stretch();
    gCanvas->AddComponent<engine::Canvas>();

    // Panels in drawing order: screens first, the common overlays on top.
    Node* menu = Instantiate("Prefabs/UIMainPanel", gCanvas);
    Instantiate("Prefabs/UILogin", gCanvas);
    Node* download = Instantiate("Prefabs/UIDownload", gCanvas);
    Node* entryPanel = Instantiate("Prefabs/UIEntry", gCanvas);
    auto* logicRead = Node::Create("LogicRead", root)->AddComponent<LogicRead>();
    logicRead->mTrackEvent = [](const std::string& event, const std::map<std::string, std::string>& values) {
        DwpoUmengAna::TrackEvent(event, values);
    };
    // The reader's place goes to the server through the synchroniser the controller owns.
    auto* asyncHelper = logicRead->GetNode()->AddComponent<AsyncProgressHelper>();
    logicRead->SetProgressSync(asyncHelper, asyncHelper->AliveToken());
    // With a window the reader reads on the reading screen (an auto-read
    // run there reads by itself on it); a headless run reads through the view
    // that prints each line. Only one view may serve the controller.
    WindowAutoReader* autoReader = nullptr;
    UIRead* windowView = nullptr;
    if (options.headless) {
        auto* readView = Node::Create("UIRead", gCanvas)->AddComponent<HeadlessReadView>();
        readView->mLogic = logicRead;
        readView->mAutoplay = options.autoplay;
    } else if (Node* readNode = Instantiate(UIRead::PREFAB, gCanvas)) {
        if (auto* readView = readNode->GetComponent<UIRead>()) {
            windowView = readView;
            readView->mLogic = logicRead;
            // A reader's fast reading stops at the first line never read;
            // a run without a reader reads on through everything.
            if (!options.autoplay) {
                readView->IsNodeRead = [readLog](const JConInfo& con) { return readLog->HasRead(con.conid); };
                readView->MarkNodeRead = [readLog](const JConInfo& con) { readLog->DOSaveLog(con); };
            }
            // The characters stand over the background, under the text panel.
            UISpinePanel::CreateOnReadScreen(readView);
            // Lines on a plain white or black screen are typed there.
            UIShowWhiteBlack::CreateOnReadScreen(readView);
        }
        Node* optionNode = Instantiate(UIOption::PREFAB, gCanvas);
        if (!options.tourDir.empty()) {
            auto* tour = Node::Create("WindowTour", root)->AddComponent<WindowTour>();
            tour->mDir = options.tourDir;
            tour->mRead = readNode->GetComponent<UIRead>();
            tour->mOption = optionNode ? optionNode->GetComponent<UIOption>() : nullptr;
        }
        if (options.autoplay) {
            autoReader = Node::Create("WindowAutoReader", root)->AddComponent<WindowAutoReader>();
            autoReader->mRead = readNode->GetComponent<UIRead>();
            autoReader->mOption = optionNode ? optionNode->GetComponent<UIOption>() : nullptr;
        }
    }
    const bool noReader = options.headless || options.autoplay;
    auto clueScreenOpen = BuildDebris(root, noReader, options.autoplay);
    if (autoReader)
        autoReader->mCovered = clueScreenOpen;
    BuildAttr(root);
    BuildMap(root);
    // Questioning rounds, their banners over them (and over the clue panel).
    // A run without a reader answers them and retries a lost one by itself.
    const auto mode = AutoplayPolicy::ModeNamed(options.autoplayMode).value_or(AutoplayPolicy::eMode::First);
    AutoplayPolicy::Instance().Configure(options.autoplay ? mode : AutoplayPolicy::eMode::First, options.seed, options.explorePath);
    const bool exploring = options.autoplay && mode == AutoplayPolicy::eMode::Explore;
    UIAsk* askPanel = nullptr;
    if (Node* askNode = Instantiate(UIAsk::PREFAB, gCanvas))
        if ((askPanel = askNode->GetComponent<UIAsk>()))
            // An explored run answers as its path says, not always the first answer.
            askPanel->mAutoAnswer = noReader && !exploring;
    if (exploring) {
        auto* explorer = Node::Create("AutoplayExplorer", root)->AddComponent<AutoplayExplorer>();
        explorer->mAsk = askPanel;
        explorer->mTracePath = options.exploreTrace;
        explorer->mStallSeconds = options.stallMinutes * 60;
        explorer->mLine = options.exploreLine;
    }
    if (Node* tipNode = Instantiate(AskTipHelper::PREFAB, gCanvas))
        if (auto* tip = tipNode->GetComponent<AskTipHelper>())
            tip->mAutoRetry = noReader;
    BuildSceneEffects();
    // The save slots over the menus that open them, the naming panel over the slots.
    if (Node* storeNode = Instantiate(UIStoreNew::PREFAB, gCanvas))
        if (auto* store = storeNode->GetComponent<UIStoreNew>()) {
            auto* logicStore = Node::Create("LogicStoreNew", root)->AddComponent<LogicStoreNew>();
            logicStore->mUI = store;
            store->mLogic = logicStore;
        }
    if (Node* nameNode = Instantiate(UIInputName::PREFAB, gCanvas))
        if (auto* name = nameNode->GetComponent<UIInputName>())
            name->mAutoAnswer = noReader;
    UIDialy* dialy = BuildDialy(root, noReader);
    // The ending screen; without a reader it presses "继续" or "原地复活"
    // itself (an explored run revives by its own choice).
    if (Node* finishNode = Instantiate(UIFinish::PREFAB, gCanvas))
        if (auto* finish = finishNode->GetComponent<UIFinish>()) {
            finish->mAutoAct = noReader;
            finish->mAutoRevive = !exploring;
        }
    Node::Create("LogicFinish", root)->AddComponent<LogicFinish>();
    // The system menu, the credits, the guides and the settings over them.
    Instantiate(UISystemM::PREFAB, gCanvas);
    Instantiate(UIMaker::PREFAB, gCanvas);
    Instantiate(UIGuide::PREFAB, gCanvas);
    Instantiate(UISetting::PREFAB, gCanvas);
    Instantiate(UIShare::PREFAB, gCanvas);
    // The desktop's rewarded clip plays over every screen, under the dialogs and toasts.
    UIRewardTrailer::Create(gCanvas);
    Instantiate("Prefabs/ErrorUtils", gCanvas);
    Instantiate("Prefabs/UIDialogSure", gCanvas);
    Instantiate("Prefabs/UIToast", gCanvas);

    // The reader's keys and mouse over every panel of the window.
    if (windowView && !noReader) {
        auto* input = Node::Create("ReaderInput", root)->AddComponent<ReaderInput>();
        input->mRead = windowView;
        input->mLogic = logicRead;
        input->mCanvas = gCanvas;
        input->mLogPanel = dialy;
        if (dialy)
            input->LogAtEnd = [dialy] { return dialy->LogAtEnd(); };
    }

    auto* logicMenu = Node::Create("LogicMainMenu", root)->AddComponent<LogicMainMenu>();
    UIMainPanel* menuPanel = menu ? menu->GetComponent<UIMainPanel>() : nullptr;
    logicMenu->mUI = menuPanel;
    if (menuPanel)
        menuPanel->mLogic = logicMenu;

    // The interface's stock sounds and the menu's music and pictures, from
    // the packaged files; every button clicks, the reading buttons with a
    // sound of their own.
    auto* stock = Node::Create("StockContentLoader", root)->AddComponent<StockContentLoader>();
    stock->mEffects = effects;
    stock->mMenu = menuPanel;
    stock->mCountDown = gCanvas->GetComponentInChildren<OptionCountDown>();
    if (menuPanel)
        for (auto* button : { menuPanel->mBtnStart, menuPanel->mBtnContinue, menuPanel->mBtnReplay })
            ClickSoundGiver::Give(button, eSoundType::TYPE_START_CLICK);
    if (auto* collect = gCanvas->GetComponentInChildren<UICollectDebris>())
        ClickSoundGiver::Give(collect->mBtnCollect, eSoundType::TYPE_DEBRIS_CLICK);
    if (auto* read = gCanvas->GetComponentInChildren<UIRead>())
        ClickSoundGiver::Give(read->mBtnNext, eSoundType::TYPE_ANY_CLICK);
    auto* clicks = gCanvas->AddComponent<ClickSoundGiver>();
    clicks->mRoot = gCanvas;

    auto* logicDownload = Node::Create("LogicDownload", root)->AddComponent<LogicDownload>();
    if (download)
        logicDownload->mUI = download->GetComponent<UIDownload>();

    Node* entry = Node::Create("Entry", root);
    auto* logicEntry = entry->AddComponent<LogicEntry>();
    // Only the desktop's initialiser is placed: the phone ones belong to phone builds.
    Node* init = Node::Create("InitPCPlatform", root);
    init->AddComponent<InitPCPlatform>();
    logicEntry->mEntryNodes = { init };
    if (entryPanel)
        logicEntry->mUI = entryPanel->GetComponent<UIEntry>();

    if (options.headless || !options.accountFile.empty() || options.autoplay || options.continueReading) {
        auto* reader = Node::Create("HeadlessReader", root)->AddComponent<HeadlessReader>();
        reader->mAccountFile = options.accountFile;
        reader->mAutoplay = options.autoplay;
        if (options.skipIntro)
            reader->mStartDelay = 0;
        reader->mContinueReading = options.continueReading;
        reader->mLine = options.exploreLine;
        // A tour pictures the menu before reading starts.
        if (!options.tourDir.empty())
            reader->mStartDelay = WindowTour::kMenuSeconds + 1.5;
    }
}
