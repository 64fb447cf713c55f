/*
 * Runs the save-slot screen's logic: fetching the list, loading a slot, saving into one and
 * unlocking another. The list and unlock requests are answered by callbacks, while load and save
 * answers arrive as messages through AnalysisMsg. mListStore holds the rows shown and, in save
 * mode, can end with a client-made placeholder. mListSerial discards outdated list answers, and
 * mReading and mSaving allow one load and one save at a time. Unlocking may pass through an
 * advertisement and then ask the server again.
 */
#include "companions/store/LogicStoreNew.h"

#include "companions/store/UIStoreNew.h"
#include "engine/core/Log.h"
#include "framework/DwpoString.h"
#include "framework/StoryMsgRecords.h"
#include "net/commands/NetCommands.h"
#include "platform/BridgeDwpo.h"
#include "platform/GroMoreAdUtils.h"
#include "startup/GlobalGameConfig.h"
#include "story/ReadingRecords.h"

using engine::Log;

namespace {
// Both parts must be missing: a preview with a node id or with some text is kept as the server
// sent it.
bool IsEmptyPreview(const JConInfo& con) { return con.conid <= 0 && con.Cont().empty(); }
}

void LogicStoreNew::Start()
{
    LogicBridgeBase::Start();
    MsgIds = { ChannelLogic::ReqReadStore, ChannelLogic::ReqSaveStore };
    RegistMsg(MsgIds);
}

void LogicStoreNew::AnalysisMsg(MsgBase& msg)
{
    switch (msg.MsgId) {
    case ChannelLogic::ReqReadStore: DOReadStoreBack(msg); break;
    case ChannelLogic::ReqSaveStore: DOSaveStoreBack(msg); break;
    default: LogUnhandled(msg); break;
    }
}

// The pointer leads into mListStore, so it must not be kept across a refresh, an unlock or Hide.
const JStoreinfo* LogicStoreNew::GetStoreInfo(int index) const
{
    if (index < 0 || index >= GetLogCount())
        return nullptr;
    return &mListStore[static_cast<size_t>(index)];
}

void LogicStoreNew::Hide()
{
    // Raising the serial makes a list answer still on its way arrive too late to refill the
    // cleared list.
    ++mListSerial;
    mListStore.clear();
    // With -1, a save answer that arrives after Hide matches no row and leads to a fresh list
    // request instead.
    mCurrSaveIndex = -1;
}

// ---- the list ----

void LogicStoreNew::DOGetStoreList(bool first)
{
    if (first)
        mListStore.clear();
    // Only the newest request counts: after two quick calls with serials 4 and 5, the answer for 4
    // is ignored, whichever comes first.
    const int serial = ++mListSerial;
    auto alive = AliveToken();
    NetCommands::StoreList()
        .OnFail([this, alive, serial](const std::string& error) {
            // The token comes first because mListSerial may only be read while this object exists.
            if (alive.expired() || serial != mListSerial)
                return;
            ShowToast(error, eToastIconType::TYPE_WRONG, 2);
            if (mUI)
                mUI->OnListFailed();
        })
        .OnSuccess([this, alive, serial](ResponseInfo<std::vector<JStoreinfo>>& answer) {
            if (!alive.expired() && serial == mListSerial)
                OnStoreList(std::move(*answer.data));
        })
        .Send(this);
}

void LogicStoreNew::OnStoreList(std::vector<JStoreinfo> list)
{
    // The answer replaces the whole list, so a refresh without first being set does not double the
    // rows.
    mListStore.clear();
    if (list.empty()) {
        ShowToast(EMPTY_LIST, eToastIconType::TYPE_WRONG, 2);
        // The screen is refreshed for an empty answer too, so rows from an earlier list disappear.
        if (mUI)
            mUI->RefreshList();
        return;
    }
    for (auto& slot : list) {
        // A server's record never is the client's placeholder.
        slot.AddPosition = false;
        mListStore.push_back(std::move(slot));
    }
    if (mCurrType == eStoreType::TYPE_SAVE_STORE)
        AppendPlaceholder();
    // Only the elements were moved out, so list still has its size. The number counts the server's
    // records without the placeholder.
    Log::Info("获取存档列表成功，数量" + std::to_string(list.size()));
    if (mUI)
        mUI->RefreshList();
}

// The placeholder must stay the last row, because OnUnlockStore looks for it only at the end.
void LogicStoreNew::AppendPlaceholder()
{
    JStoreinfo add;
    add.AddPosition = true;
    mListStore.push_back(std::move(add));
}

