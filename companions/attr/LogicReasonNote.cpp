/*
 * Gathers notes over a chain of requests: each accepted reply either asks for the next page or
 * hands mNotes to the panel. Only the request held in mRequest is listened to, so resetting it is
 * enough to cancel.
 */
#include "companions/attr/LogicReasonNote.h"

#include "companions/attr/UIReasonNote.h"
#include "engine/core/Log.h"
#include "net/MsgHttpBack.h"
#include "net/commands/NetCommands.h"

void LogicReasonNote::Start()
{
    MsgIds = { ChannelLogic::ReqReasonNoteList };
    RegistMsg(MsgIds);
}

void LogicReasonNote::AnalysisMsg(MsgBase& msg)
{
    switch (msg.MsgId) {
    case ChannelLogic::ReqReasonNoteList: DOShowNoteList(msg); break;
    default: LogUnhandled(msg); break;
    }
}

void LogicReasonNote::RequestNotes()
{
    mNotes.clear();
    mSeen.clear();
    RequestPage(1);
}

void LogicReasonNote::Cancel() { mRequest.reset(); }

void LogicReasonNote::RequestPage(int page)
{
    mPage = page;
    auto command = NetCommands::ReasonNoteList(page, PAGE_SIZE);
    mRequest = command.Ptr();
    command.Send(this);
}

void LogicReasonNote::DOShowNoteList(MsgBase& msg)
{
    auto* back = msg.TryAs<MsgHttpBack>();
    if (!back || !mRequest || back->OriginMsg != mRequest)
        return;
    mRequest.reset();
    auto answer = msg.TryChangeToMsgNetBack<JListReasonNote>();
    // A failure on page 1 hands over nullopt, which the panel can tell from an empty list.
    if (!answer || !answer->isAllSuccess()) {
        // A later page that fails keeps what came before it.
        if (mUI)
            mUI->ShowNotes(mPage > 1 ? std::optional<std::vector<JReasonNoteInfo>>(mNotes) : std::nullopt);
        return;
    }
    size_t added = 0;
    // A positive anaid is taken once; notes with 0 or less can't be told apart by it and are all
    // kept.
    for (const auto& note : answer->data->list)
        if (note.anaid <= 0 || mSeen.insert(note.anaid).second) {
            mNotes.push_back(note);
            ++added;
        }
    // Read on while there is a next page that brings something new, up to a
    // sane number of pages.
    if (answer->data->hasnext == 1 && added > 0 && mPage < MAX_PAGES) {
        RequestPage(mPage + 1);
        return;
    }
    // Still 1 here means an early stop, by a page with nothing new or by the page limit; the notes
    // gathered are shown all the same.
    if (answer->data->hasnext == 1)
        engine::Log::Warning("推理笔记分页停止于第" + std::to_string(mPage) + "页");
    if (mUI)
        mUI->ShowNotes(mNotes);
}
