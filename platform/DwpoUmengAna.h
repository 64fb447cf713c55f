#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "platform/AnalyticsSdk.h"

// The one door for analytics events: every event of the client goes through
// TrackEvent, from any thread; events are handed to the analytics service on
// the main thread. Without a service nothing is recorded.
//
// "#time" keeps the unit of its event: whole seconds for the reading-time
// events ("#chapter_duration", "#read_duration"), milliseconds for the
// endings ("#end_*").
class DwpoUmengAna {
public:
    using Values = std::map<std::string, std::string>;

    static constexpr const char* AD_CODE = "#ad_code";
    static constexpr const char* CID = "#cid";
    static constexpr const char* BID = "#bid";
    static constexpr const char* MSG = "#msg";
    static constexpr const char* TIME = "#time";
    static constexpr const char* DURATION = "#duration";
    static constexpr const char* OID = "#oid";
    static constexpr const char* OP_TYPE = "#op_type";
    static constexpr const char* OP_SUC = "#op_suc";

    static constexpr const char* EVENT_AD_START = "#ad_start";
    static constexpr const char* EVENT_AD_SUCCESS = "#ad_success";
    static constexpr const char* EVENT_AD_FAIL = "#ad_fail";
    static constexpr const char* EVENT_CHOOSE_OPTION = "#choose_option";
    static constexpr const char* EVENT_NEXT_CHAPTER = "#next_chapter";
    static constexpr const char* EVENT_NEXT_CHAPTER_ERROR = "#error_nextchapter";
    static constexpr const char* EVENT_CHAPTER_DURATION = "#chapter_duration";
    static constexpr const char* EVENT_EXIT_CHAPTER = "#exit_chapter";
    static constexpr const char* EVENT_READ_DURATION = "#read_duration";
    static constexpr const char* EVENT_DEAD = "#end_dead";
    static constexpr const char* EVENT_END_FAIL = "#end_adventurefail";
    static constexpr const char* EVENT_PAUSE_END = "#end_pause";
    static constexpr const char* EVENT_BRANCH_END = "#end_branch";
    static constexpr const char* EVENT_BRANCH_END_CONTINUE = "#end_branch_continue";
    static constexpr const char* EVENT_ALL_END = "#end_all";
    static constexpr const char* EVENT_GOBACK_HOME = "#goback_home";
    static constexpr const char* EVENT_DISK_FULL = "#DiskFull";
    static constexpr const char* EVENT_MAIN_P3 = "#main_p3";
    static constexpr const char* EVENT_MAIN_064 = "#main_064";

    // The analytics service of this build.
    static inline std::shared_ptr<AnalyticsSdk> Sdk;

    // Starts the service with the client id, the store sub-channel and the version.
    static void Init(const std::string& clientId, const std::string& channel, const std::string& version);
    static void TrackEvent(const std::string& eventName, const Values& values = {});
    // After a successful server login: the decimal uid and the reader's name.
    static void SetUser(const std::string& uid, const std::string& name);
    // When the stored login is cleared.
    static void ClearUser();

    // The values of an ending event: "#cid" and "#bid" (when `withIds`),
    // "#time" as milliseconds since the stored reading start of the logged-in
    // reader and "#duration" as its text; "0" and "0" when no start is stored.
    static Values EndingValues(int chapterId, int branchId, bool withIds = true);
    // The values of a reading-time event: "#cid", "#time" in whole seconds
    // and "#duration" as its text.
    static Values DurationValues(int chapterId, double seconds);

    // Whether the caller runs on the main thread (true before the call queue knows it).
    static bool OnMainThread();
};
