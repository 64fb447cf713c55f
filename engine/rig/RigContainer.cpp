/*
 * Loads a rig package: a zip with a JSON description and the pictures it names. Read opens the
 * archive, parses the description and calls Build with a callback that fetches and decodes
 * pictures on demand. Build checks the records and replaces names by indices into the vectors of
 * RigData, which the animation code later uses without checking. Sizes and counts are tested ahead
 * of the work they would cause. The first problem ends the load with a message, and the partly
 * filled rig is dropped.
 */
#include "engine/rig/RigContainer.h"

#include <zip.h>

#include <cmath>
#include <map>
#include <unordered_set>

#include "engine/media/Texture.h"

namespace engine {

namespace {
    using RigResult = Result<std::shared_ptr<RigData>>;

    // Range tests alone would let NaN through, since comparisons such as v < 0 are false for it.
    bool Finite(std::initializer_list<float> values)
    {
        for (float v : values)
            if (!std::isfinite(v))
                return false;
        return true;
    }

    // An omitted curve arrives as an empty text and means linear.
    Result<eRigCurve> ParseCurve(const std::string& curve)
    {
        if (curve.empty() || curve == "linear")
            return eRigCurve::Linear;
        if (curve == "stepped")
            return eRigCurve::Stepped;
        return Result<eRigCurve>::Fail("unknown curve \"" + curve + "\"");
    }

    // Keys must be in time order; times are finite and not negative.
    template <class Key>
    Status CheckTimes(const std::vector<Key>& keys, const std::string& where)
    {
        // Equal times are allowed: 0, 1, 1, 2 passes and makes a jump at 1. Sorted times are what
        // the binary search in KeyAt depends on.
        float last = 0;
        for (const auto& k : keys) {
            if (!std::isfinite(k.time) || k.time < 0)
                return Status::Fail(where + ": bad key time");
            if (k.time < last)
                return Status::Fail(where + ": keys out of time order");
            last = k.time;
        }
        return {};
    }

    // Width and height from a PNG or JPEG header, so that a picture claiming
    // enormous dimensions is refused before anything is allocated for it.
    Result<std::pair<int, int>> PeekImageSize(std::span<const uint8_t> b)
    {
        static const uint8_t png[8] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
        // Assembles a big-endian number, most significant byte first: 00 00 02 00 gives 512. It
        // does no bounds check, so callers test the size first.
        auto be32 = [&](size_t at) { return (uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) | (uint32_t(b[at + 2]) << 8) | b[at + 3]; };
        // After the 8-byte signature come the chunk's length and, at offset 12, its type. IHDR is
        // the first chunk, with the width at 16 and the height at 20, so 24 bytes are enough.
        if (b.size() >= 24 && std::equal(png, png + 8, b.begin()) && std::string_view(reinterpret_cast<const char*>(&b[12]), 4) == "IHDR") {
            uint32_t w = be32(16), h = be32(20);
            // Larger values would not fit the int they are cast to below.
            if (w > 0x7fffffffu || h > 0x7fffffffu)
                return Result<std::pair<int, int>>::Fail("bad PNG size");
            return std::pair<int, int>(int(w), int(h));
        }
        if (b.size() >= 4 && b[0] == 0xFF && b[1] == 0xD8) {
            size_t i = 2;
            // Walks the JPEG segments until a frame header turns up. A step needs four bytes: the
            // marker's two and the length's two.
            while (i + 4 <= b.size()) {
                if (b[i] != 0xFF) {
                    ++i;
                    continue;
                }
                uint8_t marker = b[i + 1];
                // Repeated 0xFF bytes may pad a marker. Moving by one lets the last of them pair
                // with the real marker byte.
                if (marker == 0xFF) {
                    ++i;
                    continue;
                }
                // These markers stand alone, with no length after them. Reading one would take
                // unrelated bytes for a size and jump to a wrong place.
                if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
                    i += 2;
                    continue;
                }
                size_t len = (size_t(b[i + 2]) << 8) | b[i + 3];
                // The frame headers lie in C0 to CF, but C4, C8 and CC in that range are other
                // segments and hold no picture size.
                bool sof = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
                if (sof) {
                    // Marker, length and the precision byte take five bytes, then come height and
                    // width with two each, nine in total. Height is first: 01 E0 02 80 means 480
                    // high and 640 wide.
                    if (i + 9 > b.size())
                        break;
                    int h = (b[i + 5] << 8) | b[i + 6];
                    int w = (b[i + 7] << 8) | b[i + 8];
                    return std::pair<int, int>(w, h);
                }
                // The length counts its own two bytes, so a smaller value is malformed.
                if (len < 2)
                    break;
                // The marker's two bytes are not part of the length: a segment of length 16 found
                // at offset 2 leads to offset 20.
                i += 2 + len;
            }
            return Result<std::pair<int, int>>::Fail("JPEG without a frame header");
        }
        return Result<std::pair<int, int>>::Fail("not a PNG or JPEG picture");
    }

