#pragma once
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/media/VideoPlayerDecoder.h"

namespace engine {

class AudioSource;
class Texture;

// A video to play, when it is handed around as an object rather than a path.
struct VideoClip {
    std::string path;
};

// Plays a video file into a texture: a worker decodes it (VideoPlayerDecoder)
// and each frame the main thread puts the picture that is due on the engine
// clock into Texture(). The sound, when the file has one, plays through the
// audio mixer on an AudioSource of the same node, started with the first
// picture. A video plays once (no looping). The end is reported once by
// loopPointReached; a missing or broken file is reported by errorReceived
// instead, and that too ends the playback. Callbacks run from Update on the
// main thread, never from inside Prepare, Play or Stop.
//
// When the decoder falls behind, the clock (and the sound) waits for the
// next picture rather than skipping ahead, so pictures are never shown early
// or out of order; a main thread that falls behind drops pictures that were
// due meanwhile (FramesDropped) and shows the newest one.
class VideoPlayer : public Component {
public:
    enum class eState { Idle, Preparing, Prepared, Playing, Finished };

    std::function<void()> prepareCompleted;
    std::function<void()> loopPointReached;
    std::function<void(const std::string&)> errorReceived;
    // After each picture is put into the texture: its number in the file and
    // its presentation time.
    std::function<void(int index, double pts)> frameShown;
    // Plays the file's sound (off: pictures only).
    bool audioOutput = true;
    float volume = 1.0f;

    // A new source stops what plays; it is opened by Prepare or Play.
    void SetUrl(std::string path);
    const std::string& Url() const { return mUrl; }

    // Opens the file and starts decoding; prepareCompleted follows once the
    // first picture (and the sound) is ready.
    void Prepare();
    // Plays from the start as soon as it is prepared (preparing first if needed).
    void Play();
    // Stops at once without reporting anything; the texture keeps its last picture.
    void Stop();

    eState State() const { return mState; }
    bool IsPrepared() const { return mState == eState::Prepared || mState == eState::Playing; }
    bool IsPlaying() const { return mState == eState::Playing; }
    bool IsFinished() const { return mState == eState::Finished; }
    // Whether the last playback ended in an error, and its text.
    bool Failed() const { return !mError.empty(); }
    const std::string& ErrorText() const { return mError; }

    // Seconds of video played (the clock the pictures are due on).
    double Time() const { return mClock; }
    // Seconds the file says it lasts, 0 before it is open or when unknown.
    double Length() const;
    int Width() const;
    int Height() const;
    // The sound is playing along (the file has one and it decoded).
    bool HasAudio() const { return mHasSound; }
    int FramesShown() const { return mFramesShown; }
    int FramesDropped() const { return mFramesDropped; }
    // The output surface: made when the first picture arrives.
    const std::shared_ptr<Texture>& GetTexture() const { return mTexture; }

    void Update() override;
    void OnDestroy() override;

private:
    void Open();
    void StartPlayback();
    void ShowDue();
    void Finish(std::string error);
    void StopSound();

    std::string mUrl;
    eState mState = eState::Idle;
    bool mPlayWhenPrepared = false;
    // The first update after playback starts shows the first picture at 0.
    bool mJustStarted = false;
    bool mSoundPaused = false;
    bool mHasSound = false;
    double mClock = 0;
    // Presentation end of the last picture shown.
    double mShownUntil = 0;
    int mFramesShown = 0;
    int mFramesDropped = 0;
    std::string mError;
    std::unique_ptr<VideoPlayerDecoder> mDecoder;
    std::optional<VideoInfo> mInfo;
    VideoFrame mFrame;
    std::shared_ptr<Texture> mTexture;
    AudioSource* mAudio = nullptr;
    std::weak_ptr<void> mAudioAlive;
};

} // namespace engine
