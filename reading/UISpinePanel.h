#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "framework/UIBase.h"
#include "reading/RoleSpine.h"
#include "story/ContentRecords.h"
#include "story/StoryEnums.h"

namespace engine {
class Node;
class RigData;
}
class UIRead;

// The character stage of the reading screen. For each node the controller
// sends its characters (19): characters the node no longer lists fade out,
// up to three stand left, centre and right, the one in front is in full
// colour and size and the others dimmed, each gets its skin and expression,
// and the speaker plays the speaking variant of it until the line is over
// (20). Rigs come from the chapter cache through each character's
// FuncTargetSpine; a rig that has not arrived yet is asked for again on the
// following frames until it comes or a later node replaces this one.
class UISpinePanel : public UIBase {
public:
    static constexpr const char* PREFAB = "Prefabs/UISpinePanel";
    // Seconds of cross-fade between two animations of one rig.
    static constexpr float MIX_DURATION = 0.5f;
    // Size of a character in front or alone; one behind is a little smaller.
    static constexpr float NORMAL_SCALE = 1.2f;
    static constexpr float BACK_SCALE_DROP = 0.05f;
    static constexpr engine::Color BACK_TINT { 0.4f, 0.4f, 0.4f, 1 };
    static constexpr double TINT_SECONDS = 0.2;
    // A character just put on stage (still invisible) fades in faster.
    static constexpr double APPEAR_TINT_SECONDS = 0.1;
    static constexpr double SCALE_SECONDS = 0.3;
    static constexpr double LEAVE_SECONDS = 0.1;
    // Standing points in the stage's coordinates.
    static constexpr float SIDE_X = 400;
    static constexpr float STAND_Y = -500;
    // One character of the story is drawn standing higher than the others.
    static constexpr int RAISED_ROLE_ID = 12280;
    static constexpr float RAISED_STAND_Y = -400;

    // Set in the layout; nothing reads it.
    engine::Node* mToCharacter = nullptr;
    std::map<int, RoleSpine> mRoleMap;
    // Side of the next passer-by: true = left.
    bool mRoaderDirect = true;
    int mPreRoaderID = 0;

    bool OpenFadeTranlate() const override { return false; }
    void Start() override;
    void Update() override;
    void OnDestroy() override;
    void AnalysisMsg(MsgBase& msg) override;

    // Shows a node's characters (message 19); no characters clears the stage.
    void DoShowSpine(const JRoledata& roleData);
    // Ends the speaking animation of `sayRoleId` with the plain `emoji` (message 20).
    void DoStopSay(int sayRoleId, const std::string& emoji);
    // Plays `emoji` (its speaking variant when `speaking`) on a character on stage.
    void SetSpineAnimation(int roleId, RoleSpine& role, const std::string& emoji, bool speaking);

    // Characters whose rig had not arrived when their node was shown.
    size_t WaitingCount() const { return mWaitingRoles.size(); }
    static engine::Vec2 StandPoint(int roleId, eRoleDirection direction);

    // Registers the stage's template unless registered.
    static void RegisterDefaultPrefab();
    // Puts a stage on the reading screen, over its background and under
    // its weather, text panel and buttons.
    static UISpinePanel* CreateOnReadScreen(UIRead* read);

private:
    // One character of a node, placed once its rig is there.
    struct RolePlacement {
        JRoleInfo role;
        eRoleDirection direction = eRoleDirection::TYPE_NONE;
        int count = 0; // characters listed by the node
        bool speaking = false;
    };

    static std::vector<JRoleInfo> RolesToShow(const JRoledata& roleData);
    eRoleDirection DirectionOf(int index, int count, bool roader) const;
    // False when the character's rig has not arrived yet.
    bool PlaceRole(const RolePlacement& placement);
    RoleSpine* CreateRole(int roleId, std::shared_ptr<const engine::RigData> rig);
    void Highlight(RoleSpine& role, int front, int count);
    void TintTo(RoleSpine& role, engine::Color color);
    void ScaleTo(RoleSpine& role, float scale);
    void RemoveRole(int roleId, bool now);
    void DestroyRole(RoleSpine& role);
    void DropWaiting();

    std::vector<RolePlacement> mWaitingRoles;
    uint64_t mSerials = 0;
    uint64_t mAnimationTickets = 0;
};
