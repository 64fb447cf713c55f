#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/media/AudioPcm.h"

namespace engine {

// One decoded picture of a video: RGBA rows from the top, its presentation
// time from the video's start and how long it stays up.
struct VideoFrame {
    int index = 0;
    double pts = 0;
    double duration = 0;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba; // width × 4 bytes per row
};

// What the file says about itself once its header is read.
struct VideoInfo {
    int width = 0;
    int height = 0;
    double frameRate = 0;
    // Seconds, 0 when the container does not say.
    double duration = 0;
    bool hasAudio = false;
};

// Reads a video file with FFmpeg on a worker thread of its own: first its
// whole sound track (short story videos; the mixer plays clips held in
// memory), then its pictures, converted to RGBA, at most `aheadFrames` ahead
// of what the main thread has taken. The main thread only polls; nothing
// here calls back. Used by VideoPlayer; tests drive it directly too.
class VideoPlayerDecoder {
public:
    struct Options {
        bool decodeAudio = true;
        int aheadFrames = 6;
        // Pictures larger than this are scaled down (aspect kept) so a huge
        // file cannot take the memory of a few frames' worth of 8K pictures.
        int maxWidth = 2048;
        int maxHeight = 2048;
    };
    enum class eStatus { Opening, Running, Ended, Failed };

    VideoPlayerDecoder(std::string path, Options options);
    explicit VideoPlayerDecoder(std::string path)
        : VideoPlayerDecoder(std::move(path), Options {})
    {
    }
    // Stops the worker and waits for it.
    ~VideoPlayerDecoder();
    VideoPlayerDecoder(const VideoPlayerDecoder&) = delete;
    VideoPlayerDecoder& operator=(const VideoPlayerDecoder&) = delete;

    void Start();
    // Asks the worker to stop and waits for it; a blocked read is interrupted.
    void Stop();

    // ---- main thread ----
    eStatus Status() const;
    std::string Error() const;
    std::optional<VideoInfo> Info() const;
    // The sound is decoded (or there is none) and the first picture is
    // waiting, or the worker has finished.
    bool Ready() const;
    // The decoded sound, once; none when the file has none or it failed.
    std::optional<PcmBuffer> TakeAudio();
    // Takes the newest waiting picture due at `clock` into `out` (its old
    // buffer is reused by the worker); older due pictures are counted in
    // `dropped` and recycled. False when none is due.
    bool TakeDue(double clock, VideoFrame& out, int& dropped);
    // No picture is waiting though more will come.
    bool Starving() const;
    // The worker has finished (ended or failed) and every picture is taken.
    bool Drained() const;

private:
    void Run();
    void Fail(std::string error);
    static int Interrupt(void* self);

    std::string mPath;
    Options mOptions;
    std::thread mThread;
    std::atomic<bool> mStop { false };

    mutable std::mutex mMutex; // guards everything below
    std::condition_variable mRoom;
    eStatus mStatus = eStatus::Opening;
    std::string mError;
    std::optional<VideoInfo> mInfo;
    bool mAudioDone = false;
    std::optional<PcmBuffer> mAudio;
    std::deque<VideoFrame> mFrames;
    std::vector<std::vector<uint8_t>> mFreeBuffers;

};

} // namespace engine
