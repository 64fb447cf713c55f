#pragma once
#include <optional>
#include <string>
#include <vector>

#include "framework/LogicBridgeBase.h"
#include "story/StoreRecords.h"

class UIStoreNew;
struct JStartRead;
struct JUnlockStoreInfo;

enum class eStoreType {
    TYPE_SAVE_STORE = 0,
    TYPE_READ_STORE = 1,
};

// The save slots kept on the server: the list the slot panel shows, saving
// into a slot, loading one (which restarts reading there) and adding a slot,
// after a rewarded advertisement when the server asks for one. The panel
// (UIStoreNew) shows what this holds and reports the reader's taps here.
class LogicStoreNew : public LogicBridgeBase {
public:
    static constexpr const char* EMPTY_LIST = "存档列表为空";
    static constexpr const char* ADD_STORE_SUC = "添加存档位置成功";
    static constexpr const char* UNLOCK_NEED_SHARE = "解锁失败，需要分享";

    UIStoreNew* mUI = nullptr;
    std::vector<JStoreinfo> mListStore;
    eStoreType mCurrType = eStoreType::TYPE_READ_STORE;
    // List position of the slot being saved.
    int mCurrSaveIndex = -1;
    // Slot number whose unlock waits for an advertisement's reward.
    int mCurrStoreIndex = 0;

    void Start() override;
    void AnalysisMsg(MsgBase& msg) override;
    void ShowADStatus(const PADInfo& info) override;

    // The slot at list position `index`; none outside the list.
    const JStoreinfo* GetStoreInfo(int index) const;
    int GetLogCount() const { return static_cast<int>(mListStore.size()); }
    // Asks the server for the slots; `first` empties the list before.
    void DOGetStoreList(bool first);
    // Asks the server for one more slot (`index` is the placeholder's number).
    void AddStorePosition(int index);
    // Saves `record` (its title, slot number and id set) into list position `position`.
    void DOSaveStore(const JReqStoreInfo& record, int position);
    void DOReadStore(const JStoreinfo& slot);
    // Forgets the list (the panel is hiding).
    void Hide();

    // The list answer: shows `list` (with the add entry in save mode).
    void OnStoreList(std::vector<JStoreinfo> list);

    bool Saving() const { return mSaving; }
    bool Reading() const { return mReading; }

    // Whether an unlock answer's gate asks for something first: a share,
    // an advertisement, or a purchase (`isbuy` 0).
    static bool IsGateSet(const JUnlockStoreInfo& info);

private:
    void DOReadStoreBack(MsgBase& msg);
    void DOSaveStoreBack(MsgBase& msg);
    void OnUnlockStore(const JUnlockStoreInfo& info);
    void SureUnlockStore();
    void AppendPlaceholder();

    // A save or a load is on its way: a second tap sends nothing.
    bool mSaving = false;
    bool mReading = false;
    // Bumped by every list request, so an older list answer is dropped.
    int mListSerial = 0;
};
