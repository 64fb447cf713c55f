/*
 * Assembles rig packages in memory and writes them to disk. Build puts the description and the
 * pictures into one entry list, has Zip pack it, and runs the bytes through RigContainer::Read
 * before returning them. WriteFile stores what Build returns, and SolidPng makes picture bytes
 * that can serve as an entry. Binary data travels in std::string throughout.
 */
#include "engine/rig/RigBuilder.h"

#include <zip.h>

#include <cstdio>
#include <fstream>

#include "engine/media/Texture.h"
#include "engine/rig/RigContainer.h"

namespace engine {

Result<std::string> RigBuilder::Zip(const std::vector<std::pair<std::string, std::string>>& entries)
{
    using Out = Result<std::string>;
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* src = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!src) {
        std::string text = zip_error_strerror(&error);
        zip_error_fini(&error);
        return Out::Fail(text);
    }
    // A successful open hands the source to the archive. After a failed one it still belongs to
    // this function and must be freed here.
    zip_t* za = zip_open_from_source(src, ZIP_TRUNCATE, &error);
    if (!za) {
        std::string text = zip_error_strerror(&error);
        zip_error_fini(&error);
        zip_source_free(src);
        return Out::Fail(text);
    }
    zip_error_fini(&error);
    // The archive's bytes are read back from the source after closing.
    zip_source_keep(src);
    for (const auto& [name, bytes] : entries) {
        // The last argument 0 leaves the bytes with the caller. libzip reads them when the archive
        // is closed, so `entries` must stay unchanged until then.
        zip_source_t* entry = zip_source_buffer(za, bytes.data(), bytes.size(), 0);
        // An added source belongs to the archive, so it is freed here just when adding fails. With
        // the overwrite flag, a repeated name replaces the earlier entry.
        if (!entry || zip_file_add(za, name.c_str(), entry, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
            if (entry)
                zip_source_free(entry);
            // The message is copied before zip_discard frees the memory it lives in. The discard
            // gives up the archive's reference to `src`, and the free after it gives up the one
            // kept above.
            std::string text = zip_strerror(za);
            zip_discard(za);
            zip_source_free(src);
            return Out::Fail("cannot add \"" + name + "\": " + text);
        }
    }
    // A failed close leaves the archive open, so it still has to be discarded.
    if (zip_close(za) != 0) {
        std::string text = zip_strerror(za);
        zip_discard(za);
        zip_source_free(src);
        return Out::Fail(text);
    }
    std::string out;
    if (zip_source_open(src) == 0) {
        zip_source_seek(src, 0, SEEK_END);
        zip_int64_t size = zip_source_tell(src);
        zip_source_seek(src, 0, SEEK_SET);
        if (size > 0) {
            out.resize(static_cast<size_t>(size));
            zip_int64_t got = zip_source_read(src, out.data(), static_cast<zip_uint64_t>(size));
            // A short read trims the buffer and a failed one empties it, which ends in the error
            // below.
            out.resize(got > 0 ? static_cast<size_t>(got) : 0);
        }
        zip_source_close(src);
    }
    zip_source_free(src);
    if (out.empty())
        return Out::Fail("empty archive");
    return out;
}

Result<std::string> RigBuilder::Build(std::string_view spineObj, const Pictures& pictures)
{
    std::vector<std::pair<std::string, std::string>> entries;
    entries.emplace_back(RigContainer::kEntryName, std::string(spineObj));
    for (const auto& [path, bytes] : pictures)
        entries.emplace_back(path, bytes);
    auto zipped = Zip(entries);
    if (!zipped)
        return zipped;
    // The loaded rig is thrown away and just the verdict counts. This decodes the pictures too, so
    // a bad picture fails the build.
    auto check = RigContainer::Read({ reinterpret_cast<const uint8_t*>(zipped->data()), zipped->size() });
    if (!check)
        return Result<std::string>::Fail(check.Error());
    return zipped;
}

Result<std::string> RigBuilder::Build(const RigFile& description, const Pictures& pictures)
{
    return Build(json::Write(description), pictures);
}

Status RigBuilder::WriteFile(const std::string& path, std::string_view spineObj, const Pictures& pictures)
{
    // Building comes before opening the file, so a failed build leaves an existing package
    // untouched.
    auto bytes = Build(spineObj, pictures);
    if (!bytes)
        return Status::Fail(bytes.Error());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes->data(), static_cast<std::streamsize>(bytes->size()));
    // Closing flushes the buffered bytes, so the test after it also catches a write that fails
    // that late.
    out.close();
    if (!out)
        return Status::Fail("cannot write " + path);
    return {};
}

Result<std::string> RigBuilder::SolidPng(int width, int height, Color color)
{
    auto texture = Texture::Create(width, height, color);
    if (!texture)
        return Result<std::string>::Fail("cannot make a picture");
    auto png = texture->EncodePNG();
    if (!png)
        return Result<std::string>::Fail(png.Error());
    return std::string(png->begin(), png->end());
}

} // namespace engine
