#include "platform/BridgePC.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/platform/Shell.h"
#include "engine/ui/EventSystem.h"
#include "platform/BridgeRecords.h"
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

void BridgePC::share(const std::string& shareJson)
{
    auto parsed = engine::json::Parse<ShareInfoQzn>(shareJson);
    if (!parsed) {
        engine::Log::Error("分享数据解析失败：" + parsed.Error());
        return;
    }
    const ShareInfoQzn& info = parsed.Value();
    std::string text = info.title;
    for (const std::string* part : { &info.desc, &info.url })
        if (!part->empty())
            text += (text.empty() ? "" : "\n") + *part;
    auto& host = engine::EventSystem::Instance().TextInputHost();
    host.SetClipboardText(text);
    // A clipboard that did not take the text (none on this system) leaves it in the dialog to copy by hand.
    const bool copied = host.GetClipboardText() == text;
    if (!Bridge::Instance)
        return;
    auto dialog = std::make_shared<MsgUIDialog>();
    dialog->ShowText = copied ? std::string("分享内容已复制到剪贴板，分享完成后点击确定")
                              : "剪贴板不可用，请手动分享：\n" + text + "\n分享完成后点击确定";
    dialog->CanClickDismiss = false;
    dialog->FunSure = [] {
        if (Bridge::Instance)
            Bridge::Instance->shareSuc("{}");
    };
    Bridge::Instance->SendMsg(std::static_pointer_cast<MsgBase>(dialog));
}
