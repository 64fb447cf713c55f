/*
 * Keeps a picture as an RGBA surface in memory and copies it to each renderer that draws it.
 * LoadFile passes through Decode and FromSurface to build the surface. Edits touch only the
 * surface; Apply raises the version, and GpuTexture compares that with the version of the
 * renderer's copy to upload nothing, a region or the whole picture. A registry shared by all
 * textures links renderers to the textures copied there, and the destructor, GpuTexture and
 * ForgetRenderer must keep it in step with mUploads.
 */
#include "engine/media/Texture.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <climits>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <unordered_map>
#include <unordered_set>

#include "engine/core/Log.h"

namespace engine {

namespace {
    // Which textures hold a copy on which renderer, so a dying renderer can
    // make them forget pointers SDL is about to free.
    std::unordered_map<SDL_Renderer*, std::unordered_set<Texture*>>& Uploads()
    {
        static std::unordered_map<SDL_Renderer*, std::unordered_set<Texture*>> uploads;
        return uploads;
    }

    // While this is above zero, GpuTexture keeps the pixels of non-readable textures after
    // uploading them.
    std::atomic<int>& KeepPixelsCount()
    {
        static std::atomic<int> count { 0 };
        return count;
    }

    void EnsureImageInit()
    {
        static bool done = false;
        if (!done) {
            done = true;
            IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
        }
    }
}

Texture::Texture(int width, int height, eReadable readable)
    : mWidth(std::max(width, 0)), mHeight(std::max(height, 0)), mReadable(readable)
{
    // A texture of size 0 still gets a surface of one pixel, while mWidth and mHeight stay 0, so
    // GetPixel and SetPixel treat every position as outside.
    mSurface = SDL_CreateRGBSurfaceWithFormat(0, std::max(mWidth, 1), std::max(mHeight, 1), 32, SDL_PIXELFORMAT_RGBA32);
    if (mSurface)
        SDL_FillRect(mSurface, nullptr, 0);
}

Texture::~Texture()
{
    for (auto& u : mUploads) {
        SDL_DestroyTexture(u.texture);
        // The registry holds plain pointers, so this texture must leave it before it is gone.
        auto it = Uploads().find(u.renderer);
        if (it != Uploads().end())
            it->second.erase(this);
    }
    if (mSurface)
        SDL_FreeSurface(mSurface);
}

std::shared_ptr<Texture> Texture::Create(int width, int height, Color fill)
{
    auto t = std::make_shared<Texture>(width, height);
    t->Fill(Color32::From(fill));
    return t;
}

// Converts into a new surface, so the caller still owns and frees the one passed in.
Result<std::shared_ptr<Texture>> Texture::FromSurface(SDL_Surface* surface)
{
    if (!surface)
        return Result<std::shared_ptr<Texture>>::Fail("no surface");
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
    if (!rgba)
        return Result<std::shared_ptr<Texture>>::Fail(std::string("cannot convert picture: ") + SDL_GetError());
    // The constructor made a placeholder surface, which is freed before the converted one takes
    // its place.
    auto t = std::make_shared<Texture>(0, 0);
    SDL_FreeSurface(t->mSurface);
    t->mSurface = rgba;
    t->mWidth = rgba->w;
    t->mHeight = rgba->h;
    return t;
}

Result<std::shared_ptr<Texture>> Texture::Decode(std::span<const uint8_t> bytes, eReadable readable)
{
    if (bytes.empty())
        return Result<std::shared_ptr<Texture>>::Fail("empty picture data");
    // SDL_RWFromConstMem takes the size as an int.
    if (bytes.size() > size_t(INT32_MAX))
        return Result<std::shared_ptr<Texture>>::Fail("picture data too large");
    EnsureImageInit();
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    // The 1 makes IMG_Load_RW close rw, whether or not decoding succeeds.
    SDL_Surface* decoded = rw ? IMG_Load_RW(rw, 1) : nullptr;
    if (!decoded)
        return Result<std::shared_ptr<Texture>>::Fail(std::string("cannot decode picture: ") + IMG_GetError());
    auto made = FromSurface(decoded);
    SDL_FreeSurface(decoded);
    if (made)
        made.Value()->mReadable = readable;
    return made;
}

Result<std::shared_ptr<Texture>> Texture::LoadFile(const std::string& path, eReadable readable)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return Result<std::shared_ptr<Texture>>::Fail("cannot open " + path);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto t = Decode(bytes, readable);
    if (!t)
        return Result<std::shared_ptr<Texture>>::Fail(path + ": " + t.Error());
    t.Value()->name = path;
    return t;
}

