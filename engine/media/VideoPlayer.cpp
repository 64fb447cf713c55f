/*
 * Runs playback as a state machine on the main thread, fed by a decoder working on its own thread.
 * Open replaces the decoder and enters Preparing; Update waits until it is ready, reports that,
 * and starts playback if Play was called meanwhile. From then on ShowDue advances mClock, fetches
 * the due picture and copies it into the texture, until the decoder is drained and Finish reports
 * the end or the error. Callbacks may call back into the player, so the state is set before they
 * run and checked again where more work follows.
 */
#include "engine/media/VideoPlayer.h"

#include <algorithm>

#include "engine/core/Time.h"
#include "engine/media/AudioClip.h"
#include "engine/media/AudioSource.h"
#include "engine/media/Texture.h"

namespace engine {

namespace {
    constexpr double kEpsilon = 1e-6;
}

void VideoPlayer::SetUrl(std::string path)
{
    // In Finished the same path still goes through Stop, which brings the player back to Idle.
    if (path == mUrl && mState == eState::Idle)
        return;
    Stop();
    mUrl = std::move(path);
}

void VideoPlayer::Prepare()
{
    if (mState == eState::Idle || mState == eState::Finished)
        Open();
}

void VideoPlayer::Play()
{
    switch (mState) {
    case eState::Prepared: StartPlayback(); break;
    case eState::Preparing: mPlayWhenPrepared = true; break;
    case eState::Idle:
    case eState::Finished:
    case eState::Playing:
        // Open calls Stop, which clears mPlayWhenPrepared, so the flag must be set after it.
        Open();
        mPlayWhenPrepared = true;
        break;
    }
}

// Leaves mError, mInfo, the counters and the texture as they are; Open resets the first three.
void VideoPlayer::Stop()
{
    mPlayWhenPrepared = false;
    mJustStarted = false;
    // Joins the worker; a read in progress is interrupted.
    mDecoder.reset();
    StopSound();
    mState = eState::Idle;
    mClock = 0;
}

double VideoPlayer::Length() const { return mInfo ? mInfo->duration : 0; }
int VideoPlayer::Width() const { return mInfo ? mInfo->width : 0; }
int VideoPlayer::Height() const { return mInfo ? mInfo->height : 0; }

void VideoPlayer::Open()
{
    Stop();
    mError.clear();
    mInfo.reset();
    mFramesShown = mFramesDropped = 0;
    mShownUntil = 0;
    mHasSound = false;
    VideoPlayerDecoder::Options options;
    options.decodeAudio = audioOutput;
    mDecoder = std::make_unique<VideoPlayerDecoder>(mUrl, options);
    mDecoder->Start();
    mState = eState::Preparing;
}

void VideoPlayer::Update()
{
    if (!mDecoder)
        return;
    if (!mInfo)
        mInfo = mDecoder->Info();
    if (mState == eState::Preparing) {
        if (!mDecoder->Ready())
            return;
        // A failure with pictures still queued is held back: they play first, and ShowDue reports
        // the error after the last one.
        if (mDecoder->Status() == VideoPlayerDecoder::eStatus::Failed && mDecoder->Drained()) {
            Finish(mDecoder->Error());
            return;
        }
        mState = eState::Prepared;
        // Calls a copy, so the callback may replace or clear prepareCompleted while it runs.
        if (auto prepared = prepareCompleted)
            prepared();
        // The callback may have stopped or restarted the player.
        if (mState != eState::Prepared || !mPlayWhenPrepared)
            return;
        StartPlayback();
    }
    if (mState == eState::Playing)
        ShowDue();
}

void VideoPlayer::StartPlayback()
{
    mPlayWhenPrepared = false;
    mState = eState::Playing;
    mClock = 0;
    mShownUntil = 0;
    mJustStarted = true;
    mSoundPaused = false;
    if (!mDecoder || !audioOutput)
        return;
    auto pcm = mDecoder->TakeAudio();
    if (!pcm)
        return;
    auto clip = AudioClip::FromPcm("video:" + mUrl, std::move(*pcm));
    if (!clip)
        return;
    // The source is kept for later playbacks; an expired token means it is gone and mAudio must
    // not be touched.
    if (!mAudio || mAudioAlive.expired()) {
        mAudio = GetNode()->AddComponent<AudioSource>();
        mAudioAlive = mAudio->AliveToken();
    }
    mAudio->SetLoop(false);
    mAudio->SetVolume(volume);
    mAudio->SetClip(std::move(clip));
    mAudio->Play();
    mHasSound = true;
}

void VideoPlayer::ShowDue()
{
    if (!mJustStarted) {
        double next = mClock + Time::deltaTime;
        // A decoder behind the clock holds it (and the sound) at the end of
        // the picture shown, so the next one is never late or skipped.
        if (mDecoder->Starving()) {
            // With a picture shown until 1.04, the clock at 1.03 and a step of 0.016, next is cut
            // from 1.046 to 1.04. The following update cannot move at all, so it counts as stalled
            // and pauses the sound. The max keeps the clock from running backwards.
            next = std::min(next, std::max(mShownUntil, mClock));
            bool stalled = next <= mClock + kEpsilon;
            if (mAudio && !mAudioAlive.expired() && stalled != mSoundPaused) {
                stalled ? mAudio->Pause() : mAudio->UnPause();
                mSoundPaused = stalled;
            }
        } else if (mAudio && !mAudioAlive.expired() && mSoundPaused) {
            mAudio->UnPause();
            mSoundPaused = false;
        }
        mClock = next;
    }
    mJustStarted = false;

    int dropped = 0;
    if (mDecoder->TakeDue(mClock, mFrame, dropped)) {
        mFramesDropped += dropped;
        ++mFramesShown;
        mShownUntil = mFrame.pts + mFrame.duration;
        if (!mTexture || mTexture->Width() != mFrame.width || mTexture->Height() != mFrame.height) {
            mTexture = Texture::Create(mFrame.width, mFrame.height);
            mTexture->name = "video";
        }
        mTexture->SetPixels(mFrame.rgba.data(), mFrame.width * 4);
        if (auto shown = frameShown)
            shown(mFrame.index, mFrame.pts);
        // The callback may have stopped the player.
        if (mState != eState::Playing || !mDecoder)
            return;
    }
    // The last picture stays for its full duration: one at 9.96 lasting 0.04 ends the playback at
    // 10.00.
    if (mDecoder->Drained() && mClock + kEpsilon >= mShownUntil) {
        bool failed = mDecoder->Status() == VideoPlayerDecoder::eStatus::Failed;
        Finish(failed ? mDecoder->Error() : std::string());
    }
}

void VideoPlayer::Finish(std::string error)
{
    // The state is final before a callback runs, so the callback can call Play again without being
    // overwritten here.
    mDecoder.reset();
    StopSound();
    mPlayWhenPrepared = false;
    mState = eState::Finished;
    mError = std::move(error);
    if (!mError.empty()) {
        if (auto failed = errorReceived)
            failed(mError);
        return;
    }
    if (auto ended = loopPointReached)
        ended();
}

void VideoPlayer::StopSound()
{
    mSoundPaused = false;
    // The source may have gone with the node first; it then stopped itself.
    if (mAudio && !mAudioAlive.expired() && !mAudio->IsDestroyed())
        mAudio->Stop();
}

void VideoPlayer::OnDestroy()
{
    mDecoder.reset();
    StopSound();
    mState = eState::Idle;
    Component::OnDestroy();
}

} // namespace engine
