/*
 * Decodes a video file on a worker thread into a bounded queue of RGBA pictures, after decoding
 * its whole sound track. Run opens the file, publishes the VideoInfo, stores the sound, then reads
 * packets and queues converted pictures, waiting whenever the queue is full. The main thread polls
 * Ready, Starving and Drained and takes pictures with TakeDue, which makes room and hands used
 * pixel buffers back. The results and the status are shared under mMutex, while mStop is also read
 * without it to interrupt reading. FFmpeg is reached through a table of function pointers that Av
 * fills on first use, so its error must be checked before any other call.
 */
#include "engine/media/VideoPlayerDecoder.h"

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <string_view>

#include "engine/core/Log.h"
#include "engine/core/Result.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace engine {

namespace {
    // FFmpeg is opened the first time a video plays rather than with the
    // program: its libraries and theirs (some seventy) would otherwise all be
    // loaded and linked before main, at every start, for a video few starts show.
#define DS_AV_FUNCTIONS(X) \
    X(avutil, av_channel_layout_default) \
    X(avutil, av_channel_layout_uninit) \
    X(avutil, av_frame_alloc) \
    X(avutil, av_frame_free) \
    X(avutil, av_frame_unref) \
    X(avutil, av_log_set_level) \
    X(avutil, av_strerror) \
    X(avcodec, av_packet_alloc) \
    X(avcodec, av_packet_free) \
    X(avcodec, av_packet_unref) \
    X(avcodec, avcodec_alloc_context3) \
    X(avcodec, avcodec_find_decoder) \
    X(avcodec, avcodec_free_context) \
    X(avcodec, avcodec_get_name) \
    X(avcodec, avcodec_open2) \
    X(avcodec, avcodec_parameters_to_context) \
    X(avcodec, avcodec_receive_frame) \
    X(avcodec, avcodec_send_packet) \
    X(avformat, av_find_best_stream) \
    X(avformat, av_read_frame) \
    X(avformat, avformat_alloc_context) \
    X(avformat, avformat_close_input) \
    X(avformat, avformat_find_stream_info) \
    X(avformat, avformat_open_input) \
    X(swresample, swr_alloc_set_opts2) \
    X(swresample, swr_convert) \
    X(swresample, swr_free) \
    X(swresample, swr_get_out_samples) \
    X(swresample, swr_init) \
    X(swscale, sws_getCachedContext) \
    X(swscale, sws_freeContext) \
    X(swscale, sws_scale)

    // One pointer for each function in the list, typed from the FFmpeg headers. A pointer stays
    // null when loading stopped before reaching it.
    struct AvLibrary {
#define DS_AV_MEMBER(lib, name) decltype(&::name) name = nullptr;
        DS_AV_FUNCTIONS(DS_AV_MEMBER)
#undef DS_AV_MEMBER
        // Empty when every function was found.
        std::string error;
    };