// Encodes into a vector by way of a custom SDL stream whose write callback appends to it. Fails
// once the pixels have been released after an upload.
Result<std::vector<uint8_t>> Texture::EncodePNG() const
{
    if (!mSurface)
        return Result<std::vector<uint8_t>>::Fail("the texture's pixels are not readable");
    EnsureImageInit();
    std::vector<uint8_t> out;
    // A growable memory stream: SDL's own memory RWops cannot grow.
    SDL_RWops* rw = SDL_AllocRW();
    if (!rw)
        return Result<std::vector<uint8_t>>::Fail(SDL_GetError());
    rw->hidden.unknown.data1 = &out;
    rw->write = [](SDL_RWops* ctx, const void* ptr, size_t size, size_t num) -> size_t {
        auto* v = static_cast<std::vector<uint8_t>*>(ctx->hidden.unknown.data1);
        auto* p = static_cast<const uint8_t*>(ptr);
        v->insert(v->end(), p, p + size * num);
        return num;
    };
    // The stream can only grow at its end: seek ignores its arguments and reports the current
    // size.
    rw->seek = [](SDL_RWops* ctx, Sint64, int) -> Sint64 {
        return static_cast<Sint64>(static_cast<std::vector<uint8_t>*>(ctx->hidden.unknown.data1)->size());
    };
    rw->size = [](SDL_RWops* ctx) -> Sint64 {
        return static_cast<Sint64>(static_cast<std::vector<uint8_t>*>(ctx->hidden.unknown.data1)->size());
    };
    rw->read = [](SDL_RWops*, void*, size_t, size_t) -> size_t { return 0; };
    // Frees only the stream object; the vector is a local of EncodePNG and is returned to the
    // caller.
    rw->close = [](SDL_RWops* ctx) -> int {
        SDL_FreeRW(ctx);
        return 0;
    };
    SDL_Surface* src = mSurface;
    SDL_Surface* cropped = nullptr;
    // The sizes differ when a dimension is 0, because the surface then has one pixel there.
    if (src->w != mWidth || src->h != mHeight) {
        cropped = SDL_CreateRGBSurfaceWithFormat(0, std::max(mWidth, 1), std::max(mHeight, 1), 32, SDL_PIXELFORMAT_RGBA32);
        SDL_Rect r { 0, 0, mWidth, mHeight };
        // Copies the colour and alpha values as they are; blending would mix them with the empty
        // target.
        SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_NONE);
        SDL_BlitSurface(src, &r, cropped, nullptr);
        src = cropped;
    }
    int rc = IMG_SavePNG_RW(src, rw, 1);
    if (cropped)
        SDL_FreeSurface(cropped);
    if (rc != 0 || out.empty())
        return Result<std::vector<uint8_t>>::Fail(std::string("cannot encode PNG: ") + IMG_GetError());
    return out;
}

Status Texture::SavePNG(const std::string& path) const
{
    auto bytes = EncodePNG();
    if (!bytes)
        return Status::Fail(bytes.Error());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
    // Closing flushes the buffered bytes, so the test below also catches a write that fails only
    // at that point.
    out.close();
    if (!out)
        return Status::Fail("cannot write " + path);
    return {};
}

Color32 Texture::GetPixel(int x, int y) const
{
    if (!mSurface || x < 0 || y < 0 || x >= mWidth || y >= mHeight)
        return { 0, 0, 0, 0 };
    // RGBA32 means the bytes lie in the order R, G, B, A on any platform. Rows are stepped by
    // pitch, which may be larger than mWidth * 4.
    const uint8_t* p = static_cast<const uint8_t*>(mSurface->pixels) + y * mSurface->pitch + x * 4;
    return { p[0], p[1], p[2], p[3] };
}

// Changes memory only. Call Apply after a group of edits, or the renderer copies keep the old
// pixels; Fill and SetPixels do this themselves.
void Texture::SetPixel(int x, int y, Color32 c)
{
    if (!mSurface || x < 0 || y < 0 || x >= mWidth || y >= mHeight)
        return;
    uint8_t* p = static_cast<uint8_t*>(mSurface->pixels) + y * mSurface->pitch + x * 4;
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
    p[3] = c.a;
}

void Texture::Fill(Color32 c)
{
    if (!mSurface)
        return;
    for (int y = 0; y < mHeight; ++y) {
        uint8_t* row = static_cast<uint8_t*>(mSurface->pixels) + y * mSurface->pitch;
        for (int x = 0; x < mWidth; ++x) {
            row[x * 4] = c.r;
            row[x * 4 + 1] = c.g;
            row[x * 4 + 2] = c.b;
            row[x * 4 + 3] = c.a;
        }
    }
    Apply();
}

