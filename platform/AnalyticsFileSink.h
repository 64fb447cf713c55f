#pragma once
#include <cstdint>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "engine/json/Json.h"
#include "framework/MonoBase.h"
#include "platform/AnalyticsSdk.h"

// The desktop's analytics service: every event becomes a JSON line in the
// day's file "analytics/YYYYMMDD.jsonl" of the data directory; it stays on
// the reader's machine. Events may come from any thread into a locked queue;
// the main thread writes them once per frame. A day's file stops growing at
// its size cap, and a write that fails (folder unwritable, disk full) drops
// its events with one log line: the client goes on.
//
// When the reader agrees (asked once, after the first login), the lines are
// also sent in batches to the story server (command 60900, signed like every
// request) and a batch counts as sent only when the server took it.
class AnalyticsFileSink : public LogicBase, public AnalyticsSdk {
public:
    static constexpr const char* FOLDER = "analytics/";
    static constexpr const char* SENT_FILE = "analytics/sent.json";
    // 0 turns the file off; on by default.
    static constexpr const char* PREF_FILE = "sp_analytics_file";
    // Whether the reader agreed to send: absent = not asked yet, 0 no, 1 yes.
    static constexpr const char* PREF_UPLOAD = "sp_analytics_upload";
    static constexpr int CMD_COLLECT = 60900;
    static constexpr const char* UPLOAD_QUESTION
        = "是否把阅读统计（阅读时长、章节、结局、广告结果，不含密码和聊天内容）发送到故事服务器，帮助作者改进故事？可随时在设置中关闭。";

    struct Line {
        int64_t ts = 0;
        std::string uid;
        std::string event;
        std::map<std::string, std::string> values;
        std::string ver;
        std::string channel;
        DS_JSON(ts, uid, event, values, ver, channel)
    };

    static inline AnalyticsFileSink* Instance = nullptr;
    // Whether a reader is there to be asked (runs that read by themselves never ask).
    bool mAskUpload = true;

    // Makes this the analytics service behind DwpoUmengAna (until it is destroyed).
    void Install();

    void Awake() override;
    void Update() override;
    void OnApplicationQuit() override;
    void OnDestroy() override;

    // AnalyticsSdk (any thread for TrackEvent).
    void Init(const std::string& clientId, const std::string& channel, const std::string& version) override;
    void TrackEvent(const std::string& eventName, const std::map<std::string, std::string>& values) override;
    void SetUser(const std::string& uid, const std::string& name) override;
    void ClearUser() override;

    // Writes what waits in the queue (the frame does this).
    void Flush();
    // The day's file of a time in milliseconds since 1970 (local date).
    static std::string DayFile(int64_t ms);
    static std::string Folder();
    // Sends the next batch now if sending is agreed and nothing is in flight.
    void UploadNow();
    bool Uploading() const { return mUploading; }
    // Bytes of each file already taken by the server.
    const std::map<std::string, int64_t>& SentOffsets() const { return mSent; }
    size_t Dropped() const { return mDropped; }

private:
    bool FileOn() const;
    bool UploadAgreed() const;
    void AskUploadOnce();
    void WriteLines(std::vector<Line>& lines);
    bool OpenDay(const std::string& path);
    void CloseFile();
    void LoadSent();
    void SaveSent();
    void OnBatchDone(const std::string& file, int64_t endOffset, bool ok);

    std::mutex mQueueLock;
    std::vector<Line> mQueue;
    size_t mQueueDropped = 0;

    bool mStarted = false;
    std::string mVersion;
    std::string mChannel;
    std::string mUid;

    std::FILE* mFile = nullptr;
    std::string mFilePath;
    int64_t mFileSize = 0;
    bool mWriteFailing = false;
    std::string mFullDay;
    size_t mDropped = 0;

    std::map<std::string, int64_t> mSent;
    bool mSentLoaded = false;
    bool mUploading = false;
    double mNextUpload = 0;
    double mBackoff = 0;
    bool mAsked = false;
};
