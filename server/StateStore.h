#pragma once
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "server/Database.h"
#include "server/ReaderState.h"
#include "server/ServerRecords.h"

namespace server {

// One filled save slot as stored.
struct SlotRow {
    int storeid = 0;
    int index = 0;
    int lineid = 0;
    std::string title;
    std::string cont;
    int bgid = 0;
    int skyid = 0;
    int64_t saved = 0;
    ReaderState state;
};

// Reading state per reader and line, chapter-entry snapshots, save slots,
// earned rewards and error reports. Every value goes through bound parameters.
class StateStore {
public:
    explicit StateStore(Database& db)
        : mDb(db)
    {
    }
    std::optional<ReaderState> LoadState(int uid, int lineid);
    void SaveState(int uid, int lineid, const ReaderState& state);
    void ClearEntries(int uid, int lineid);
    void SaveEntry(int uid, int lineid, int chapterid, const ReaderState& state);
    std::optional<ReaderState> LoadEntry(int uid, int lineid, int chapterid);

    std::vector<SlotRow> ListSlots(int uid);
    // Replaces whatever the slot held; returns the new storeid.
    int SaveSlot(int uid, const SlotRow& row);
    // Only a slot of this reader: another reader's storeid finds nothing.
    std::optional<SlotRow> LoadSlot(int uid, int storeid);

    // Records an earned credit; false when an unused one of the same kind is
    // already there (the database refuses a second one, whichever server asks).
    bool AddReward(int uid, const ReqSureShareInfo& reward);
    static std::string GrantKey(const ReqSureShareInfo& reward);
    // Rewards of a type matching the given fields (a field of -1 matches any value).
    bool HasReward(int uid, int type, int chapterid, int branchid, int conid, int lineid, bool unusedOnly);
    // Marks one matching unused reward used (a branchid of -1 matches any); false when there is none.
    bool UseReward(int uid, int type, int chapterid, int branchid);

    // Keeps the newest `keep` reports (all by default), dropping older ones.
    void AddErrorReport(int uid, const std::string& report, int keep = std::numeric_limits<int>::max());

private:
    Database& mDb;
};

} // namespace server
