/*
 * Turns selected UI and logic messages into labelled lines on standard output. The constructor
 * installs a lambda in the static ManagerBase::Observer and the destructor empties that slot, so
 * printing lasts as long as the object. The lambda captures nothing, so each line depends on one
 * message alone.
 */
#include "app/HeadlessNarrator.h"

#include <cstdio>

#include "framework/ManagerBase.h"
#include "framework/MsgRecords.h"
#include "framework/StoryMsgRecords.h"
#include "net/MsgHttpBack.h"
#include "story/ReadingRecords.h"

HeadlessNarrator::HeadlessNarrator(const ClientOptions& options)
{
    // Replaces any observer already set; there is one slot, so keep one narrator at a time.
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
        case ChannelUI::UIShowCollectDebris:
            if (msg.ISShow())
                std::printf("【碎片】%d\n", m.As<MsgCollectDebris>().DebrisID);
            break;
        case ChannelUI::UIShowAttrChange: {
            std::string line;
            // Op 1 prints a minus, any other op a plus: role "A", sku "B", op 1, num 2 gives "A
            // B-2".
            for (const auto& sku : m.As<MsgUIAttrChange>().skulist)
                line += (line.empty() ? "" : "，") + (sku.rolename.empty() ? "" : sku.rolename + " ") + sku.skuname
                    + (sku.op == 1 ? "-" : "+") + std::to_string(sku.num);
            if (!line.empty())
                std::printf("【属性变化】%s\n", line.c_str());
            break;
        }
        case ChannelLogic::ReqAnalysis: {
            auto answer = m.TryChangeToMsgNetBack<JClueAnalysis>();
            // A right answer whose anaid is 0 still prints as a retry.
            if (answer && answer->data)
                std::printf("【推理】%s%s\n", answer->data->isright == 1 && answer->data->anaid != 0 ? "推理成功：" : "再试一次：",
                    answer->data->title.c_str());
            break;
        }
        default: break;
        }
        std::fflush(stdout);
    };
}

HeadlessNarrator::~HeadlessNarrator() { ManagerBase::Observer = nullptr; }