    AvLibrary LoadAv()
    {
        AvLibrary av;
        struct Library {
            const char* name;
            int major;
            void* handle = nullptr;
        };
        // Libraries that others depend on come first, so a missing one is named itself rather than
        // through a library that needs it.
        Library libraries[] = { { "avutil", LIBAVUTIL_VERSION_MAJOR }, { "swresample", LIBSWRESAMPLE_VERSION_MAJOR },
            { "swscale", LIBSWSCALE_VERSION_MAJOR }, { "avcodec", LIBAVCODEC_VERSION_MAJOR }, { "avformat", LIBAVFORMAT_VERSION_MAJOR } };
        for (auto& library : libraries) {
            // The major version the program was built against: its interface.
            std::string soname = std::string("lib") + library.name + ".so." + std::to_string(library.major);
            // RTLD_NOW makes unresolved symbols fail here instead of in the middle of playback.
            // RTLD_LOCAL keeps the symbols out of the global scope, so they are looked up through
            // the handle.
            library.handle = ::dlopen(soname.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (!library.handle) {
                // dlerror must be read before another dl call replaces its text, and it may return
                // null.
                const char* why = ::dlerror();
                av.error = "the video library " + soname + " cannot be opened" + (why ? std::string(": ") + why : std::string());
                return av;
            }
        }
        auto handle = [&](std::string_view name) {
            for (auto& library : libraries)
                if (name == library.name)
                    return library.handle;
            return static_cast<void*>(nullptr);
        };
// Looks a function up in the library it is listed under. After the first failure the remaining
// lookups do nothing, so the error names the first missing function.
#define DS_AV_FIND(lib, name) \
    if (av.error.empty()) { \
        av.name = reinterpret_cast<decltype(&::name)>(::dlsym(handle(#lib), #name)); \
        if (!av.name) \
            av.error = "the video library lib" #lib " has no " #name; \
    }
        DS_AV_FUNCTIONS(DS_AV_FIND)
#undef DS_AV_FIND
        // The libraries stay loaded for the rest of the run.
        return av;
    }

    const AvLibrary& Av()
    {
        // A static local is initialised once even if several workers arrive together; the others
        // wait. A failed load is kept too, so it is not tried again during the run.
        static const AvLibrary av = LoadAv();
        return av;
    }


    // The deleters below pass the address of their own parameter where FFmpeg wants a pointer to a
    // pointer: it nulls that copy, not the unique_ptr's, which is giving the pointer up anyway.
    struct FormatCloser {
        void operator()(AVFormatContext* f) const { Av().avformat_close_input(&f); }
    };
    struct CodecCloser {
        void operator()(AVCodecContext* c) const { Av().avcodec_free_context(&c); }
    };
    struct PacketFree {
        void operator()(AVPacket* p) const { Av().av_packet_free(&p); }
    };
    struct FrameFree {
        void operator()(AVFrame* f) const { Av().av_frame_free(&f); }
    };
    struct SwsFree {
        void operator()(SwsContext* s) const { Av().sws_freeContext(s); }
    };
    struct SwrFree {
        void operator()(SwrContext* s) const { Av().swr_free(&s); }
    };
    using FormatPtr = std::unique_ptr<AVFormatContext, FormatCloser>;
    using CodecPtr = std::unique_ptr<AVCodecContext, CodecCloser>;
    using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;
    using FramePtr = std::unique_ptr<AVFrame, FrameFree>;

    std::string AvError(int code)
    {
        char text[AV_ERROR_MAX_STRING_SIZE] = {};
        Av().av_strerror(code, text, sizeof text);
        return text;
    }

    Result<FormatPtr> OpenInput(const std::string& path, AVIOInterruptCB interrupt)
    {
        // The context is allocated by hand so that the interrupt callback is already set while the
        // file is being opened, which can itself block.
        AVFormatContext* raw = Av().avformat_alloc_context();
        if (!raw)
            return Result<FormatPtr>::Fail("out of memory");
        raw->interrupt_callback = interrupt;
        // On failure the context is freed by the call.
        if (int rc = Av().avformat_open_input(&raw, path.c_str(), nullptr, nullptr); rc < 0)
            return Result<FormatPtr>::Fail("cannot open " + path + ": " + AvError(rc));
        // Ownership starts only after the open succeeded; taking it earlier would free the context
        // twice on failure.
        FormatPtr format(raw);
        if (int rc = Av().avformat_find_stream_info(raw, nullptr); rc < 0)
            return Result<FormatPtr>::Fail("cannot read the streams of " + path + ": " + AvError(rc));
        return format;
    }

    Result<CodecPtr> OpenDecoder(const AVStream* stream, int threads)
    {
        const AVCodec* codec = Av().avcodec_find_decoder(stream->codecpar->codec_id);
        if (!codec)
            return Result<CodecPtr>::Fail(std::string("no decoder for ") + Av().avcodec_get_name(stream->codecpar->codec_id));
        CodecPtr ctx(Av().avcodec_alloc_context3(codec));
        if (!ctx)
            return Result<CodecPtr>::Fail("out of memory");
        if (int rc = Av().avcodec_parameters_to_context(ctx.get(), stream->codecpar); rc < 0)
            return Result<CodecPtr>::Fail("bad codec parameters: " + AvError(rc));
        // The time base lets the decoder interpret packet stamps. It and the thread count must be
        // set before avcodec_open2.
        ctx->pkt_timebase = stream->time_base;
        ctx->thread_count = threads;
        if (int rc = Av().avcodec_open2(ctx.get(), codec, nullptr); rc < 0)
            return Result<CodecPtr>::Fail(std::string("cannot open the ") + codec->name + " decoder: " + AvError(rc));
        return ctx;
    }

    // A stamp of 3600 in a base of 1/90000 gives 0.04 seconds.
    double Seconds(int64_t ts, AVRational base) { return static_cast<double>(ts) * av_q2d(base); }

    // Only `keep` is read from the file; the other streams are skipped unread.
    void DiscardAllBut(AVFormatContext* format, int keep)
    {
        for (unsigned i = 0; i < format->nb_streams; ++i)
            format->streams[i]->discard = static_cast<int>(i) == keep ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    }

    // The whole sound track as float samples (mono or stereo at the track's
    // rate), lined up with the pictures' clock starting at `videoStart`.
    Result<PcmBuffer> DecodeAudio(const std::string& path, AVIOInterruptCB interrupt, const std::atomic<bool>& stop,
        double videoStart)
    {
        // Opens the file a second time with its own context, so reading the sound to its end does
        // not move the reader of the pictures.
        auto format = OpenInput(path, interrupt);
        if (!format)
            return Result<PcmBuffer>::Fail(format.Error());
        AVFormatContext* fmt = format->get();
        int ai = Av().av_find_best_stream(fmt, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
        if (ai < 0)
            return Result<PcmBuffer>::Fail("no sound track");
        DiscardAllBut(fmt, ai);
        AVStream* stream = fmt->streams[ai];
        auto decoder = OpenDecoder(stream, 1);
        if (!decoder)
            return Result<PcmBuffer>::Fail(decoder.Error());
        AVCodecContext* ctx = decoder->get();
        if (ctx->sample_rate <= 0 || ctx->ch_layout.nb_channels <= 0)
            return Result<PcmBuffer>::Fail("the sound track has no format");
        // Such a track gives only a channel count, not which speaker each channel is for. The
        // usual layout for that count is put in its place, and the count is saved first because
        // uninit clears it.
        if (ctx->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
            int channels = ctx->ch_layout.nb_channels;
            Av().av_channel_layout_uninit(&ctx->ch_layout);
            Av().av_channel_layout_default(&ctx->ch_layout, channels);
        }

        PcmBuffer pcm;
        // Mono stays mono; anything wider is mixed down to stereo, so six channels become two.
        pcm.channels = std::min(ctx->ch_layout.nb_channels, 2);
        pcm.frequency = ctx->sample_rate;
        AVChannelLayout outLayout {};
        Av().av_channel_layout_default(&outLayout, pcm.channels);
        SwrContext* rawSwr = nullptr;
        // Input and output rates are equal, so only the sample format and the channels are
        // converted.
        int rc = Av().swr_alloc_set_opts2(&rawSwr, &outLayout, AV_SAMPLE_FMT_FLT, pcm.frequency, &ctx->ch_layout, ctx->sample_fmt,
            ctx->sample_rate, 0, nullptr);
        std::unique_ptr<SwrContext, SwrFree> swr(rawSwr);
        if (rc < 0 || !swr || Av().swr_init(swr.get()) < 0)
            return Result<PcmBuffer>::Fail("cannot convert the sound track");

        PacketPtr packet(Av().av_packet_alloc());
        FramePtr frame(Av().av_frame_alloc());
        std::optional<double> firstPts;
        bool full = false;
        // Converts one block onto the end of pcm.samples. The buffer first grows to the upper
        // bound, then shrinks to what was really written: 2000 stereo samples with room for 1024
        // frames grow to 4048, and 1000 converted frames leave 4000.
        auto append = [&](const uint8_t** input, int inSamples) {
            int room = Av().swr_get_out_samples(swr.get(), inSamples);
            if (room <= 0)
                return;
            size_t old = pcm.samples.size();
            pcm.samples.resize(old + static_cast<size_t>(room) * pcm.channels);
            // Taken after the resize, which may have moved the buffer.
            auto* out = reinterpret_cast<uint8_t*>(pcm.samples.data() + old);
            int got = Av().swr_convert(swr.get(), &out, room, input, inSamples);
            // A conversion error is negative and counts as nothing written, so only this block is
            // lost.
            pcm.samples.resize(old + static_cast<size_t>(std::max(got, 0)) * pcm.channels);
            if (static_cast<int64_t>(pcm.samples.size()) > kMaxDecodedSamples) {
                // The division rounds down to whole frames, so the cut does not separate left from
                // right.
                pcm.samples.resize(static_cast<size_t>(kMaxDecodedSamples / pcm.channels * pcm.channels));
                full = true;
            }
        };
        auto receive = [&] {
            // Any nonzero result ends the loop, whether the decoder wants more input, is at its
            // end or failed.
            while (!full && Av().avcodec_receive_frame(ctx, frame.get()) == 0) {
                if (!firstPts && frame->best_effort_timestamp != AV_NOPTS_VALUE)
                    firstPts = Seconds(frame->best_effort_timestamp, stream->time_base);
                append(const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
                Av().av_frame_unref(frame.get());
            }
        };
        while (!stop && !full) {
            rc = Av().av_read_frame(fmt, packet.get());
            if (rc < 0)
                break; // the end, or a broken tail: the pictures' reader reports that
            if (packet->stream_index == ai && Av().avcodec_send_packet(ctx, packet.get()) >= 0)
                receive();
            Av().av_packet_unref(packet.get());
        }
        // An interrupted read looks like any other read error above, so stop has to be checked
        // before the result is used.
        if (stop)
            return Result<PcmBuffer>::Fail("stopped");
        if (!full) {
            // The null packet makes the decoder give out the frames it still holds; the empty
            // append then does the same for the converter. A full buffer needs neither.
            Av().avcodec_send_packet(ctx, nullptr);
            receive();
            append(nullptr, 0);
        }
        if (full)
            Log::Warning("视频声音过长，只播放开头: " + path);

        // A track that starts after the pictures begins with silence; one
        // that starts before them loses its head.
        double offset = firstPts.value_or(videoStart) - videoStart;
        // Sound starting 0.5 seconds after the pictures at 48000 Hz in stereo gives 24000 frames,
        // so 48000 zero samples go in front. Counting in frames before multiplying by the channels
        // keeps left and right in place. With no stamp at all the offset is 0 and nothing moves.
        auto frames = static_cast<int64_t>(std::llround(std::abs(offset) * pcm.frequency));
        auto shift = static_cast<size_t>(std::min<int64_t>(frames * pcm.channels, kMaxDecodedSamples));
        if (offset > 0)
            pcm.samples.insert(pcm.samples.begin(), shift, 0.0f);
        else if (offset < 0)
            pcm.samples.erase(pcm.samples.begin(), pcm.samples.begin() + std::min(shift, pcm.samples.size()));
        if (pcm.samples.empty())
            return Result<PcmBuffer>::Fail("the sound track is empty");
        return pcm;
    }

} // namespace

VideoPlayerDecoder::VideoPlayerDecoder(std::string path, Options options)
    : mPath(std::move(path)), mOptions(options)
{
    // With a limit of 0 the wait in Run would only end on a stop, and no picture would ever be
    // queued.
    mOptions.aheadFrames = std::max(mOptions.aheadFrames, 1);
}

// The worker uses this object, and destroying a std::thread that is still joinable ends the
// program, so the join must come first.
VideoPlayerDecoder::~VideoPlayerDecoder() { Stop(); }

// A second call while the thread is there does nothing. Nothing here clears mStop, so a stopped
// decoder is not started again; VideoPlayer makes a new one for each opening.
void VideoPlayerDecoder::Start()
{
    if (mThread.joinable())
        return;
    mThread = std::thread([this] { Run(); });
}

void VideoPlayerDecoder::Stop()
{
    {
        std::lock_guard lock(mMutex);
        // Set under the mutex so that the worker cannot test the flag, miss the notification and
        // then sleep forever.
        mStop = true;
    }
    // The lock is already released: the worker needs it to wake and leave, so joining while
    // holding it would deadlock.
    mRoom.notify_all();
    if (mThread.joinable())
        mThread.join();
}

// FFmpeg calls this during blocking reads, and a nonzero answer aborts them. It takes no lock, so
// it relies on mStop being atomic.
int VideoPlayerDecoder::Interrupt(void* self) { return static_cast<VideoPlayerDecoder*>(self)->mStop ? 1 : 0; }

// Leaves the queued pictures in place, so Drained stays false until they have been taken. It locks
// mMutex itself and is called without it held.
void VideoPlayerDecoder::Fail(std::string error)
{
    std::lock_guard lock(mMutex);
    mStatus = eStatus::Failed;
    mError = std::move(error);
    mAudioDone = true;
}

// The worker's whole life. An early return after Fail leaves a status to report; a return because
// of mStop leaves none, since whoever stopped the decoder no longer waits for one.
void VideoPlayerDecoder::Run()
{
    const AvLibrary& av = Av();
    if (!av.error.empty()) {
        Fail(av.error);
        return;
    }
    // The library's own chatter would go to stderr; what matters comes back
    // as our error texts.
    static std::once_flag quiet;
    std::call_once(quiet, [&av] { av.av_log_set_level(AV_LOG_FATAL); });
    const AVIOInterruptCB interrupt { &VideoPlayerDecoder::Interrupt, this };
    auto format = OpenInput(mPath, interrupt);
    if (!format) {
        Fail(format.Error());
        return;
    }
    AVFormatContext* fmt = format->get();
    int vi = Av().av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (vi < 0) {
        Fail("no pictures in " + mPath);
        return;
    }
    AVStream* stream = fmt->streams[vi];
    auto decoder = OpenDecoder(stream, 2);
    if (!decoder) {
        Fail(decoder.Error());
        return;
    }
    AVCodecContext* ctx = decoder->get();
    if (ctx->width <= 0 || ctx->height <= 0) {
        Fail("the pictures have no size");
        return;
    }

    VideoInfo info;
    // One factor for both sides keeps the proportions, and the 1.0 prevents enlarging. With limits
    // of 960 by 540, a 1920 by 800 picture gets min(1, 0.5, 0.675) = 0.5 and becomes 960 by 400.
    // The max below keeps a very thin picture at least one pixel wide and high.
    double scale = std::min({ 1.0, double(mOptions.maxWidth) / ctx->width, double(mOptions.maxHeight) / ctx->height });
    info.width = std::max(1, static_cast<int>(ctx->width * scale));
    info.height = std::max(1, static_cast<int>(ctx->height * scale));
    AVRational rate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
    info.frameRate = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0;
    // The container counts in units of AV_TIME_BASE, so 12500000 becomes 12.5 seconds; 0 stands
    // for unknown.
    info.duration = fmt->duration != AV_NOPTS_VALUE && fmt->duration > 0 ? double(fmt->duration) / AV_TIME_BASE : 0;
    info.hasAudio = Av().av_find_best_stream(fmt, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0) >= 0;
    // Subtracted from the picture stamps below, so that a file whose stamps begin at 10 seconds
    // still plays from 0.
    const double start = stream->start_time != AV_NOPTS_VALUE ? Seconds(stream->start_time, stream->time_base) : 0;
    {
        // Published before the sound is decoded, so the size and length can be read while the
        // player is still preparing.
        std::lock_guard lock(mMutex);
        mInfo = info;
        mStatus = eStatus::Running;
    }

    if (info.hasAudio && mOptions.decodeAudio) {
        auto pcm = DecodeAudio(mPath, interrupt, mStop, start);
        if (mStop)
            return;
        // Broken sound does not end the playback: mAudio stays empty and the pictures go on.
        if (!pcm)
            Log::Warning("视频声音无法解码，静音播放: " + pcm.Error());
        std::lock_guard lock(mMutex);
        if (pcm)
            mAudio = std::move(pcm).Value();
    }
    {
        std::lock_guard lock(mMutex);
        // Set only after mAudio is stored. Ready depends on it, so playback cannot start before
        // the sound can be taken.
        mAudioDone = true;
    }

    DiscardAllBut(fmt, vi);
    const double frameSeconds = info.frameRate > 0 ? 1.0 / info.frameRate : 1.0 / 25;
    std::unique_ptr<SwsContext, SwsFree> sws;
    PacketPtr packet(Av().av_packet_alloc());
    FramePtr frame(Av().av_frame_alloc());
    int index = 0;
    int64_t packets = 0;
    // Minus infinity marks that no picture has been queued yet: a first stamp passes the backward
    // test, and a missing first stamp falls back to 0.
    double lastPts = -std::numeric_limits<double>::infinity();
    double lastDuration = 0;

    // Converts and queues one decoded picture; false once stopped.
    auto push = [&]() -> bool {
        VideoFrame out;
        out.index = index;
        out.width = info.width;
        out.height = info.height;
        // Without a duration of its own a picture lasts one frame at the file's rate, or 0.04
        // seconds when the rate is unknown.
        out.duration = frame->pkt_duration > 0 ? Seconds(frame->pkt_duration, stream->time_base) : frameSeconds;
        double pts = frame->best_effort_timestamp != AV_NOPTS_VALUE ? Seconds(frame->best_effort_timestamp, stream->time_base) - start
                                                                   : lastPts + lastDuration;
        // Missing or backward stamps would show pictures out of order.
        if (!std::isfinite(pts) || pts < lastPts + 1e-6)
            pts = std::isfinite(lastPts) ? lastPts + lastDuration : 0;
        // After a picture at 1.00 lasting 0.04, a stamp of 0.98 has been replaced by 1.04. Here a
        // first stamp below zero is raised to 0, where the clock starts.
        out.pts = std::max(pts, 0.0);
        {
            // Reuses a buffer that TakeDue gave back, so a steady playback need not allocate a new
            // one for every picture. The lock covers only this exchange, not the slow conversion
            // below.
            std::lock_guard lock(mMutex);
            if (!mFreeBuffers.empty()) {
                out.rgba = std::move(mFreeBuffers.back());
                mFreeBuffers.pop_back();
            }
        }
        out.rgba.resize(static_cast<size_t>(info.width) * info.height * 4);
        // Keeps the converter while the parameters stay the same, and otherwise frees it and makes
        // another, so a size or format change in mid-file still comes out at info's size. The call
        // may free its argument, hence the release.
        sws.reset(Av().sws_getCachedContext(sws.release(), frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
            info.width, info.height, AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr));
        if (!sws)
            return true; // an odd picture is skipped, not fatal
        uint8_t* dst[4] = { out.rgba.data(), nullptr, nullptr, nullptr };
        int dstStride[4] = { info.width * 4, 0, 0, 0 };
        Av().sws_scale(sws.get(), frame->data, frame->linesize, 0, frame->height, dst, dstStride);
        lastPts = out.pts;
        lastDuration = out.duration;
        ++index;
        std::unique_lock lock(mMutex);
        // Holds the worker back so that at most aheadFrames pictures are queued. TakeDue and Stop
        // wake it, and a stop discards the picture in hand.
        mRoom.wait(lock, [&] { return mStop || static_cast<int>(mFrames.size()) < mOptions.aheadFrames; });
        if (mStop)
            return false;
        mFrames.push_back(std::move(out));
        return true;
    };
    auto receive = [&]() -> bool {
        // One packet may give no picture or several, so this reads until the decoder has nothing
        // more.
        while (Av().avcodec_receive_frame(ctx, frame.get()) == 0) {
            bool go = push();
            Av().av_frame_unref(frame.get());
            if (!go)
                return false;
        }
        return true;
    };

    std::string readError;
    while (!mStop) {
        int rc = Av().av_read_frame(fmt, packet.get());
        if (rc == AVERROR_EOF)
            break;
        // An interrupted read also lands here, but the mStop check after the loop returns before
        // the text is used.
        if (rc < 0) {
            readError = "the file is damaged: " + AvError(rc);
            break;
        }
        bool go = true;
        if (packet->stream_index == vi) {
            // Counts damaged packets too, because the total is compared with the file's own count
            // at the end.
            ++packets;
            // A picture cut off by the end of the file: the file is incomplete.
            if ((packet->flags & AV_PKT_FLAG_CORRUPT) && readError.empty())
                readError = "the file is incomplete (picture " + std::to_string(packets) + " is cut off)";
            // A packet the decoder refuses is a damaged picture; the rest still play.
            if (Av().avcodec_send_packet(ctx, packet.get()) >= 0)
                go = receive();
        }
        Av().av_packet_unref(packet.get());
        if (!go)
            return;
    }
    if (mStop)
        return;
    // Brings out the pictures the decoder still holds back for reordering; without it the last few
    // would be missing.
    Av().avcodec_send_packet(ctx, nullptr);
    if (!receive())
        return;

    // The status is settled only after the last picture is queued, so Drained cannot be true too
    // early. An earlier read error takes precedence over a short count, such as 240 packets where
    // the file promises 250; a promised count of 0 means unknown and is not checked.
    if (index == 0)
        Fail(readError.empty() ? "no picture could be decoded from " + mPath : readError);
    else if (!readError.empty())
        Fail(readError);
    else if (stream->nb_frames > 0 && packets < stream->nb_frames)
        Fail("the file ends early: " + std::to_string(packets) + " of " + std::to_string(stream->nb_frames) + " pictures");
    else {
        std::lock_guard lock(mMutex);
        mStatus = eStatus::Ended;
    }
}

VideoPlayerDecoder::eStatus VideoPlayerDecoder::Status() const
{
    std::lock_guard lock(mMutex);
    return mStatus;
}

std::string VideoPlayerDecoder::Error() const
{
    std::lock_guard lock(mMutex);
    return mError;
}

std::optional<VideoInfo> VideoPlayerDecoder::Info() const
{
    std::lock_guard lock(mMutex);
    return mInfo;
}

bool VideoPlayerDecoder::Ready() const
{
    std::lock_guard lock(mMutex);
    bool finished = mStatus == eStatus::Ended || mStatus == eStatus::Failed;
    // A finished decoder is ready even with an empty queue, so that a failed opening reaches the
    // player instead of leaving it in Preparing.
    return finished || (mAudioDone && !mFrames.empty());
}

std::optional<PcmBuffer> VideoPlayerDecoder::TakeAudio()
{
    std::lock_guard lock(mMutex);
    auto audio = std::move(mAudio);
    // A moved-from optional still holds a value, so without the reset a second call would return
    // an emptied buffer instead of none.
    mAudio.reset();
    return audio;
}

// Hands out the newest picture due and adds the older ones to dropped. With pictures at 0.00,
// 0.04, 0.08 and 0.12 and a clock of 0.09, the first two are dropped and the one at 0.08 is
// returned; 0.12 stays queued.
bool VideoPlayerDecoder::TakeDue(double clock, VideoFrame& out, int& dropped)
{
    constexpr double kEpsilon = 1e-6;
    {
        std::lock_guard lock(mMutex);
        if (mFrames.empty() || mFrames.front().pts > clock + kEpsilon)
            return false;
        while (mFrames.size() > 1 && mFrames[1].pts <= clock + kEpsilon) {
            mFreeBuffers.push_back(std::move(mFrames.front().rgba));
            mFrames.pop_front();
            ++dropped;
        }
        VideoFrame& due = mFrames.front();
        // The swap takes the pixels without copying and leaves the caller's previous buffer in
        // due, from where it goes to mFreeBuffers for reuse.
        std::swap(out.rgba, due.rgba);
        out.index = due.index;
        out.pts = due.pts;
        out.duration = due.duration;
        out.width = due.width;
        out.height = due.height;
        if (due.rgba.capacity() > 0)
            mFreeBuffers.push_back(std::move(due.rgba));
        mFrames.pop_front();
    }
    // Only the worker waits on mRoom, so waking one is enough even when several places became
    // free.
    mRoom.notify_one();
    return true;
}

// Tells a decoder that is late from one that is done: both have an empty queue, but only here can
// another picture still come.
bool VideoPlayerDecoder::Starving() const
{
    std::lock_guard lock(mMutex);
    return mFrames.empty() && (mStatus == eStatus::Opening || mStatus == eStatus::Running);
}

bool VideoPlayerDecoder::Drained() const
{
    std::lock_guard lock(mMutex);
    return mFrames.empty() && (mStatus == eStatus::Ended || mStatus == eStatus::Failed);
}

} // namespace engine
