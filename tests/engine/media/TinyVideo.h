/*
 * Encodes small MP4 files with FFmpeg so that a video test can tell by grey level which picture it
 * sees. Write opens the encoders, writes the header, sends the pictures and then the sound through
 * one drain step to the muxer, and ends with the trailer; a local Closer frees the contexts on
 * return. Streams must be set up before the header, and each encoder flushed before the trailer.
 * CutFile shortens a finished file, and WriteText writes plain text to one.
 */
#pragma once
// Tiny test videos made on the fly with the FFmpeg libraries: MPEG-4 pictures
// of one flat grey each (picture i shows TinyVideo::Grey(i)), with an
// optional AAC tone, in an MP4 file. Nothing is checked in.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

namespace testkit {

struct TinyVideo {
    int frames = 10;
    int fps = 10;
    // Width and height must be even: the colour planes are filled at half of each.
    int width = 64;
    int height = 48;
    // Seconds of a 440 Hz tone; 0 for a file without sound.
    double soundSeconds = 1.0;
    // The index first, so a cut file still opens and ends early.
    bool faststart = false;

    // Steps of 20 from 30 to 210, inside video's 16..235; the levels repeat after 10 pictures, so
    // picture 10 looks like picture 0.
    static int Level(int index) { return 30 + (index * 20) % 200; }
    // The grey a player shows for picture `index`: video levels 16..235 spread to 0..255.
    static int Grey(int index) { return static_cast<int>(std::lround((Level(index) - 16) * 255.0 / 219)); }

