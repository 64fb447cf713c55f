#pragma once
// Nodes for the reading screen's tests, and handing one to the screen as the
// controller does (14).
#include <functional>
#include <memory>
#include <string>

#include "framework/MonoBase.h"
#include "framework/MsgIds.h"
#include "framework/StoryMsgRecords.h"
#include "story/ContentRecords.h"
#include "story/StoryEnums.h"

namespace readview {

// A node of `length` characters; typing it takes length × 50 ms, and the
// soft edge of the reveal (three characters) runs out after that.
inline JConInfo Line(int conid, int length, eConType type = eConType::Dialogue1)
{
    JConInfo con;
    con.conid = conid;
    con.chapterid = 12;
    con.type = static_cast<int>(type);
    std::string text;
    for (int i = 0; i < length; ++i)
        text += "字";
    con.SetCont(text);
    con.ShowText = text;
    con.TextLength = length;
    return con;
}

inline double TypingSeconds(int length) { return length == 0 ? 0 : (length + 3) * 0.05; }

// Sends the node to the reading screen; the caller runs the frame.
inline void SendNode(MonoBase& sender, const JConInfo& con, std::function<void()> playRes)
{
    auto msg = std::make_shared<MsgUIOption>(ChannelUI::UIReadingContent);
    msg->Con = con;
    msg->ActionPlayRes = std::move(playRes);
    sender.SendMsg(std::static_pointer_cast<MsgBase>(msg));
}

}
