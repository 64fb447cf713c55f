#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/json/Json.h"
#include "server/Database.h"

namespace server {

// One analytics event as a client's file holds it (a JSON line).
struct AnalyticsEvent {
    int64_t ts = 0;
    std::string uid;
    std::string event;
    std::map<std::string, std::string> values;
    std::string ver;
    std::string channel;
    DS_JSON(ts, uid, event, values, ver, channel)
};

// Analytics events that readers agreed to send (command 60900), in the
// server's database. A batch is stored once: a client that resends it after
// a lost answer finds it already there.
class AnalyticsStore {
public:
    static constexpr size_t kMaxEvents = 200;
    static constexpr size_t kMaxBatchName = 64;

    explicit AnalyticsStore(Database& db);

    struct Outcome {
        int stored = 0;
        int skipped = 0;
        bool duplicate = false;
        bool failed = false;
    };
    // Checks each line; unreadable or oversized ones are skipped, the rest
    // are stored with the sender's uid in one transaction.
    Outcome AddBatch(int uid, std::string_view batch, std::string_view lines, int64_t nowMs);
    // Lines are checked one by one: the event name, the sizes of its texts.
    static bool Acceptable(const AnalyticsEvent& e);

    int64_t Count(int uid);

private:
    Database& mDb;
};

} // namespace server