    // Owns an archive opened over bytes the caller keeps alive.
    class ZipReader {
    public:
        explicit ZipReader(std::span<const uint8_t> bytes)
        {
            zip_error_t error;
            zip_error_init(&error);
            // The 0 leaves the bytes with the caller, so they must outlive this reader.
            zip_source_t* src = zip_source_buffer_create(bytes.empty() ? nullptr : bytes.data(), bytes.size(), 0, &error);
            if (src) {
                // A successful open gives the archive ownership of the source, and zip_discard
                // later releases both. After a failure the source is still ours to free.
                mZip = zip_open_from_source(src, ZIP_RDONLY, &error);
                if (!mZip)
                    zip_source_free(src);
            }
            if (!mZip)
                mError = zip_error_strerror(&error);
            zip_error_fini(&error);
        }
        ~ZipReader()
        {
            // Discarding closes the archive without trying to write anything back.
            if (mZip)
                zip_discard(mZip);
        }
        ZipReader(const ZipReader&) = delete;
        ZipReader& operator=(const ZipReader&) = delete;

        bool Ok() const { return mZip != nullptr; }
        const std::string& Error() const { return mError; }
        // This and the lookups below need an open archive, so Ok must be checked first.
        int64_t EntryCount() const { return zip_get_num_entries(mZip, 0); }
        bool Has(const std::string& name) const { return zip_name_locate(mZip, name.c_str(), 0) >= 0; }

