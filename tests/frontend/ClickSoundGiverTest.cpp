/*
 * Tests that the buttons below a root get a click sound of the right kind, including buttons made,
 * or given their kind, after the first frame. The fixture puts a ClickSoundGiver on the canvas and
 * creates an AudioEffectPlayer whose stock clips differ in level. A tap goes through the button's
 * ClickPlaySound to the effect player and into the captured mix, where the loudest sample tells
 * which kind was played.
 */
#include "frontend/ClickSoundGiver.h"

#include <gtest/gtest.h>

#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "framework/ClickPlaySound.h"
#include "frontend/AudioEffectPlayer.h"
#include "tests/framework/PanelTest.h"
#include "tests/frontend/AudioPlayerTestKit.h"

using audiotest::Constant;
using engine::Node;

namespace {

class ClickSoundGiverTest : public paneltest::PanelTest {
protected:
    void SetUp() override
    {
        // The base here is PanelTest, not PlayerTest, so the audio set-up is done again. The store
        // is closed before the effect player is made, because a stored sound volume would scale
        // the levels that the test compares.
        engine::Preferences::Instance().Close();
        PanelTest::SetUp();
        auto device = std::make_unique<engine::NullAudioDevice>(audiotest::kRate);
        mDevice = device.get();
        engine::AudioMixer::Instance().SetDevice(std::move(device));
        mDevice->SetCapture(true);
        effects = Node::Create("Audio")->AddComponent<AudioEffectPlayer>();
        // Each kind its own level, so the mix tells which one played.
        effects->SetClip(eSoundType::TYPE_CLICK, Constant(0.05, 0.1f, "click"));
        effects->SetClip(eSoundType::TYPE_START_CLICK, Constant(0.05, 0.3f, "start"));
        effects->SetClip(eSoundType::TYPE_DEBRIS_CLICK, Constant(0.05, 0.5f, "debris"));
        giver = canvasNode->AddComponent<ClickSoundGiver>();
        // The whole canvas is the root, so panels and buttons that a test adds later lie below it.
        giver->mRoot = canvasNode;
    }
    void TearDown() override
    {
        PanelTest::TearDown();
        engine::AudioMixer::Instance().CloseDevice();
        engine::Preferences::Instance().Close();
    }
    // Buttons are 200 by 100, so positions 500 apart across or 300 apart in height do not overlap,
    // and a tap meets only the button it is meant for.
    engine::Button* MakeButton(const char* name, Node* parent, engine::Vec2 at)
    {
        auto* node = Node::Create(name, parent);
        node->Rect().sizeDelta = { 200, 100 };
        node->Rect().anchoredPosition = at;
        auto* image = node->AddComponent<engine::Image>();
        auto* button = node->AddComponent<engine::Button>();
        button->targetGraphic = image;
        return button;
    }
    // The level the mix reaches while the tapped button's sound plays.
    float TapLevel(engine::Button* button)
    {
        RunFor(0.2); // earlier sounds are over
        // Discards what was captured up to now, so the peak comes from this tap alone.
        mDevice->TakeCaptured();
        Tap(button->GetNode());
        // Shorter than the 0.05 s clips, so the sound is still playing when the capture is read.
        RunFor(0.02);
        // Takes the peak rather than the last sample, so silence before the sound starts does not
        // matter.
        float loudest = 0;
        for (float s : mDevice->TakeCaptured())
            loudest = std::max(loudest, s);
        return loudest;
    }

    engine::NullAudioDevice* mDevice = nullptr;
    AudioEffectPlayer* effects = nullptr;
    ClickSoundGiver* giver = nullptr;
};

} // namespace

TEST_F(ClickSoundGiverTest, EveryButtonClicksWithItsKindIncludingButtonsMadeLater)
{
    auto* panel = Node::Create("Panel", canvasNode);
    panel->Rect().Stretch();
    auto* plain = MakeButton("Plain", panel, { -500, 0 });
    auto* start = MakeButton("Start", panel, { 0, 0 });
    // The kind is given before the giver has had a frame, and its first look must not replace it
    // with the plain click.
    ClickSoundGiver::Give(start, eSoundType::TYPE_START_CLICK);
    RunFrames(1);
    // A row of a list filled after the scene was built, and a button whose kind is given late.
    auto* row = MakeButton("Row", panel, { 500, 0 });
    auto* debris = MakeButton("Debris", panel, { 0, 300 });
    RunFrames(1);
    // A frame has passed since this button was made, so it may already have the plain click; the
    // kind given now has to win.
    ClickSoundGiver::Give(debris, eSoundType::TYPE_DEBRIS_CLICK);
    RunFrames(1);

    // The levels are those of the clips set in SetUp, unscaled because the sound volume is 1.
    struct Case {
        engine::Button* button;
        eSoundType type;
        float level;
    };
    for (auto [button, type, level] : std::initializer_list<Case> {
             { plain, eSoundType::TYPE_CLICK, 0.1f },
             { start, eSoundType::TYPE_START_CLICK, 0.3f },
             { row, eSoundType::TYPE_CLICK, 0.1f },
             { debris, eSoundType::TYPE_DEBRIS_CLICK, 0.5f },
         }) {
        SCOPED_TRACE(button->GetNode()->Name());
        auto* sound = button->GetNode()->GetComponent<ClickPlaySound>();
        // Stops the test here if the component is absent, because the next line reads through the
        // pointer.
        ASSERT_TRUE(sound);
        EXPECT_EQ(sound->SoundType, type);
        EXPECT_FLOAT_EQ(TapLevel(button), level);
    }
    // Looking again adds nothing to a button that has its sound.
    giver->Scan();
    // Four buttons must still have four sounds in total; a fifth would mean that the extra scan
    // added a second one to a button.
    std::vector<ClickPlaySound*> sounds;
    panel->GetComponentsInChildren(sounds);
    EXPECT_EQ(sounds.size(), 4u);
}
