#include "platform/BridgePC.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/platform/Shell.h"
#include "framework/MsgRecords.h"
#include "platform/Bridge.h"
#include "platform/TrailerRewardAd.h"

void BridgePC::joinQQGroup(const std::string& key, const std::string& uid)
{
    if (QQGroupPage.empty()) {
        engine::Log::Error("no QQ group page is set");
        return;
    }
    engine::Shell::OpenURL(QQGroupPage + "?idkey=" + engine::Shell::EscapeQuery(key));
}

void BridgePC::openQQ(const std::string& qq)
{
    if (QQChatPage.empty()) {
        engine::Log::Error("no QQ chat page is set");
        return;
    }
    engine::Shell::OpenURL(QQChatPage + "?v=3&site=qq&menu=yes&uin=" + engine::Shell::EscapeQuery(qq));
}

void BridgePC::login()
{
    engine::Log::Info("调用登录login");
    if (!Bridge::Instance)
        return;
    if (Channel == "steam") {
        auto dialog = std::make_shared<MsgUIDialog>();
        dialog->ShowText = "请先打开Steam客户端";
        dialog->ShowFalse = false;
        dialog->CanClickDismiss = false;
        dialog->FunSure = [] { engine::Engine::Instance().Quit(); };
        Bridge::Instance->SendMsg(std::static_pointer_cast<MsgBase>(dialog));
        return;
    }
    Bridge::Instance->SendMsg(std::static_pointer_cast<MsgBase>(std::make_shared<MsgBaseUI>(ChannelUI::UIShowLogin, true)));
}

void BridgePC::showAD(const std::string& sceneType)
{
    engine::Log::Info("调用广告showAD：" + sceneType);
    if (AdProvider)
        AdProvider->Prepare();
}

void BridgePC::deleteAccount()
{
    if (Bridge::Instance)
        Bridge::Instance->deleteAccountSuc("");
}
