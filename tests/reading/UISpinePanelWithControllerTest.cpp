// The stage fed by the real reading controller: the chapter cache asks the
// loader for the node's rig by character id, the controller hands the
// cache's lookup to the characters, and the stage puts the rig on.
#include <gtest/gtest.h>

#include "engine/rig/RigDisplay.h"
#include "framework/Prefabs.h"
#include "reading/UIRead.h"
#include "reading/UISpinePanel.h"
#include "story/QznUtils.h"
#include "tests/reading/ReadFixture.h"
#include "tests/reading/UISpinePanelTestRigs.h"

namespace {

// Answers rig loads with a test rig, later than the text loads: when told.
class RigLoader : public ResBase {
public:
    std::shared_ptr<const engine::RigData> rig = stagetest::MakeRig("lin", { 0.8f, 0.2f, 0.2f, 1 });
    std::vector<std::pair<std::string, std::string>> asked;
    std::vector<std::shared_ptr<MsgResSingleFileInfo>> held;

    void Start() override
    {
        MsgIds = { ChannelRes::GetSingleFiles };
        RegistMsg(MsgIds);
    }
    void AnalysisMsg(MsgBase& msg) override
    {
        auto* load = msg.TryAs<MsgResSingleFileInfo>();
        if (!load || load->FileType != eFileType::SpineObj || !load->SingleResCallBack)
            return;
        asked.push_back(load->ReqInfo);
        held.push_back(std::static_pointer_cast<MsgResSingleFileInfo>(load->shared_from_this()));
    }
    void Release()
    {
        auto pending = std::move(held);
        for (auto& load : pending)
            load->SingleResCallBack({ load->ReqInfo.first, ResObject(rig) });
    }
};

class UISpinePanelWithControllerTest : public readtest::ReadTest {
protected:
    void SetUp() override
    {
        ReadTest::SetUp();
        UIRead::mReadState = eReadingState::Normal;
        UISpinePanel::RegisterDefaultPrefab();
        stage = Prefabs::Instantiate(UISpinePanel::PREFAB, nullptr)->GetComponent<UISpinePanel>();
        rigs = engine::Node::Create("Rigs")->AddComponent<RigLoader>();
        JRoleInfo lin;
        lin.roleid = 7;
        lin.spinecover = "lin_spine";
        GlobalGameConfig::Instance().mResData.role.push_back(lin);
        RunFrames(1);
    }

    UISpinePanel* stage = nullptr;
    RigLoader* rigs = nullptr;
};

} // namespace

TEST_F(UISpinePanelWithControllerTest, TheSpeakerStandsOnStageWithTheRigTheCacheLoaded)
{
    JConInfo line = readtest::Node(1, eConType::Dialogue1, "我来了。");
    line.roledata.say.roleid = 7;
    line.roledata.say.emoji = "normal";
    line.roledata.to = { line.roledata.say };
    line.roledata.to[0].front = 1;
    AddChapter(readtest::Chapter(1, "c1.json"), { line, readtest::Node(2, eConType::Aside0, "二") });
    StartRead(1);
    ASSERT_TRUE(UntilShown(1));
    ASSERT_EQ(rigs->asked.size(), 1u);
    EXPECT_EQ(rigs->asked[0].first, "7");
    EXPECT_EQ(rigs->asked[0].second, "lin" + QznUtils::getSpineSuffix(true));

    // The stage update comes before the rig: the character joins when it arrives.
    Shown()[0]->ActionPlayRes();
    RunFor(0.3);
    EXPECT_TRUE(stage->mRoleMap.empty());
    rigs->Release();
    RunFor(0.5);
    ASSERT_EQ(stage->mRoleMap.size(), 1u);
    engine::RigDisplay* rig = stage->mRoleMap.at(7).Skeleton;
    EXPECT_EQ(rig->Data(), rigs->rig.get());
    EXPECT_EQ(rig->GetNode()->Rect().anchoredPosition, (engine::Vec2 { 0, -500 }));
    EXPECT_EQ(rig->AnimationState()->GetCurrent(0)->AnimationName(), "normal_1");

    read->StopSayRole(line.roledata.say);
    RunFrames(1);
    EXPECT_EQ(rig->AnimationState()->GetCurrent(0)->AnimationName(), "normal");

    // Leaving the reading screen clears the stage.
    read->Hide();
    RunFor(0.5);
    EXPECT_TRUE(stage->mRoleMap.empty());
}
