/*
 * Collects analytics events in a locked queue, appends them as JSON lines to one file per local
 * day, and sends those files on in batches. TrackEvent fills the queue; Update empties it through
 * Flush and WriteLines and starts UploadNow when one is due. Init has to run before anything is
 * written; until then events wait in the queue. An upload reads back from the files, and a byte
 * offset per file, kept in mSent and saved to disk, marks what has been taken. At most one batch
 * is in flight, guarded by mUploading, and OnBatchDone decides when the next may go.
 */
#include "platform/AnalyticsFileSink.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/platform/AtomicFile.h"
#include "engine/platform/Preferences.h"
#include "framework/MsgRecords.h"
#include "net/commands/NetCommand.h"
#include "platform/DwpoUmengAna.h"
#include "startup/AppSettings.h"
#include "startup/GlobalGameConfig.h"
#include "startup/GlobalPath.h"

using engine::Log;
namespace fs = std::filesystem;

namespace {

// What the collector answers: how many events of the batch it kept.
struct JAnalyticsBatch {
    // The success handler reads neither count: a batch that was answered with success moves the
    // offset on, even if some of its events were skipped.
    int stored = 0;
    int skipped = 0;
    DS_JSON(stored, skipped)
};

constexpr CommandInfo kCollect { AnalyticsFileSink::CMD_COLLECT, eCommandBase::Game, eAnswerKind::AllSuccess, 0, false,
    eSendKind::Plain };

int64_t NowMs()
{
    // The wall clock is needed here, because DayFile turns this value into a calendar day.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

} // namespace

void AnalyticsFileSink::Awake() { Instance = this; }

void AnalyticsFileSink::Install()
{
    // The deleter does nothing, so the shared pointer does not own this object; OnDestroy has to
    // take it out again.
    DwpoUmengAna::Sdk = std::shared_ptr<AnalyticsSdk>(static_cast<AnalyticsSdk*>(this), [](AnalyticsSdk*) { });
}

void AnalyticsFileSink::OnDestroy()
{
    // Another service may have been installed since, and that one is left in place.
    if (DwpoUmengAna::Sdk.get() == this)
        DwpoUmengAna::Sdk.reset();
    // Flush comes before CloseFile because it may open a day's file. It writes nothing if Init
    // never ran.
    Flush();
    CloseFile();
    if (Instance == this)
        Instance = nullptr;
    LogicBase::OnDestroy();
}

void AnalyticsFileSink::OnApplicationQuit()
{
    // The quit's own events ("#exit_chapter", "#read_duration") are written now.
    Flush();
    if (mFile)
        std::fflush(mFile);
}

// The folder name is appended directly, so the data directory path has to end with a separator.
std::string AnalyticsFileSink::Folder() { return GlobalPath::GetDataDirectoryPath(false) + FOLDER; }

// Cuts milliseconds to seconds and formats the local date: 86,400,000 ms is 86,400 s, in UTC
// "19700102.jsonl". Year, month and day in this order make the names sort by age, which UploadNow
// relies on.
std::string AnalyticsFileSink::DayFile(int64_t ms)
{
    std::time_t t = static_cast<std::time_t>(ms / 1000);
    std::tm tm {};
    localtime_r(&t, &tm);
    char name[32];
    std::strftime(name, sizeof name, "%Y%m%d.jsonl", &tm);
    return name;
}

bool AnalyticsFileSink::FileOn() const { return engine::Preferences::Instance().GetInt(PREF_FILE, 1) != 0; }

// A missing answer reads as 0, so not having been asked counts as not agreed.
bool AnalyticsFileSink::UploadAgreed() const { return engine::Preferences::Instance().GetInt(PREF_UPLOAD, 0) == 1; }

void AnalyticsFileSink::Init(const std::string& clientId, const std::string& channel, const std::string& version)
{
    // The lock also covers mChannel and mVersion, which TrackEvent reads from other threads.
    std::lock_guard lock(mQueueLock);
    mChannel = channel;
    mVersion = version;
    // Events recorded before the start take the version and channel now known.
    for (auto& line : mQueue) {
        // Only empty fields are filled, so values an event already carries are kept.
        if (line.ver.empty())
            line.ver = version;
        if (line.channel.empty())
            line.channel = channel;
    }
    mStarted = true;
}

void AnalyticsFileSink::TrackEvent(const std::string& eventName, const std::map<std::string, std::string>& values)
{
    // The time is taken and the values are copied before the lock, which keeps the locked part
    // short for other threads.
    Line line;
    line.ts = NowMs();
    line.event = eventName;
    line.values = values;
    std::lock_guard lock(mQueueLock);
    // When the queue is full the new event is dropped and the older ones stay. Only a count is
    // kept here; Flush logs it.
    if (static_cast<int>(mQueue.size()) >= AppSettings::Current().analytics.maxQueued) {
        ++mQueueDropped;
        return;
    }
    line.uid = mUid;
    line.ver = mVersion;
    line.channel = mChannel;
    mQueue.push_back(std::move(line));
}

void AnalyticsFileSink::SetUser(const std::string& uid, const std::string& name)
{
    {
        // The inner block releases the lock before AskUploadOnce sends its message: a handler that
        // tracked an event in the same call would otherwise wait for this mutex forever. Events
        // already queued keep the user they were recorded with.
        std::lock_guard lock(mQueueLock);
        mUid = uid;
    }
    AskUploadOnce();
}

void AnalyticsFileSink::ClearUser()
{
    std::lock_guard lock(mQueueLock);
    mUid.clear();
}

void AnalyticsFileSink::AskUploadOnce()
{
    // mAsked stops a second dialog within this run; the stored key stops it in later runs,
    // whichever answer was given.
    if (mAsked || !mAskUpload || !AppSettings::Current().analytics.offerUpload || engine::Preferences::Instance().HasKey(PREF_UPLOAD))
        return;
    mAsked = true;
    auto dialog = std::make_shared<MsgUIDialog>();
    dialog->ShowText = UPLOAD_QUESTION;
    dialog->LeftText = "同意";
    dialog->RightText = "不用了";
    dialog->CanClickDismiss = false;
    // The dialog can outlive this object, so the answer is stored in any case but the member is
    // touched only while the token is alive.
    auto alive = AliveToken();
    dialog->FunSure = [this, alive] {
        engine::Preferences::Instance().SetInt(PREF_UPLOAD, 1);
        if (!alive.expired())
            mNextUpload = 0;
    };
    dialog->FunCancle = [] { engine::Preferences::Instance().SetInt(PREF_UPLOAD, 0); };
    SendMsg(std::static_pointer_cast<MsgBase>(dialog));
}

void AnalyticsFileSink::Update()
{
    Flush();
    // The preference is looked up only after the cheaper tests have passed, as this runs each
    // frame.
    if (mStarted && !mUploading && engine::Time::realtimeSinceStartup >= mNextUpload && UploadAgreed()
        && GlobalGameConfig::Instance().IsLogin())
        UploadNow();
}

// Swaps the queue out under the lock and writes after releasing it, so threads that track events
// do not wait for the disk.
void AnalyticsFileSink::Flush()
{
    std::vector<Line> lines;
    size_t queueDropped = 0;
    {
        std::lock_guard lock(mQueueLock);
        // Before Init the queue is left as it is, so early events can still receive their version
        // and channel.
        if (!mStarted || mQueue.empty())
            return;
        lines.swap(mQueue);
        queueDropped = std::exchange(mQueueDropped, 0);
    }
    if (queueDropped > 0) {
        mDropped += queueDropped;
        Log::Warning("统计事件过多，丢弃 " + std::to_string(queueDropped) + " 条");
    }
    // With the file turned off the lines taken from the queue are discarded here. They are not
    // counted as dropped, and as uploads read the files, they are not sent either.
    if (!FileOn())
        return;
    WriteLines(lines);
}

bool AnalyticsFileSink::OpenDay(const std::string& path)
{
    CloseFile();
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    // Append mode continues the day's file of an earlier run. A folder that could not be created
    // shows up as a failure here.
    std::FILE* f = std::fopen(path.c_str(), "ab");
    if (!f)
        return false;
    // Where an appending stream starts is up to the platform, so the end is sought explicitly; the
    // size then counts earlier runs toward the cap.
    std::fseek(f, 0, SEEK_END);
    long size = std::ftell(f);
    mFile = f;
    mFilePath = path;
    mFileSize = size > 0 ? size : 0;
    // A line cut short by an earlier failed write is ended before the next one.
    if (mFileSize > 0) {
        // The open handle can only append, so the last byte is read through a second one. The
        // added newline keeps the next event from being glued to the broken line.
        std::ifstream in(path, std::ios::binary);
        in.seekg(mFileSize - 1);
        char last = '\n';
        if (in.get(last) && last != '\n' && std::fputc('\n', mFile) != EOF)
            ++mFileSize;
    }
    return true;
}

// Clearing the path matters as much as closing: WriteLines compares it to decide whether a file
// has to be opened.
void AnalyticsFileSink::CloseFile()
{
    if (mFile)
        std::fclose(mFile);
    mFile = nullptr;
    mFilePath.clear();
    mFileSize = 0;
}

// Sorts each line into one of three outcomes: written, lost to an error, or refused because the
// day's file is full. The last two add to mDropped.
void AnalyticsFileSink::WriteLines(std::vector<Line>& lines)
{
    const int64_t cap = AppSettings::Current().analytics.maxFileBytes;
    const std::string folder = Folder();
    size_t written = 0, lost = 0, full = 0;
    std::string fullDay;
    for (auto& line : lines) {
        std::string day = DayFile(line.ts);
        std::string path = folder + day;
        // The day comes from the event's own time, so a queue that spans midnight is split over
        // two files. After a failed open the path is empty and the next line tries again.
        if (path != mFilePath && !OpenDay(path)) {
            ++lost;
            continue;
        }
        std::string text = engine::json::Write(line);
        text += '\n';
        // Reaching the cap exactly is allowed: with a cap of 1000 and 950 bytes used, a 50-byte
        // line fits and one of 51 does not. A shorter line later may still fit.
        if (mFileSize + static_cast<int64_t>(text.size()) > cap) {
            ++full;
            fullDay = day;
            continue;
        }
        if (std::fwrite(text.data(), 1, text.size(), mFile) != text.size()) {
            ++lost;
            continue;
        }
        mFileSize += static_cast<int64_t>(text.size());
        ++written;
    }
    // Flushing at each call also lets UploadNow see the lines, since it reads the file through a
    // separate handle.
    if (mFile && std::fflush(mFile) != 0) {
        // The buffered lines may be gone (a full disk tells only now).
        lost += written;
        written = 0;
        CloseFile();
    }
    if (full > 0) {
        mDropped += full;
        // Remembering the day limits the warning to one while events of that full day keep coming.
        if (fullDay != mFullDay) {
            mFullDay = fullDay;
            Log::Warning("统计文件已达上限，今天之后的事件不再记录：" + fullDay);
        }
    }
    if (lost > 0) {
        mDropped += lost;
        // Only the first of a run of failures is logged; a later successful write clears the mark.
        // Closing the file makes the next call open and measure it again.
        if (!mWriteFailing)
            Log::Error("统计写入失败，丢弃 " + std::to_string(lost) + " 条：" + folder);
        mWriteFailing = true;
        CloseFile();
    } else if (written > 0) {
        mWriteFailing = false;
    }
}

void AnalyticsFileSink::LoadSent()
{
    if (mSentLoaded)
        return;
    // Set before reading, so a missing or unreadable record is not tried again at each upload;
    // sending then starts from offset 0.
    mSentLoaded = true;
    std::ifstream in(GlobalPath::GetDataDirectoryPath(false) + SENT_FILE, std::ios::binary);
    if (!in)
        return;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto parsed = engine::json::Parse<std::map<std::string, int64_t>>(text);
    if (parsed)
        mSent = std::move(parsed.Value());
    else
        Log::Warning("统计发送记录无法读取，从头发送：" + parsed.Error());
}

void AnalyticsFileSink::SaveSent()
{
    std::error_code ec;
    fs::create_directories(Folder(), ec);
    // A failed save is only logged: the offsets in memory still hold for this run, but the next
    // run starts from the older record.
    if (auto st = engine::AtomicFile::Write(GlobalPath::GetDataDirectoryPath(false) + SENT_FILE, engine::json::Write(mSent)); !st)
        Log::Warning("统计发送记录写入失败：" + st.Error());
}

void AnalyticsFileSink::UploadNow()
{
    if (mUploading)
        return;
    // Brings waiting events into the files first, as batches are cut from the files alone.
    Flush();
    if (mFile)
        std::fflush(mFile);
    LoadSent();
    const auto& settings = AppSettings::Current().analytics;
    // This wait applies if nothing is found to send; when a batch does go out, OnBatchDone sets
    // the time anew.
    mNextUpload = engine::Time::realtimeSinceStartup + settings.uploadSeconds;
    std::vector<std::string> files;
    std::error_code ec;
    for (fs::directory_iterator it(Folder(), ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec) && it->path().extension() == ".jsonl")
            files.push_back(it->path().filename().string());
    // Name order is date order here, so the oldest day is sent first.
    std::sort(files.begin(), files.end());
    // Files that are gone need no record.
    for (auto it = mSent.begin(); it != mSent.end();)
        it = std::find(files.begin(), files.end(), it->first) == files.end() ? mSent.erase(it) : std::next(it);

    for (const auto& name : files) {
        int64_t size = static_cast<int64_t>(fs::file_size(Folder() + name, ec));
        if (ec)
            continue;
        // A file without a record gets an entry of 0. The reference stays valid because the map is
        // not erased from in this loop.
        int64_t& offset = mSent[name];
        if (offset > size)
            offset = 0; // a new file under an old name
        if (offset >= size)
            continue;
        std::ifstream in(Folder() + name, std::ios::binary);
        in.seekg(offset);
        std::string chunk(static_cast<size_t>(std::min<int64_t>(size - offset, settings.batchBytes)), '\0');
        in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        chunk.resize(static_cast<size_t>(in.gcount()));
        // Whole lines only, at most batchEvents of them.
        size_t end = 0;
        int count = 0;
        // end lands just behind the last counted newline: for "a\nb\nc" it is 4 with a count of 2,
        // and "c" waits for a later batch.
        for (size_t at = chunk.find('\n'); at != std::string::npos && count < settings.batchEvents; at = chunk.find('\n', at + 1)) {
            end = at + 1;
            ++count;
        }
        if (count == 0) {
            if (static_cast<int64_t>(chunk.size()) < settings.batchBytes)
                continue; // a line still being written
            // One line longer than a batch: it is never sent.
            std::string rest;
            in.clear();
            in.seekg(offset);
            std::getline(in, rest);
            // getline removes the newline, so the 1 steps over it as well.
            offset += static_cast<int64_t>(rest.size()) + 1;
            SaveSent();
            continue;
        }
        chunk.resize(end);
        // Fixed by value now, because the file may grow while the batch is on its way.
        const int64_t endOffset = offset + static_cast<int64_t>(end);
        // The name is built from file and start offset, so a batch retried after a failure carries
        // the same name, for example "19700102.jsonl:0".
        const std::string batch = name + ":" + std::to_string(offset);
        // Set before Send, so that an answer arriving within that call is not overwritten.
        mUploading = true;
        auto alive = AliveToken();
        auto msg = MsgNetHttp::Create(CMD_COLLECT, 0);
        msg->AddBusinfo("batch", batch).AddBusinfo("events", chunk);
        NetCommand<JAnalyticsBatch>(msg, kCollect)
            .OnFail([this, alive, name, endOffset](const std::string& error) {
                if (!alive.expired()) {
                    Log::Warning("统计发送失败：" + error);
                    OnBatchDone(name, endOffset, false);
                }
            })
            .OnSuccess([this, alive, name, endOffset](ResponseInfo<JAnalyticsBatch>&) {
                if (!alive.expired())
                    OnBatchDone(name, endOffset, true);
            })
            .Send(this);
        return;
    }
}

void AnalyticsFileSink::OnBatchDone(const std::string& file, int64_t endOffset, bool ok)
{
    mUploading = false;
    const double interval = AppSettings::Current().analytics.uploadSeconds;
    if (!ok) {
        // A collector that is down is asked less and less often, up to every ten minutes.
        mBackoff = std::min(600.0, std::max(interval, mBackoff * 2));
        // With an interval of 60 s, failures in a row wait 60, 120, 240, 480 and then 600 s. A
        // success resets the series.
        mNextUpload = engine::Time::realtimeSinceStartup + mBackoff;
        return;
    }
    mBackoff = 0;
    // The offset moves only here, after success, so a failed batch is read again from the same
    // place.
    mSent[file] = endOffset;
    SaveSent();
    // More may wait: the next batch goes at the next frame.
    mNextUpload = 0;
}
