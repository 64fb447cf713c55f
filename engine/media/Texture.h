#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Result.h"

struct SDL_Surface;
struct SDL_Renderer;
struct SDL_Texture;

namespace engine {

// Whether a texture keeps its pixels in memory after it is uploaded.
enum class eReadable { Readable, NonReadable };
enum class eFilterMode { Bilinear, Point };
enum class eWrapMode { Clamp, Repeat };

// A picture: decoded from PNG or JPEG bytes or files, or made in code, drawn
// by the UI and encoded back to PNG. Pixels are RGBA, 8 bits each, rows from
// the top. Use a readable texture when code must look at or change pixels;
// a non-readable one frees its pixels once it is on the graphics side.
class Texture {
public:
    Texture(int width, int height, eReadable readable = eReadable::Readable);
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    static Result<std::shared_ptr<Texture>> Decode(std::span<const uint8_t> bytes, eReadable readable = eReadable::Readable);
    static Result<std::shared_ptr<Texture>> LoadFile(const std::string& path, eReadable readable = eReadable::Readable);
    static std::shared_ptr<Texture> Create(int width, int height, Color fill = Color::Clear());
    // Copies (and converts) an SDL surface; the caller keeps the surface.
    static Result<std::shared_ptr<Texture>> FromSurface(SDL_Surface* surface);

    Result<std::vector<uint8_t>> EncodePNG() const;
    Status SavePNG(const std::string& path) const;

    int Width() const { return mWidth; }
    int Height() const { return mHeight; }
    Vec2 Size() const { return { float(mWidth), float(mHeight) }; }
    bool IsReadable() const { return mReadable == eReadable::Readable; }
    // Whether the pixels are still in memory (a non-readable texture drops them after upload).
    bool HasPixels() const { return mSurface != nullptr; }

    // Pixel access; (0, 0) is the top-left pixel. Out of range reads give transparent black.
    Color32 GetPixel(int x, int y) const;
    void SetPixel(int x, int y, Color32 c);
    void Fill(Color32 c);
    // Replaces every pixel from tightly packed or `pitch`-strided RGBA rows (video frames).
    void SetPixels(const uint8_t* rgba, int pitch);
    // Call after SetPixel/Fill so the change reaches the screen; with a
    // region (pixels, top-left origin) only that part is uploaded again.
    void Apply();
    void Apply(Rect region);
    uint64_t Version() const { return mVersion; }
    SDL_Surface* Surface() const { return mSurface; }

    std::string name;
    eFilterMode filterMode = eFilterMode::Bilinear;
    eWrapMode wrapMode = eWrapMode::Clamp;

    // The graphics-side copy for `renderer`, uploaded or refreshed when the
    // pixels changed; none when the pixels are gone or the upload failed.
    SDL_Texture* GpuTexture(SDL_Renderer* renderer);
    // Drops every graphics-side copy made for `renderer`; a renderer calls this
    // before it is destroyed, because SDL frees its textures with it.
    static void ForgetRenderer(SDL_Renderer* renderer);
    // While any caller holds this on (a software drawing target, which reads
    // pixels straight from the surface), non-readable textures keep their
    // pixels after upload. Calls nest: each `true` is undone by one `false`.
    static void KeepPixelsAfterUpload(bool keep);

private:
    struct Upload {
        SDL_Renderer* renderer;
        SDL_Texture* texture;
        uint64_t version;
    };
    int mWidth, mHeight;
    eReadable mReadable;
    SDL_Surface* mSurface = nullptr;
    uint64_t mVersion = 1;
    std::vector<Upload> mUploads;
    struct Change {
        uint64_t version;
        Rect region;
    };
    std::vector<Change> mChanges; // recent partial changes, oldest first
};

} // namespace engine