    // Writes the file; false (with `error`) when the libraries refuse.
    bool Write(const std::string& path, std::string* error = nullptr) const
    {
        auto fail = [&](const std::string& what, int rc) {
            if (error) {
                char text[AV_ERROR_MAX_STRING_SIZE] = {};
                av_strerror(rc, text, sizeof text);
                *error = what + ": " + text;
            }
            return false;
        };
        av_log_set_level(AV_LOG_FATAL);
        AVFormatContext* oc = nullptr;
        if (int rc = avformat_alloc_output_context2(&oc, nullptr, "mp4", path.c_str()); rc < 0 || !oc)
            return fail("output", rc);
        // Declared once oc exists, since the destructor reads it. The file is closed before the
        // context that holds its handle is freed.
        struct Closer {
            AVFormatContext* oc;
            AVCodecContext* v = nullptr;
            AVCodecContext* a = nullptr;
            ~Closer()
            {
                avcodec_free_context(&v);
                avcodec_free_context(&a);
                if (oc->pb)
                    avio_closep(&oc->pb);
                avformat_free_context(oc);
            }
        } closer { oc };

        const AVCodec* vcodec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
        if (!vcodec)
            return fail("no mpeg4 encoder", AVERROR_ENCODER_NOT_FOUND);
        AVStream* vs = avformat_new_stream(oc, nullptr);
        AVCodecContext* v = closer.v = avcodec_alloc_context3(vcodec);
        v->width = width;
        v->height = height;
        v->time_base = { 1, fps };
        v->framerate = { fps, 1 };
        v->pix_fmt = AV_PIX_FMT_YUV420P;
        // Each picture is coded on its own, and the fixed low quantiser below keeps its grey close
        // to Level.
        v->gop_size = 1;
        v->flags |= AV_CODEC_FLAG_QSCALE;
        v->global_quality = FF_QP2LAMBDA * 2;
        // MP4 keeps the codec's setup data in the file's header, so the flag has to be set before
        // the encoder opens, and the parameters copied after.
        if (oc->oformat->flags & AVFMT_GLOBALHEADER)
            v->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (int rc = avcodec_open2(v, vcodec, nullptr); rc < 0)
            return fail("open mpeg4", rc);
        avcodec_parameters_from_context(vs->codecpar, v);
        vs->time_base = v->time_base;

        AVStream* as = nullptr;
        AVCodecContext* a = nullptr;
        if (soundSeconds > 0) {
            const AVCodec* acodec = avcodec_find_encoder(AV_CODEC_ID_AAC);
            if (!acodec)
                return fail("no aac encoder", AVERROR_ENCODER_NOT_FOUND);
            as = avformat_new_stream(oc, nullptr);
            a = closer.a = avcodec_alloc_context3(acodec);
            a->sample_fmt = AV_SAMPLE_FMT_FLTP;
            a->sample_rate = 22050;
            av_channel_layout_default(&a->ch_layout, 1);
            a->bit_rate = 48000;
            a->time_base = { 1, a->sample_rate };
            if (oc->oformat->flags & AVFMT_GLOBALHEADER)
                a->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
            if (int rc = avcodec_open2(a, acodec, nullptr); rc < 0)
                return fail("open aac", rc);
            avcodec_parameters_from_context(as->codecpar, a);
            as->time_base = a->time_base;
        }

        if (int rc = avio_open(&oc->pb, path.c_str(), AVIO_FLAG_WRITE); rc < 0)
            return fail("create " + path, rc);
        AVDictionary* options = nullptr;
        if (faststart)
            av_dict_set(&options, "movflags", "faststart", 0);
        int rc = avformat_write_header(oc, &options);
        // Freed before the check, so that a failed header does not leak it.
        av_dict_free(&options);
        if (rc < 0)
            return fail("header", rc);

        AVPacket* packet = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        auto drain = [&](AVCodecContext* c, AVStream* s) {
            while (avcodec_receive_packet(c, packet) == 0) {
                // Without its length the muxer's edit list would cut the last picture.
                if (packet->duration <= 0)
                    packet->duration = c == v ? 1 : c->frame_size;
                // The muxer may have changed the stream's time base while writing the header, so
                // times counted in pictures or samples are converted here.
                av_packet_rescale_ts(packet, c->time_base, s->time_base);
                packet->stream_index = s->index;
                av_interleaved_write_frame(oc, packet);
            }
        };
        for (int i = 0; i < frames; ++i) {
            frame->format = v->pix_fmt;
            frame->width = width;
            frame->height = height;
            // A new buffer for each picture, since the encoder may still hold the last one; the
            // unref below also resets format and size, so they are set on each pass.
            av_frame_get_buffer(frame, 0);
            // Rows lie linesize bytes apart, which can be more than the width.
            for (int y = 0; y < height; ++y)
                std::fill_n(frame->data[0] + y * frame->linesize[0], width, static_cast<uint8_t>(Level(i)));
            // 128 in both colour planes means no colour.
            for (int p = 1; p < 3; ++p)
                for (int y = 0; y < height / 2; ++y)
                    std::fill_n(frame->data[p] + y * frame->linesize[p], width / 2, uint8_t(128));
            frame->pts = i;
            avcodec_send_frame(v, frame);
            av_frame_unref(frame);
            drain(v, vs);
        }
        // A null frame ends the input and lets the encoder hand out the packets it still holds.
        avcodec_send_frame(v, nullptr);
        drain(v, vs);
        if (a) {
            const int total = static_cast<int>(soundSeconds * a->sample_rate);
            // AAC takes 1024 samples at a time: 1 s is 22050, so 22 blocks go in and the last
            // holds 546 samples of tone, then zeros.
            for (int done = 0; done < total; done += a->frame_size) {
                frame->format = a->sample_fmt;
                frame->nb_samples = a->frame_size;
                frame->sample_rate = a->sample_rate;
                av_channel_layout_copy(&frame->ch_layout, &a->ch_layout);
                av_frame_get_buffer(frame, 0);
                auto* samples = reinterpret_cast<float*>(frame->data[0]);
                for (int s = 0; s < a->frame_size; ++s)
                    samples[s] = done + s < total ? 0.4f * static_cast<float>(std::sin(2 * M_PI * 440 * (done + s) / a->sample_rate)) : 0.0f;
                frame->pts = done;
                avcodec_send_frame(a, frame);
                av_frame_unref(frame);
                drain(a, as);
            }
            avcodec_send_frame(a, nullptr);
            drain(a, as);
        }
        av_frame_free(&frame);
        av_packet_free(&packet);
        if (int rc2 = av_write_trailer(oc); rc2 < 0)
            return fail("trailer", rc2);
        return true;
    }
};

// Keeps the first `fraction` of a file's bytes.
inline void CutFile(const std::string& path, double fraction)
{
    // Without faststart the index sits at the end and is lost by a cut; with it, the file still
    // opens and its pictures run out early.
    auto size = std::filesystem::file_size(path);
    std::filesystem::resize_file(path, static_cast<uintmax_t>(static_cast<double>(size) * fraction));
}

inline void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

} // namespace testkit
