/*
 * Builds three toggles in one group and checks, through taps and direct calls, that switching one
 * on switches the others off. Make has to run first in a test: it fills the group, the nodes and
 * the toggles, and adds the listeners that write to changes. The tests then pick a toggle by its
 * index in those lists.
 */
#include <gtest/gtest.h>

#include "engine/ui/Image.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/ToggleGroup.h"
#include "tests/engine/ui/UITest.h"

using namespace engine;

class ToggleGroupTest : public uitest::UITest {
public:
    void Make(bool allowSwitchOff)
    {
        group = canvasNode->AddComponent<ToggleGroup>();
        group->allowSwitchOff = allowSwitchOff;
        for (int i = 0; i < 3; ++i) {
            Node* n = Box("Toggle", { float(i * 300 - 300), 0 }, { 200, 80 });
            n->AddComponent<Image>();
            Node* check = Box("Check", {}, { 40, 40 }, n);
            auto* t = n->AddComponent<Toggle>();
            t->graphic = check->AddComponent<Image>();
            t->SetGroup(group);
            // Packs the toggle and its new state into one number: on is i, off is -1 - i, so
            // toggle 0 gives 0 or -1 and toggle 2 gives 2 or -3.
            t->onValueChanged.AddListener([this, i](bool on) { changes.push_back(on ? i : -1 - i); });
            nodes.push_back(n);
            toggles.push_back(t);
        }
        RunFrames(1);
    }
    std::vector<bool> States() const
    {
        std::vector<bool> out;
        for (auto* t : toggles)
            out.push_back(t->IsOn());
        return out;
    }
    ToggleGroup* group = nullptr;
    std::vector<Node*> nodes;
    std::vector<Toggle*> toggles;
    std::vector<int> changes;
};

TEST_F(ToggleGroupTest, ClickingOneSwitchesTheOthersOff)
{
    Make(false);
    Tap(nodes[0]);
    EXPECT_EQ(States(), (std::vector<bool> { true, false, false }));
    Tap(nodes[2]);
    EXPECT_EQ(States(), (std::vector<bool> { false, false, true }));
    // Tells the one switched off, then the one switched on.
    EXPECT_EQ(changes, (std::vector<int> { 0, -1, 2 }));
}

TEST_F(ToggleGroupTest, LastOneStaysOnUnlessSwitchOffIsAllowed)
{
    for (bool allow : { false, true }) {
        SCOPED_TRACE(allow);
        SetUp();
        Make(allow);
        Tap(nodes[1]);
        Tap(nodes[1]);
        EXPECT_EQ(toggles[1]->IsOn(), !allow);
        TearDown();
        // The fixture object outlives the pass, so the lists are emptied by hand; otherwise
        // nodes[1] in the second pass would still be a node of the first.
        nodes.clear();
        toggles.clear();
        changes.clear();
    }
}

TEST_F(ToggleGroupTest, CheckMarkShowsOnlyWhenOn)
{
    Make(true);
    auto* check = static_cast<Image*>(toggles[0]->graphic);
    EXPECT_EQ(check->GetTint().a, 0);
    Tap(nodes[0]);
    EXPECT_EQ(check->GetTint().a, 1);
}

TEST_F(ToggleGroupTest, SilentChangesStillKeepTheGroupExclusive)
{
    Make(false);
    toggles[0]->SetIsOnWithoutNotify(true);
    toggles[1]->SetIsOnWithoutNotify(true);
    EXPECT_EQ(States(), (std::vector<bool> { false, true, false }));
    EXPECT_TRUE(changes.empty());
    // Switches off the last one too, although Make(false) denies that to a tap.
    group->SetAllTogglesOff();
    EXPECT_FALSE(group->AnyTogglesOn());
}

TEST_F(ToggleGroupTest, DestroyedToggleLeavesTheGroup)
{
    Make(false);
    Node::Destroy(nodes[1]);
    RunFrames(1);
    EXPECT_EQ(group->Toggles().size(), 2u);
    Tap(nodes[2]);
    // Index 1 of both lists is stale by now, so only toggle 2 is used.
    EXPECT_TRUE(toggles[2]->IsOn());
}
