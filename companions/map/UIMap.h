#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/tween/Tween.h"
#include "framework/ResMsgRecords.h"
#include "framework/UIBase.h"
#include "story/ContentRecords.h"

namespace engine {
class Button;
class Image;
class Label;
class Node;
class Scrollbar;
class ToggleGroup;
}
class AsyncImageDownload;
class ItemMapHelper;
class LogicMap;
class UIStateHelper;
class UITitleBase;
enum class eDataState;

// The character map: a row of the characters met (locked ones greyed), and
// for the picked one its name, age, first attribute, description and its
// full-body rig looping its expression.
class UIMap : public UIBase {
public:
    static constexpr const char* PREFAB = "Prefabs/UIMap";
    static constexpr float SCROLL_STEP = 0.08f;
    static constexpr double SCROLL_SECONDS = 0.1;
    static constexpr float RIG_SCALE = 0.7f;
    static constexpr const char* NO_SKILL = "暂无技能";
    static constexpr const char* RIG_PLACEHOLDER = "Read/illustration_blank_icon";

    UITitleBase* mTitleBase = nullptr;
    UIStateHelper* mStateHelper = nullptr;
    engine::Node* mScrollContent = nullptr;
    engine::Node* mPanelContent = nullptr;
    std::function<ItemMapHelper*(engine::Node* parent)> mItemTemplate;
    engine::Button* mBtnLeft = nullptr;
    engine::Button* mBtnRight = nullptr;
    engine::Scrollbar* mSBHor = nullptr;
    engine::Label* mTVRoleName = nullptr;
    engine::Label* mTVAge = nullptr;
    engine::Label* mTVSkuName = nullptr;
    engine::Label* mTVSkuIntro = nullptr;
    engine::Node* mPanelRole = nullptr;
    engine::ToggleGroup* mToggleGroup = nullptr;
    AsyncImageDownload* mImageDown = nullptr;
    LogicMap* mLogic = nullptr;

    void Start() override;
    void AnalysisMsg(MsgBase& msg) override;
    void ShowState(eDataState state, std::function<void()> retry = {});
    // Adds a character to the row; the first one is picked at once when it is unlocked.
    void AddRole(const JRoleInfo& role, bool first);
    void DORoleSelect(JRoleInfo& role);
    void Hide() override;
    void OnLeftClick();
    void OnRightClick();

    const std::vector<ItemMapHelper*>& Items() const { return mItems; }
    // The character whose details are shown (roleid 0 when none).
    const JRoleInfo& Shown() const { return mShown; }
    // The rig on show, or the placeholder when it could not be loaded.
    engine::Node* RoleObject() const { return mRoleObject; }
    bool RigPending() const { return !mWantedRig.empty(); }

    static void RegisterDefaultPrefab();
    static ItemMapHelper* CreateItem(engine::Node* parent);
    // The rig package's path of a `spinecover`.
    static std::string RigPath(const std::string& spinecover);

private:
    void OnRig(int serial, const ResKeyObject& loaded);
    void ShowRig(const JRoleInfo& role, std::shared_ptr<const engine::RigData> rig);
    void RemoveRig();
    void ClearDetails();
    void ClearContent();
    void ScrollTo(float target);

    std::vector<ItemMapHelper*> mItems;
    JRoleInfo mShown;
    engine::Node* mRoleObject = nullptr;
    // The rig asked for last; arrivals of any other are dropped.
    std::string mWantedRig;
    int mRigSerial = 0;
    engine::Tween mScrollTween;
    bool mWired = false;
};
