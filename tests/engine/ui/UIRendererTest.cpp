#include <gtest/gtest.h>

#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/SoftwareRenderTarget.h"
#include "tests/engine/ui/UITest.h"

using namespace engine;

namespace {
// A picture with something in every texel: scaled, filtered or turned, any
// misplaced texel shows.
std::shared_ptr<Texture> Pattern(int w, int h, uint8_t alpha)
{
    auto t = std::make_shared<Texture>(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            t->SetPixel(x, y, { uint8_t(x * 37 + y * 3), uint8_t(y * 29), uint8_t((x ^ y) * 11), alpha });
    t->Apply();
    return t;
}
}

class UIRendererTest : public uitest::UITest {};

// Over a still, scaled background (kept as a bottom layer once it has stood
// still) a turned, half-clear picture moves and a translucent panel sits on
// top: after many small repaints the picture is exactly what one whole
// drawing gives. The picture moves every frame, or only every other frame
// as an animation at the ambient rate does: the frames between, which change
// nothing, must not keep the bottom from being kept.
TEST_F(UIRendererTest, RepaintsOverTheKeptBottomMatchAWholeDrawing)
{
    struct Case {
        const char* name;
        int movesEvery;
    };
    for (const Case& c : { Case { "every frame", 1 }, Case { "every other frame", 2 }, Case { "every third frame", 3 } }) {
        SCOPED_TRACE(c.name);
        ui().SetScreenSize(1280, 720);
        Node* back = Box("Background", {}, {});
        back->Rect().Stretch();
        back->AddComponent<RawImage>()->SetTexture(Pattern(96, 54, 255));
        Node* mover = Box("Mover", { -300, 0 }, { 240, 300 });
        mover->AddComponent<RawImage>()->SetTexture(Pattern(40, 50, 200));
        Node* panel = Box("Panel", { 0, -250 }, { 1600, 200 });
        panel->AddComponent<Image>()->SetColor({ 0.1f, 0.1f, 0.2f, 0.6f });

        SoftwareRenderTarget kept;
        for (int frame = 0; frame < 120; ++frame) {
            if (frame % c.movesEvery == 0) {
                mover->Rect().anchoredPosition.x += 4.1f;
                mover->Rect().localRotation = float(frame) * 1.7f;
            }
            RunFrames(1);
        }
        EXPECT_FALSE(kept.Stats().lastFull) << "the last frames repaint only what moved";
        EXPECT_EQ(kept.Stats().lastBottomGraphics, 1) << "the background is kept and copied, not drawn again";
        auto repainted = kept.Capture();
        SoftwareRenderTarget whole(SoftwareRenderTarget::eAttach::OnDemand);
        ASSERT_TRUE(whole.Render());
        auto drawn = whole.Capture();
        ASSERT_TRUE(repainted && drawn);
        int differing = 0;
        for (int y = 0; y < drawn->Height(); ++y)
            for (int x = 0; x < drawn->Width(); ++x)
                differing += !(repainted->GetPixel(x, y) == drawn->GetPixel(x, y));
        EXPECT_EQ(differing, 0);
        for (Node* n : { back, mover, panel })
            Node::Destroy(n);
        RunFrames(1);
    }
}