void Texture::SetPixels(const uint8_t* rgba, int pitch)
{
    if (!mSurface || !rgba)
        return;
    // A pitch of 0 or less means tightly packed rows: a width of 100 gives 400 bytes.
    if (pitch <= 0)
        pitch = mWidth * 4;
    for (int y = 0; y < mHeight; ++y)
        std::memcpy(static_cast<uint8_t*>(mSurface->pixels) + y * mSurface->pitch, rgba + y * pitch, size_t(mWidth) * 4);
    Apply();
}

void Texture::Apply()
{
    ++mVersion;
    mChanges.clear(); // everything changed: older partial changes no longer matter
}

void Texture::Apply(Rect region)
{
    ++mVersion;
    // A short history is enough: a copy further behind uploads everything.
    if (mChanges.size() >= 64)
        mChanges.erase(mChanges.begin(), mChanges.begin() + 32);
    // The entry carries the version it produced, so GpuTexture can tell which changes a copy has
    // yet to receive.
    mChanges.push_back({ mVersion, region });
}

// Returns this renderer's copy, creating or refreshing it first if needed; null if there is no
// copy and none can be made.
SDL_Texture* Texture::GpuTexture(SDL_Renderer* renderer)
{
    Upload* found = nullptr;
    for (auto& u : mUploads)
        if (u.renderer == renderer)
            found = &u;
    if (found && found->version == mVersion)
        return found->texture;
    // Without pixels nothing can be uploaded, so an existing copy is returned as it is.
    if (!mSurface)
        return found ? found->texture : nullptr;
    if (!found) {
        SDL_Texture* t = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, std::max(mWidth, 1), std::max(mHeight, 1));
        if (!t) {
            Log::Error(std::string("cannot upload texture ") + name + ": " + SDL_GetError());
            return nullptr;
        }
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        // Version 0 marks a copy that has no content yet, which rules out a partial upload below.
        mUploads.push_back({ renderer, t, 0 });
        Uploads()[renderer].insert(this);
        found = &mUploads.back();
    }
    SDL_SetTextureScaleMode(found->texture, filterMode == eFilterMode::Point ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
    // Upload only what changed since this copy was made, when the history says.
    Rect dirty;
    // The history must reach back to the first change the copy lacks. A copy at version 5 with
    // entries 6 to 8 gets their union. If a full Apply made version 6 and cleared the list, the
    // first entry is 7, and 7 <= 6 fails, so everything is uploaded.
    bool partial = found->version > 0 && !mChanges.empty() && mChanges.front().version <= found->version + 1;
    if (partial)
        for (auto& c : mChanges)
            if (c.version > found->version)
                dirty = dirty.Union(c.region);
    if (partial && !dirty.IsEmpty()) {
        // Rounds outwards to whole pixels: a region from 1.5 to 3.5 becomes x 1 and width 3, which
        // covers pixels 1 to 3.
        SDL_Rect r { int(dirty.x), int(dirty.y), int(std::ceil(dirty.XMax())) - int(dirty.x), int(std::ceil(dirty.YMax())) - int(dirty.y) };
        r.w = std::min(r.w, mWidth - r.x);
        r.h = std::min(r.h, mHeight - r.y);
        // Points at the region's first pixel; the surface's pitch then leads from row to row
        // inside the full picture.
        const uint8_t* start = static_cast<const uint8_t*>(mSurface->pixels) + r.y * mSurface->pitch + r.x * 4;
        SDL_UpdateTexture(found->texture, &r, start, mSurface->pitch);
    } else {
        SDL_UpdateTexture(found->texture, nullptr, mSurface->pixels, mSurface->pitch);
    }
    found->version = mVersion;
    if (mReadable == eReadable::NonReadable && KeepPixelsCount() == 0) {
        // FIXME: a second renderer cannot upload a non-readable texture after this.
        SDL_FreeSurface(mSurface);
        mSurface = nullptr;
    }
    return found->texture;
}

// Requests are counted, so each call with true needs one with false to end it; extra calls with
// false have no effect at zero.
void Texture::KeepPixelsAfterUpload(bool keep)
{
    if (keep)
        ++KeepPixelsCount();
    else if (KeepPixelsCount() > 0)
        --KeepPixelsCount();
}

// Must run while the renderer still exists, because it destroys the copies itself. Copies on other
// renderers stay.
void Texture::ForgetRenderer(SDL_Renderer* renderer)
{
    auto it = Uploads().find(renderer);
    if (it == Uploads().end())
        return;
    for (Texture* t : it->second) {
        for (auto& u : t->mUploads)
            if (u.renderer == renderer)
                SDL_DestroyTexture(u.texture);
        std::erase_if(t->mUploads, [renderer](const Upload& u) { return u.renderer == renderer; });
    }
    // Removed last, since the loop above walks the set stored in this entry.
    Uploads().erase(it);
}

} // namespace engine
