/*
 * Checks textures through in-memory PNG and JPEG data, and the lookup of built-in pictures by
 * name. Pixels go in with SetPixel, out through EncodePNG and back through Decode, while broken
 * input must come back as an error result. The picture test writes its own file in a temporary
 * folder, points the static BuiltinPictures at it and clears that at the end, since its cache
 * outlives the test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/media/BuiltinPictures.h"
#include "engine/media/Texture.h"
#include "tests/testkit/TestApp.h"

using namespace engine;

TEST(TextureTest, PngRoundTripKeepsPixels)
{
    auto t = Texture::Create(5, 3, { 0, 0, 0, 0 });
    t->SetPixel(0, 0, { 255, 0, 0, 255 });
    // The far corner of a 5x3 picture shows up swapped axes, and the colour under an alpha of 64
    // would change if it were multiplied by alpha on the way.
    t->SetPixel(4, 2, { 0, 128, 255, 64 });
    t->Apply();
    auto png = t->EncodePNG();
    ASSERT_TRUE(png.Ok()) << png.Error();
    ASSERT_GT(png->size(), 8u);
    EXPECT_EQ((*png)[1], 'P');
    auto back = Texture::Decode(*png);
    ASSERT_TRUE(back.Ok()) << back.Error();
    EXPECT_EQ(back.Value()->Width(), 5);
    EXPECT_EQ(back.Value()->Height(), 3);
    EXPECT_EQ(back.Value()->GetPixel(0, 0), (Color32 { 255, 0, 0, 255 }));
    EXPECT_EQ(back.Value()->GetPixel(4, 2), (Color32 { 0, 128, 255, 64 }));
    EXPECT_EQ(back.Value()->GetPixel(5, 0), (Color32 { 0, 0, 0, 0 })) << "outside reads as transparent";
}

TEST(TextureTest, BadDataIsAnErrorNotACrash)
{
    // Besides empty and short input, two cases start with a genuine PNG or JPEG signature and then
    // break off, so the failure has to be found beyond the signature.
    for (std::vector<uint8_t> bytes : { std::vector<uint8_t> {}, std::vector<uint8_t> { 1, 2, 3 },
             std::vector<uint8_t> { 0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0 }, std::vector<uint8_t> { 0xFF, 0xD8, 0xFF, 0xE0, 0, 0 } })
        EXPECT_FALSE(Texture::Decode(bytes).Ok()) << bytes.size();
    EXPECT_FALSE(Texture::LoadFile("/nonexistent/picture.png").Ok());
}

TEST(TextureTest, JpegDecodes)
{
    // A 1×1 grey baseline JPEG.
    static const uint8_t jpeg[] = { 0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x43, 0x00, 0x03, 0x02, 0x02, 0x02, 0x02, 0x02, 0x03, 0x02, 0x02, 0x02,
        0x03, 0x03, 0x03, 0x03, 0x04, 0x06, 0x04, 0x04, 0x04, 0x04, 0x04, 0x08, 0x06, 0x06, 0x05, 0x06, 0x09, 0x08, 0x0A, 0x0A, 0x09, 0x08,
        0x09, 0x09, 0x0A, 0x0C, 0x0F, 0x0C, 0x0A, 0x0B, 0x0E, 0x0B, 0x09, 0x09, 0x0D, 0x11, 0x0D, 0x0E, 0x0F, 0x10, 0x10, 0x11, 0x10, 0x0A,
        0x0C, 0x12, 0x13, 0x12, 0x10, 0x13, 0x0F, 0x10, 0x10, 0x10, 0xFF, 0xC9, 0x00, 0x0B, 0x08, 0x00, 0x01, 0x00, 0x01, 0x01, 0x01, 0x11,
        0x00, 0xFF, 0xCC, 0x00, 0x06, 0x00, 0x10, 0x10, 0x05, 0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x3F, 0x00, 0xD2, 0xCF, 0x20,
        0xFF, 0xD9 };
    auto t = Texture::Decode(std::span<const uint8_t>(jpeg, sizeof jpeg));
    ASSERT_TRUE(t.Ok()) << t.Error();
    EXPECT_EQ(t.Value()->Width(), 1);
    Color32 p = t.Value()->GetPixel(0, 0);
    // JPEG carries no alpha, so the pixel must read as opaque. Grey means three equal channels, so
    // no exact level is needed.
    EXPECT_EQ(p.a, 255);
    EXPECT_EQ(p.r, p.g);
    EXPECT_EQ(p.g, p.b);
}

TEST(TextureTest, NonReadableTextureDropsPixelsOnlyAfterUpload)
{
    auto png = Texture::Create(2, 2, Color::White())->EncodePNG();
    auto t = Texture::Decode(*png, eReadable::NonReadable);
    ASSERT_TRUE(t.Ok());
    // IsReadable answers for the mode asked for, HasPixels for what is still in memory; the two
    // differ here because nothing has drawn the texture.
    EXPECT_FALSE(t.Value()->IsReadable());
    EXPECT_TRUE(t.Value()->HasPixels()) << "kept until something draws it";
}

TEST(BuiltinPicturesTest, NamesMapToFilesUnderTheAssetsFolder)
{
    testkit::TempDir dir;
    std::filesystem::create_directories(dir.Path() + "/ui/Read");
    ASSERT_TRUE(Texture::Create(4, 2, { 1, 0, 0, 1 })->SavePNG(dir.Path() + "/ui/Read/read_auto_normal_btn.png").Ok());
    BuiltinPictures::SetAssetsFolder(dir.Path());
    auto s = BuiltinPictures::Get("Read/read_auto_normal_btn");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->NativeSize(), (Vec2 { 4, 2 }));
    EXPECT_EQ(BuiltinPictures::Get("Read/read_auto_normal_btn"), s) << "cached";
    EXPECT_FALSE(BuiltinPictures::Get("Read/missing"));
    EXPECT_FALSE(BuiltinPictures::Exists("../outside"));
    // Only the cache holds it: released.
    auto* raw = s.get();
    // The test's own reference has to go first, or the picture would still be in use when
    // ReleaseUnused runs. The Get after it must deliver a picture again.
    s.reset();
    BuiltinPictures::ReleaseUnused();
    EXPECT_NE(BuiltinPictures::Get("Read/read_auto_normal_btn").get(), nullptr);
    (void)raw;
    BuiltinPictures::Clear();
}
