// Writes the seed inputs of fuzz_wav into the folder given: WAV files of each
// sample format, with extra, odd-sized and unpadded chunks, truncated, and
// without "data".
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Appends the low n bytes of v, lowest first: 44100 (0xAC44) in 4 bytes gives 44 AC 00 00. n may
// be at most 4, the width of v.
void Le(Bytes& b, uint32_t v, int n)
{
    for (int i = 0; i < n; ++i)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// Copies exactly four characters without a terminator, hence the trailing space in "fmt ".
void Tag(Bytes& b, const char* t) { b.insert(b.end(), t, t + 4); }

Bytes Chunk(const char* tag, const Bytes& body, bool pad = true)
{
    Bytes b;
    Tag(b, tag);
    // The size leaves out the pad byte: a 7-byte body says 7 but takes 8. With `pad` false the
    // next chunk starts at an odd offset.
    Le(b, static_cast<uint32_t>(body.size()), 4);
    b.insert(b.end(), body.begin(), body.end());
    if (pad && (body.size() & 1))
        b.push_back(0);
    return b;
}

Bytes Fmt(int tag, int channels, int rate, int bits)
{
    Bytes f;
    Le(f, static_cast<uint32_t>(tag), 2);
    Le(f, static_cast<uint32_t>(channels), 2);
    Le(f, static_cast<uint32_t>(rate), 4);
    // Bytes a second, then bytes a frame: 44100 Hz, 2 channels and 16 bits give 176400 and 4.
    Le(f, static_cast<uint32_t>(rate * channels * bits / 8), 4);
    Le(f, static_cast<uint32_t>(channels * bits / 8), 2);
    Le(f, static_cast<uint32_t>(bits), 2);
    return Chunk("fmt ", f);
}

Bytes Riff(std::initializer_list<Bytes> chunks)
{
    Bytes body;
    for (auto& c : chunks)
        body.insert(body.end(), c.begin(), c.end());
    Bytes b;
    Tag(b, "RIFF");
    // The 4 counts the "WAVE" tag; the 8 bytes before it are not counted.
    Le(b, static_cast<uint32_t>(4 + body.size()), 4);
    Tag(b, "WAVE");
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

Bytes Ramp(size_t n)
{
    Bytes b(n);
    // Wraps at 256, so i = 7 gives 259 - 256 = 3. The bytes are the same on every run.
    for (size_t i = 0; i < n; ++i)
        b[i] = static_cast<uint8_t>(i * 37);
    return b;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_wav_seeds DIR\n");
        return 2;
    }
    std::filesystem::path dir(argv[1]);
    std::filesystem::create_directories(dir);
    Bytes ext;
    Le(ext, 0xFFFE, 2);
    Le(ext, 2, 2);
    Le(ext, 48000, 4);
    Le(ext, 48000 * 8, 4);
    Le(ext, 8, 2);
    Le(ext, 32, 2);
    // The extension's length: 2 for valid bits, 4 for the channel mask and 16 for the subformat,
    // whose first two bytes (3) mean float. The other 14 are a plain count from 0 to 13.
    Le(ext, 22, 2);
    Le(ext, 32, 2);
    Le(ext, 3, 4);
    Le(ext, 3, 2);
    for (int i = 0; i < 14; ++i)
        ext.push_back(static_cast<uint8_t>(i));
    Bytes full = Riff({ Fmt(1, 2, 44100, 16), Chunk("data", Ramp(64)) });
    struct Seed {
        const char* name;
        Bytes bytes;
    };
    // The truncated seed keeps 50 of 108 bytes: 44 of headers and 6 of samples, while its data
    // chunk still claims 64.
    std::vector<Seed> seeds = {
        { "pcm8_mono.wav", Riff({ Fmt(1, 1, 8000, 8), Chunk("data", Ramp(33)) }) },
        { "pcm16_stereo.wav", full },
        { "pcm24.wav", Riff({ Fmt(1, 1, 22050, 24), Chunk("data", Ramp(30)) }) },
        { "pcm32.wav", Riff({ Fmt(1, 2, 48000, 32), Chunk("data", Ramp(32)) }) },
        { "float32.wav", Riff({ Fmt(3, 1, 48000, 32), Chunk("data", Ramp(32)) }) },
        { "float64.wav", Riff({ Fmt(3, 1, 48000, 64), Chunk("data", Ramp(32)) }) },
        { "extensible.wav", Riff({ Chunk("fmt ", ext), Chunk("data", Ramp(32)) }) },
        { "extra_chunks.wav", Riff({ Chunk("bext", Ramp(7)), Fmt(1, 1, 8000, 16), Chunk("LIST", Ramp(11)), Chunk("data", Ramp(20)) }) },
        { "unpadded_odd_chunk.wav", Riff({ Fmt(1, 1, 8000, 16), Chunk("junk", Ramp(5), false), Chunk("data", Ramp(20)) }) },
        { "no_data.wav", Riff({ Fmt(1, 1, 8000, 16), Chunk("LIST", Ramp(4)) }) },
        { "truncated.wav", Bytes(full.begin(), full.begin() + 50) },
    };
    for (auto& s : seeds) {
        // Binary mode keeps a 0x0A byte from being expanded on Windows.
        std::ofstream out(dir / s.name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(s.bytes.data()), static_cast<std::streamsize>(s.bytes.size()));
    }
    return 0;
}