// ---- loading ----

void LogicStoreNew::DOReadStore(const JStoreinfo& slot)
{
    // A second tap is ignored until DOReadStoreBack clears the flag.
    if (mReading)
        return;
    mReading = true;
    NetCommands::ReadStore(slot.storeid).Send(this);
}

void LogicStoreNew::DOReadStoreBack(MsgBase& msg)
{
    // Cleared before any check, so a failed load can be tried again.
    mReading = false;
    auto answer = msg.TryChangeToMsgNetBack<JStartRead>();
    // The data may be read only after this check. With no usable answer at all, the toast ends
    // after the colon.
    if (!answer || !answer->isAllSuccess()) {
        ShowToast(std::string(DwpoString::READ_STORE_FAIL) + ":" + (answer ? answer->msg : std::string()), eToastIconType::TYPE_WRONG, 2);
        return;
    }
    JStartRead read = std::move(*answer->data);
    // A save of a chapter this story does not have would stop reading with
    // the data-error dialog (which quits): the reader stays where they are.
    auto& data = GlobalGameConfig::Instance().mResData;
    if (read.chapterinfo.chapterid <= 0 || !data.GetChapterMapByID(read.chapterinfo.chapterid)) {
        Log::Error("读档的章节不存在:" + std::to_string(read.chapterinfo.chapterid));
        ShowToast(std::string(DwpoString::READ_STORE_FAIL) + ":存档的章节不存在", eToastIconType::TYPE_WRONG, 2);
        return;
    }
    // Nothing on the screen has changed up to this point, so the refusals above leave the reader
    // where they were. From here on the open dialog, options and questions of the old position are
    // dismissed.
    SendMsg(std::static_pointer_cast<MsgBase>(MsgUIDialog::Hide()));
    MsgUIOption option(ChannelUI::UIShowOption);
    option.Show = false;
    SendMsg(option);
    SendMsg(ChannelUI::UIEndOptionSelect);
    SendMsg(ChannelUI::UIStopAsk);
    // The flag has to be set before the record is moved into the message.
    read.IsReadStore = true;
    // The new position is sent before the message that shows the reading screen, and the store and
    // other panels are hidden after that.
    SendMsg(MsgData<JStartRead>(ChannelLogic::ShowRead, std::move(read)));
    SendMsg(MsgBaseUI(ChannelUI::UIShowRead, true));
    SendMsg(MsgBaseUI(ChannelUI::UIShowStore, false));
    SendMsg(MsgBaseUI(ChannelUI::UISystemState, false));
    SendMsg(MsgBaseUI(ChannelUI::UIFinishState, false));
}

// ---- saving ----

void LogicStoreNew::DOSaveStore(const JReqStoreInfo& record, int position)
{
    if (mSaving)
        return;
    mSaving = true;
    // DOSaveStoreBack takes the row from this member. Since a second save is refused while one is
    // pending, the value still belongs to the answer that arrives.
    mCurrSaveIndex = position;
    NetCommands::SaveStore(record).Send(this);
}

void LogicStoreNew::DOSaveStoreBack(MsgBase& msg)
{
    mSaving = false;
    auto answer = msg.TryChangeToMsgNetBack<JStoreinfo>();
    if (!answer || !answer->isAllSuccess()) {
        std::string error = answer ? answer->msg : std::string();
        Log::Error(error.empty() ? std::string(DwpoString::SAVE_STORE_FAIL) : error);
        ShowToast(std::string(DwpoString::SAVE_STORE_FAIL) + ":" + error, eToastIconType::TYPE_WRONG, 2);
        // Told "saved" without the slot: the list shows what the server holds.
        if (answer && answer->isSuccess())
            DOGetStoreList(true);
        return;
    }
    ShowToast(DwpoString::SAVE_STORE_SUC, eToastIconType::TYPE_RIGHT, 2);
    SendMsg(std::static_pointer_cast<MsgBase>(MsgUIInputName::Hide()));
    JStoreinfo slot = std::move(*answer->data);
    const int position = mCurrSaveIndex;
    // The row is replaced in place only if the answer holds a real slot and the position still
    // points at an ordinary row. A save onto the placeholder or a vanished row falls through to a
    // full reload.
    if (slot.isNotEmpty() && position >= 0 && position < GetLogCount() && !mListStore[static_cast<size_t>(position)].AddPosition) {
        // If the server returns no preview, the node the screen is holding is shown instead.
        if (IsEmptyPreview(slot.coninfo) && mUI)
            slot.coninfo = mUI->mConInfo;
        slot.AddPosition = false;
        mListStore[static_cast<size_t>(position)] = std::move(slot);
        if (mUI)
            mUI->RefreshList();
        return;
    }
    DOGetStoreList(true);
}

