#include "app/HeadlessNarrator.h"

#include <cstdio>

#include "framework/ManagerBase.h"
#include "framework/MsgRecords.h"
#include "framework/StoryMsgRecords.h"

HeadlessNarrator::HeadlessNarrator(const ClientOptions& options)
{
    ManagerBase::Observer = [](const MsgBase& msg) {
        auto& m = const_cast<MsgBase&>(msg);
        switch (msg.MsgId) {
        case ChannelUI::UIShowToast:
            std::printf("【提示】%s\n", m.As<MsgUIToast>().Text.c_str());
            break;
        case ChannelUI::UIShowDialogSure:
            if (msg.ISShow())
                std::printf("【对话框】%s\n", m.As<MsgUIDialog>().ShowText.c_str());
            break;
        case ChannelLogic::MenuCreateShow:
            std::printf("【主界面】\n");
            break;
        default: break;
        }
        std::fflush(stdout);
    };
}

HeadlessNarrator::~HeadlessNarrator() { ManagerBase::Observer = nullptr; }
