/*
 * Runs the in-reading menu, which a UISystemState message opens or closes. Opening stores the save
 * records carried by the message, and the save button later passes them on; the other buttons
 * mostly just send a message for another panel to act on. The build function at the end fills the
 * button fields that Start wires, so it has to run first. The count of openings is shared by
 * address with UISetting::BackToMenu, which uses it to tell whether the menu was opened again
 * before its delayed hide.
 */
#include "frontend/setting/UISystemM.h"

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/ui/Button.h"
#include "engine/ui/HorizontalOrVerticalLayoutGroup.h"
#include "engine/ui/Image.h"
#include "framework/DwpoString.h"
#include "framework/OnClickDelayAction.h"
#include "framework/Prefabs.h"
#include "framework/UINodes.h"
#include "framework/UIPictures.h"
#include "framework/UITitleBase.h"
#include "frontend/setting/SettingPrefabParts.h"
#include "frontend/setting/UISetting.h"
#include "platform/Bridge.h"
#include "startup/AppSettings.h"
#include "startup/GlobalGameConfig.h"

void UISystemM::Start()
{
    UIBridgeBase::Start();
    MsgIds = { ChannelUI::UISystemState };
    RegistMsg(MsgIds);
    // Registration above runs at each Start, but the listeners are added once; a second set would
    // make one press send its message twice.
    if (mWired)
        return;
    mWired = true;
    // A missing button is skipped, so a template without some of these buttons still works.
    auto wire = [](engine::Button* button, std::function<void()> action) {
        if (button)
            button->onClick.AddListener(std::move(action));
    };
    wire(mBtnMaker, [this] { OnMakerClick(); });
    wire(mBtnReadStore, [this] { OnReadStoreClick(); });
    wire(mBtnSaveStore, [this] { OnSaveStoreClick(); });
    wire(mBtnVolumn, [this] { OnVolumnClick(); });
    wire(mBtnQQGroup, [this] { OnQQGroupClick(); });
    OnClickDelayAction::SetDelayClickListener(mBtnHome, [this] { OnHomeClick(); }, HOME_GUARD_SECONDS);
}

void UISystemM::AnalysisMsg(MsgBase& msg)
{
    switch (msg.MsgId) {
    case ChannelUI::UISystemState: {
        auto& system = msg.As<MsgSystemM>();
        if (system.Show)
            DoShow(system);
        else
            Hide();
        break;
    }
    default: LogUnhandled(msg); break;
    }
}

void UISystemM::DoShow(const MsgSystemM& msg)
{
    // Counted before anything else, so a hide still pending from an earlier opening finds a
    // different number and leaves this one on screen.
    ++mShowSerial;
    mStoreInfo = msg.StoreInfo;
    mContInfo = msg.ContInfo;
    if (mTitlePanel) {
        mTitlePanel->setBaseTitleUI([this] { Hide(); }, [] { Bridge::ShowAccountManager(); },
            eBaseTitleUIType::TITLE_TYPE_SYSTEM);
        // The empty test matters: ApplicationId is itself empty on the desktop, so with no partner
        // id set the two would compare equal and the partner's icon would appear.
        const std::string& partner = AppSettings::Current().partnerBuildId;
        if (!partner.empty() && partner == ApplicationId)
            mTitlePanel->setRightImage("Read/system_logout_icon");
    }
    Display();
    // Decided anew at each opening, since both answers are asked for here and not remembered.
    if (mBtnQQGroup)
        mBtnQQGroup->GetNode()->SetActive(!GlobalGameConfig::Instance().ISAppleCheck() && Bridge::CanOpenQQGroup());
    engine::Node::MarkSceneDirty();
}

void UISystemM::OnMakerClick() { SendMsg(MsgMaker()); }

void UISystemM::OnReadStoreClick()
{
    // Type 1 asks for loading and 0 for saving. Loading sends no records; saving sends the ones
    // kept by DoShow, so they describe the place where the menu was opened.
    MsgUIStore store;
    store.Type = 1;
    SendMsg(store);
}

void UISystemM::OnSaveStoreClick()
{
    MsgUIStore store;
    store.Type = 0;
    store.Storeinfo = mStoreInfo;
    store.ConInfo = mContInfo;
    SendMsg(store);
}

void UISystemM::OnVolumnClick()
{
    MsgSetting setting;
    setting.IntoType = UISetting::INTO_VOLUME;
    SendMsg(setting);
}

void UISystemM::OnQQGroupClick()
{
    const auto& config = GlobalGameConfig::Instance().mConfigData.config;
    if (!config) {
        engine::Log::Error("没有服务器配置，无法打开群聊");
        return;
    }
    // The bridge gets pointers into the shared configuration, not copies, so they are good only as
    // long as that configuration is.
    Bridge::OpenQQGroup(&config->qqgroupkey, &config->qqgroup);
}

void UISystemM::OnHomeClick()
{
    // The dialog can be answered after this panel is gone. The token is tested before `this` or
    // the serial is touched, and nothing leaves the story until the reader confirms.
    auto alive = AliveToken();
    MsgUIDialog dialog;
    dialog.ShowText = DwpoString::GOHOME_TIP;
    dialog.FunSure = [this, alive] {
        if (!alive.expired())
            UISetting::BackToMenu(this, &mShowSerial);
    };
    SendMsg(dialog);
}

namespace {
engine::Node* BuildSystemM(engine::Node* parent)
{
    using namespace UINodes;
    using namespace SettingPrefabParts;
    auto* node = MakeStretched("UISystemM", parent);
    auto* panel = node->AddComponent<UISystemM>();
    MakeImage(MakeStretched("Back", node), UIPictures::Get("Read/main_interface_bg"), true);
    // The title bar is only created here; its two button actions are set by DoShow at each
    // opening.
    panel->mTitlePanel = UITitleBase::Create(node, eBaseTitleUIType::TITLE_TYPE_SYSTEM);
    auto* column = MakeNode("Buttons", node, { 0.5f, 0.5f }, { 0, -40 }, { 520, 640 });
    auto* layout = column->AddComponent<engine::VerticalLayoutGroup>();
    layout->spacing = 24;
    layout->childAlignment = engine::eAlignment::MiddleCenter;
    panel->mBtnSaveStore = TextButton(column, "BtnSaveStore", "存档", true, 420);
    panel->mBtnReadStore = TextButton(column, "BtnReadStore", "读档", false, 420);
    panel->mBtnVolumn = TextButton(column, "BtnVolumn", "音量", false, 420);
    panel->mBtnMaker = TextButton(column, "BtnMaker", "制作人员", false, 420);
    panel->mBtnQQGroup = TextButton(column, "BtnQQGroup", "加入群聊", false, 420);
    panel->mBtnHome = TextButton(column, "BtnHome", "回到主界面", false, 420);
    panel->HideNow();
    return node;
}
} // namespace

void UISystemM::RegisterDefaultPrefab()
{
    if (!Prefabs::Has(PREFAB))
        Prefabs::Register(PREFAB, BuildSystemM);
}