// ---- adding a slot ----

bool LogicStoreNew::IsGateSet(const JUnlockStoreInfo& info)
{
    // Without pay information there is no gate. Otherwise one condition is enough: showad 1 sets
    // it, while showshare 0, showad 0 and isbuy 1 leave it open.
    return info.payinfo && (info.payinfo->showshare > 0 || info.payinfo->showad > 0 || info.payinfo->isbuy == 0);
}

// May run twice for one slot. The first answer can ask for an advertisement; once ShowADStatus
// reports the reward and SureUnlockStore has confirmed it, this is called again with the same
// index, and an answer without a gate adds the slot.
void LogicStoreNew::AddStorePosition(int index)
{
    auto alive = AliveToken();
    NetCommands::UnlockStore(static_cast<int>(eActionType::TYPE_AD), index)
        .OnFail([this, alive](const std::string& error) {
            if (!alive.expired())
                ShowToast(error, eToastIconType::TYPE_WRONG, 2);
        })
        .OnSuccess([this, alive, index](ResponseInfo<JUnlockStoreInfo>& answer) {
            if (alive.expired())
                return;
            if (!IsGateSet(*answer.data)) {
                OnUnlockStore(*answer.data);
                return;
            }
            const JPayInfo& pay = *answer.data->payinfo;
            // The advertisement takes precedence when both ways are offered.
            if (pay.showad > 0) {
                // Kept in a member because the advertisement's status is not read for a slot
                // index, and SureUnlockStore needs it later.
                mCurrStoreIndex = index;
                BridgeDwpo::ShowAD(this, GroMoreAdUtils::ADCODE_STORE(), eBridgeFlag::FLAG_AD_UNLOCK_STORE, "");
            } else if (pay.showshare > 0) {
                ShowToast(UNLOCK_NEED_SHARE, eToastIconType::TYPE_WRONG, 2);
            }
        })
        .Send(this);
}

void LogicStoreNew::OnUnlockStore(const JUnlockStoreInfo& info)
{
    ShowToast(ADD_STORE_SUC, eToastIconType::TYPE_RIGHT, 2);
    // Without a valid slot index the list is left as it is, though the success toast has already
    // been shown.
    if (info.storeinfo.index <= 0)
        return;
    // The placeholder is taken off and put back so that the new slot lands before it: A, B,
    // placeholder becomes A, B, C, placeholder.
    if (!mListStore.empty() && mListStore.back().AddPosition)
        mListStore.pop_back();
    JStoreinfo slot = info.storeinfo;
    slot.AddPosition = false;
    mListStore.push_back(std::move(slot));
    if (mCurrType == eStoreType::TYPE_SAVE_STORE)
        AppendPlaceholder();
    if (mUI) {
        mUI->RefreshList();
        mUI->ScrollToEndNextFrame();
    }
}

void LogicStoreNew::ShowADStatus(const PADInfo& info)
{
    // The start of playback is ignored, so the loading indicator stays. Other statuses for this
    // flag hide it, and only STATUS_WARD goes on to unlock.
    if (info.flag != eBridgeFlag::FLAG_AD_UNLOCK_STORE || info.status == static_cast<int>(eADStatus::STATUS_PLAY_START))
        return;
    HideLoading();
    if (info.status == static_cast<int>(eADStatus::STATUS_WARD))
        SureUnlockStore();
}

void LogicStoreNew::SureUnlockStore()
{
    ReqSureShareInfo sure;
    sure.type = eSureShareType::TYPE_UNLOCK_STORE;
    sure.actype = eActionType::TYPE_AD;
    sure.index = mCurrStoreIndex;
    auto alive = AliveToken();
    NetCommands::SureShare(sure)
        .OnFail([this, alive](const std::string& error) {
            if (!alive.expired())
                ShowToast(std::string(DwpoString::UNLOCK_STORE_FAIL) + error, eToastIconType::TYPE_WRONG, 2);
        })
        .OnSuccess([this, alive](ResponseInfo<EmptyCls>&) {
            // The confirmation brings no slot, so the unlock is requested again to obtain it.
            if (!alive.expired())
                AddStorePosition(mCurrStoreIndex);
        })
        .Send(this);
}