        // The whole entry, refused beyond `limit` bytes or when it does not read back intact.
        Result<std::string> ReadEntry(const std::string& name, uint64_t limit) const
        {
            zip_int64_t index = zip_name_locate(mZip, name.c_str(), 0);
            if (index < 0)
                return Result<std::string>::Fail("no entry \"" + name + "\"");
            zip_stat_t st;
            zip_stat_init(&st);
            // The valid flags tell which fields libzip filled in. Without a known size neither the
            // limit nor the buffer below would mean anything.
            if (zip_stat_index(mZip, index, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
                return Result<std::string>::Fail("entry \"" + name + "\" unreadable");
            // The declared size is tested before a buffer of that size is allocated. A size equal
            // to the limit still passes.
            if (st.size > limit)
                return Result<std::string>::Fail("entry \"" + name + "\" too large");
            zip_file_t* f = zip_fopen_index(mZip, index, 0);
            if (!f)
                return Result<std::string>::Fail("entry \"" + name + "\" unreadable: " + zip_strerror(mZip));
            std::string out(static_cast<size_t>(st.size), '\0');
            uint64_t got = 0;
            // zip_fread may return fewer bytes than asked for, so reading goes on until the
            // declared size is reached, or stops at an error or an early end.
            while (got < st.size) {
                zip_int64_t n = zip_fread(f, out.data() + got, st.size - got);
                if (n <= 0)
                    break;
                got += static_cast<uint64_t>(n);
            }
            // Reading on to the end makes libzip check the entry's CRC.
            char extra;
            // The one extra byte must report the end with 0. A 1 means more data than declared,
            // and -1 stands for a failed check or for the short read above.
            zip_int64_t tail = got == st.size ? zip_fread(f, &extra, 1) : -1;
            // The text belongs to the open entry, so it is copied before closing.
            std::string fileError = zip_file_strerror(f);
            zip_fclose(f);
            if (got != st.size || tail != 0)
                return Result<std::string>::Fail("entry \"" + name + "\" damaged: " + fileError);
            return out;
        }

    private:
        zip_t* mZip = nullptr;
        std::string mError;
    };
}

// Reads RRGGBB or RRGGBBAA in either letter case, without a leading #. Two digits make one
// channel, scaled from 0..255 to 0..1, and a missing alpha stays 1. "ff8000" gives 1, 128/255
// (about 0.5), 0 and 1.
Result<Color> RigContainer::ParseColor(std::string_view hex)
{
    if (hex.size() != 6 && hex.size() != 8)
        return Result<Color>::Fail("bad colour \"" + std::string(hex) + "\"");
    float c[4] = { 1, 1, 1, 1 };
    for (size_t i = 0; i < hex.size(); i += 2) {
        int v = 0;
        for (size_t j = i; j < i + 2; ++j) {
            char ch = hex[j];
            int d = ch >= '0' && ch <= '9' ? ch - '0' : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10 : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10 : -1;
            if (d < 0)
                return Result<Color>::Fail("bad colour \"" + std::string(hex) + "\"");
            v = v * 16 + d;
        }
        c[i / 2] = v / 255.0f;
    }
    return Color { c[0], c[1], c[2], c[3] };
}

Result<RigFile> RigContainer::ParseDescription(std::string_view json) { return json::Parse<RigFile>(json); }

// Works through bones, slots, skins and animations in that order, because the later parts refer by
// name to bones and slots indexed before them. The returned rig has its setup pose filled in last,
// from the finished bones and slots.
RigResult RigContainer::Build(const RigFile& file, const ImageSource& imageSource)
{
    auto fail = [](std::string text) { return RigResult::Fail("SpineObj: " + std::move(text)); };
    if (file.version != 1)
        return fail("unsupported version " + std::to_string(file.version));
    if (file.bones.empty())
        return fail("no bones");
    // Tested before the loops, so an oversized description costs nothing beyond its parsing.
    if (file.bones.size() > kMaxBones || file.slots.size() > kMaxSlots || file.skins.size() > kMaxSkins || file.animations.size() > kMaxAnimations)
        return fail("too many bones, slots, skins or animations");

    auto data = std::make_shared<RigData>();
    data->mName = file.name;

    std::unordered_map<std::string, int> boneIndex;
    for (const auto& b : file.bones) {
        if (b.name.empty() || boneIndex.count(b.name))
            return fail("bone name empty or repeated: \"" + b.name + "\"");
        if (!Finite({ b.x, b.y, b.rotation, b.scaleX, b.scaleY }))
            return fail("bone \"" + b.name + "\": number out of range");
        // A parent of -1 marks the root, and the branch below replaces it for the other bones.
        RigBoneData bone { b.name, -1, b.x, b.y, b.rotation, b.scaleX, b.scaleY };
        if (data->mBones.empty()) {
            if (!b.parent.empty())
                return fail("the first bone has a parent");
        } else {
            // Parents listed earlier rule out cycles.
            auto it = boneIndex.find(b.parent);
            // Bone names are never empty, so a later bone without a parent fails here too, which
            // leaves exactly one root. It also puts a parent's index below its child's: with hip
            // at 0 and spine below it at 1, spine gets parent 0.
            if (it == boneIndex.end())
                return fail("bone \"" + b.name + "\": parent \"" + b.parent + "\" is not listed before it");
            bone.parent = it->second;
        }
        boneIndex.emplace(b.name, static_cast<int>(data->mBones.size()));
        data->mBones.push_back(std::move(bone));
    }

    auto nameId = [&](const std::string& name) {
        // Gives an attachment name one number for the whole rig, so slots, skins and timelines can
        // be matched by comparing integers. The number is the name's position in mAttachmentNames.
        // A known name keeps its number: "open", "shut", "open" yield 0, 1, 0.
        auto [it, added] = data->mAttachmentIds.emplace(name, static_cast<int>(data->mAttachmentNames.size()));
        if (added)
            data->mAttachmentNames.push_back(name);
        return it->second;
    };

    std::unordered_map<std::string, int> slotIndex;
    for (const auto& s : file.slots) {
        if (s.name.empty() || slotIndex.count(s.name))
            return fail("slot name empty or repeated: \"" + s.name + "\"");
        auto bone = boneIndex.find(s.bone);
        if (bone == boneIndex.end())
            return fail("slot \"" + s.name + "\": no bone \"" + s.bone + "\"");
        auto color = ParseColor(s.color);
        if (!color)
            return fail("slot \"" + s.name + "\": " + color.Error());
        slotIndex.emplace(s.name, static_cast<int>(data->mSlots.size()));
        // -1 is the id for showing nothing. A name is accepted even if no skin provides it, since
        // the skins are read later.
        data->mSlots.push_back({ s.name, bone->second, s.attachment.empty() ? -1 : nameId(s.attachment), *color });
    }

    // Attachments that share a picture refer to one loaded copy, found by its path.
    std::map<std::string, int> imageIndex;
    size_t attachmentCount = 0;
    // The total over the skins is known before the first picture is loaded, so a package over the
    // limit is refused without decoding one.
    for (const auto& sk : file.skins)
        attachmentCount += sk.attachments.size();
    if (attachmentCount > kMaxAttachments)
        return fail("too many attachments");
    for (const auto& sk : file.skins) {
        // A skin joins mSkins after its attachments are done, so this finds earlier skins with the
        // same name.
        if (sk.name.empty() || data->FindSkin(sk.name) >= 0)
            return fail("skin name empty or repeated: \"" + sk.name + "\"");
        RigSkin skin { sk.name, {} };
        for (const auto& a : sk.attachments) {
            std::string where = "skin \"" + sk.name + "\", attachment \"" + a.name + "\"";
            auto slot = slotIndex.find(a.slot);
            if (slot == slotIndex.end())
                return fail(where + ": no slot \"" + a.slot + "\"");
            if (a.name.empty() || a.image.empty())
                return fail(where + ": name or image missing");
            // A width or height of 0 is allowed and means that the size comes from the picture, as
            // set below.
            if (!Finite({ a.x, a.y, a.rotation, a.scaleX, a.scaleY, a.width, a.height }) || a.width < 0 || a.height < 0)
                return fail(where + ": number out of range");
            auto img = imageIndex.find(a.image);
            if (img == imageIndex.end()) {
                // The callback runs once per distinct path, and its failure fails the whole rig.
                auto loaded = imageSource(a.image);
                if (!loaded)
                    return fail("image \"" + a.image + "\": " + loaded.Error());
                // The index is taken before push_back, so it is the place the picture is about to
                // occupy.
                img = imageIndex.emplace(a.image, static_cast<int>(data->mImages.size())).first;
                data->mImages.push_back(std::move(loaded).Value());
                data->mImages.back().path = a.image;
            }
            // Loading another picture can move the vector's elements, so this reference must not
            // outlive the current attachment.
            const RigImage& image = data->mImages[img->second];
            // Without a rect the attachment shows the whole picture.
            Rect px { 0, 0, float(image.width), float(image.height) };
            if (!a.rect.empty()) {
                if (a.rect.size() != 4 || !Finite({ a.rect[0], a.rect[1], a.rect[2], a.rect[3] }))
                    return fail(where + ": rect needs four numbers");
                px = { a.rect[0], a.rect[1], a.rect[2], a.rect[3] };
                // The rect must have an area and lie fully inside the picture; touching the right
                // or bottom edge is fine. In a picture 512 wide, x = 256 with width 256 passes.
                if (px.x < 0 || px.y < 0 || px.width <= 0 || px.height <= 0 || px.x + px.width > image.width || px.y + px.height > image.height)
                    return fail(where + ": rect outside the picture");
            }
            // Keeps the divisions below from dividing by zero.
            if (image.width <= 0 || image.height <= 0)
                return fail(where + ": empty picture");
            RigAttachment att;
            att.slot = slot->second;
            att.name = nameId(a.name);
            att.image = img->second;
            // Pixels become fractions of the picture: the rect 128, 64, 256, 128 in a 512 by 256
            // picture gives 0.25, 0.25, 0.5, 0.5.
            att.uv = { px.x / image.width, px.y / image.height, px.width / image.width, px.height / image.height };
            att.x = a.x;
            att.y = a.y;
            att.rotation = a.rotation;
            att.scaleX = a.scaleX;
            att.scaleY = a.scaleY;
            // A size of 0 falls back to the pixel size of the rect, here not of the whole picture
            // unless no rect was given.
            att.width = a.width > 0 ? a.width : px.width;
            att.height = a.height > 0 ? a.height : px.height;
            uint64_t key = RigSkin::Key(att.slot, att.name);
            // Slot and name together must be unique within one skin. Another skin may use the same
            // pair for a different picture, so one slot and name can look different from skin to
            // skin.
            if (skin.attachments.count(key))
                return fail(where + ": repeated in its slot");
            skin.attachments.emplace(key, static_cast<int>(data->mAttachments.size()));
            data->mAttachments.push_back(att);
        }
        data->mSkins.push_back(std::move(skin));
    }
    // Looked up once, after the skins are in place.
    data->mDefaultSkin = data->FindSkin("default");

    // Runs on across the animations, so kMaxKeys limits the rig as a whole, not a single
    // animation.
    size_t keyCount = 0;
    for (const auto& an : file.animations) {
        if (an.name.empty() || data->FindAnimation(an.name))
            return fail("animation name empty or repeated: \"" + an.name + "\"");
        std::string where = "animation \"" + an.name + "\"";
        // The latest key time over all timelines of this animation, used when the file gives no
        // duration of its own.
        float lastKey = 0;
        std::vector<RigBoneTimeline> bones;
        for (const auto& bt : an.bones) {
            auto bone = boneIndex.find(bt.bone);
            if (bone == boneIndex.end())
                return fail(where + ": no bone \"" + bt.bone + "\"");
            RigBoneTimeline tl;
            tl.bone = bone->second;
            // The three lists are sampled independently, so they are checked one by one and may
            // have different key times.
            if (auto s = CheckTimes(bt.rotate, where); !s)
                return fail(s.Error());
            if (auto s = CheckTimes(bt.translate, where); !s)
                return fail(s.Error());
            if (auto s = CheckTimes(bt.scale, where); !s)
                return fail(s.Error());
            keyCount += bt.rotate.size() + bt.translate.size() + bt.scale.size();
            for (const auto& k : bt.rotate) {
                auto curve = ParseCurve(k.curve);
                // The curve is tested first, so the dereference below happens just for a valid
                // one.
                if (!curve || !Finite({ k.angle }))
                    return fail(where + ": bad rotate key");
                tl.rotate.push_back({ k.time, k.angle, *curve });
                lastKey = std::max(lastKey, k.time);
            }
            for (const auto& k : bt.translate) {
                auto curve = ParseCurve(k.curve);
                if (!curve || !Finite({ k.x, k.y }))
                    return fail(where + ": bad translate key");
                tl.translate.push_back({ k.time, { k.x, k.y }, *curve });
                lastKey = std::max(lastKey, k.time);
            }
            for (const auto& k : bt.scale) {
                auto curve = ParseCurve(k.curve);
                if (!curve || !Finite({ k.x, k.y }))
                    return fail(where + ": bad scale key");
                tl.scale.push_back({ k.time, { k.x, k.y }, *curve });
                lastKey = std::max(lastKey, k.time);
            }
            bones.push_back(std::move(tl));
        }
        std::vector<RigSlotTimeline> slots;
        for (const auto& st : an.slots) {
            auto slot = slotIndex.find(st.slot);
            if (slot == slotIndex.end())
                return fail(where + ": no slot \"" + st.slot + "\"");
            RigSlotTimeline tl;
            tl.slot = slot->second;
            if (auto s = CheckTimes(st.attachment, where); !s)
                return fail(s.Error());
            if (auto s = CheckTimes(st.color, where); !s)
                return fail(s.Error());
            keyCount += st.attachment.size() + st.color.size();
            // Attachment keys have no curve, since names cannot be blended: a key holds until the
            // next one. Names first seen here also receive an id.
            for (const auto& k : st.attachment) {
                // A name no skin has hides the slot, as an empty one does.
                tl.attachment.push_back({ k.time, k.name.empty() ? -1 : nameId(k.name) });
                lastKey = std::max(lastKey, k.time);
            }
            for (const auto& k : st.color) {
                auto curve = ParseCurve(k.curve);
                auto color = ParseColor(k.color);
                if (!curve || !color)
                    return fail(where + ": bad colour key");
                tl.color.push_back({ k.time, *color, *curve });
                lastKey = std::max(lastKey, k.time);
            }
            slots.push_back(std::move(tl));
        }
        // Checked after each animation, so loading stops at the one that passes the limit.
        if (keyCount > kMaxKeys)
            return fail("too many keys");
        float duration = an.duration;
        // A duration of -1 means "until the last key": keys up to 1.5 s give 1.5, and an animation
        // without keys gets 0. Other negative values are refused by the next check.
        if (duration < 0 && duration == -1)
            duration = lastKey;
        // RigAnimation::LocalTime divides by this value with fmod, so it has to be finite. A
        // duration of 0 is valid and stays at time 0.
        if (!std::isfinite(duration) || duration < 0)
            return fail(where + ": bad duration");
        // RigAnimationState compares animation pointers with this vector's bounds, and entries
        // point into it, so it must not grow once the rig is in use.
        data->mAnimations.emplace_back(an.name, duration, std::move(bones), std::move(slots));
    }

    // Poses are parallel to mBones and mSlots. Bone and slot indices in the timelines are
    // positions in these lists, so the order must be kept.
    RigPose& setup = data->mSetupPose;
    for (const auto& b : data->mBones)
        setup.bones.push_back({ b.x, b.y, b.rotation, b.scaleX, b.scaleY });
    for (const auto& s : data->mSlots)
        setup.slots.push_back({ s.attachment, s.color });
    return data;
}

Result<std::shared_ptr<const RigData>> RigContainer::Read(std::span<const uint8_t> zipBytes)
{
    using Out = Result<std::shared_ptr<const RigData>>;
    // libzip takes no bytes at all for an empty archive; an empty file is a broken package.
    if (zipBytes.empty())
        return Out::Fail("rig package is not a zip archive: empty file");
    // The callback passed to Build borrows this reader, which therefore has to live until Build
    // returns.
    ZipReader zip(zipBytes);
    if (!zip.Ok())
        return Out::Fail("rig package is not a zip archive: " + zip.Error());
    // Tested before the lookups and reads below.
    if (zip.EntryCount() > kMaxZipEntries)
        return Out::Fail("rig package has too many entries");
    if (!zip.Has(kEntryName))
        return Out::Fail(std::string("rig package has no entry \"") + kEntryName + "\"");
    auto text = zip.ReadEntry(kEntryName, kMaxDescriptionBytes);
    if (!text)
        return Out::Fail("rig package: " + text.Error());
    auto file = ParseDescription(*text);
    if (!file)
        return Out::Fail("SpineObj: " + file.Error());
    // Picture paths in the description are entry names in the same archive. Build calls this while
    // it goes through the skins, so entries that no attachment names are not read.
    auto built = Build(*file, [&](const std::string& path) -> Result<RigImage> {
        auto bytes = zip.ReadEntry(path, kMaxImageBytes);
        if (!bytes)
            return Result<RigImage>::Fail(bytes.Error());
        std::span<const uint8_t> span(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size());
        auto size = PeekImageSize(span);
        if (!size)
            return Result<RigImage>::Fail(size.Error());
        // The header's claim is checked before decoding, because a small compressed file can
        // unpack to a huge picture. Each side is limited by itself, and a side equal to
        // kMaxImageSide is accepted.
        if (size->first <= 0 || size->second <= 0 || size->first > kMaxImageSide || size->second > kMaxImageSide)
            return Result<RigImage>::Fail("picture size out of range");
        auto texture = Texture::Decode(span, eReadable::NonReadable);
        if (!texture)
            return Result<RigImage>::Fail("does not decode: " + texture.Error());
        RigImage image;
        // The decoded texture supplies the size, not the header, so rects and fractions in Build
        // match the actual pixels.
        image.width = (*texture)->Width();
        image.height = (*texture)->Height();
        (*texture)->name = path;
        image.texture = std::move(texture).Value();
        return image;
    });
    if (!built)
        return Out::Fail(built.Error());
    // Callers receive the rig as const, which lets several skeletons and animation states share it
    // without changing it.
    return std::shared_ptr<const RigData>(std::move(built).Value());
}

} // namespace engine
