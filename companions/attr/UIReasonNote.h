#pragma once
#include <functional>
#include <optional>
#include <vector>

#include "framework/UIBase.h"
#include "net/AnswerRecords.h"

namespace engine {
class Label;
class Node;
class ToggleGroup;
}
class ItemResasonNote;
class LogicReasonNote;
class UIStateHelper;
class UITitleBase;

// The reasoning notes: the deductions made, one tab each, added one per
// frame; the selected one's text beside the list.
class UIReasonNote : public UIBase {
public:
    static constexpr const char* PREFAB = "Prefabs/UIReasonNote";

    UITitleBase* mTitleBase = nullptr;
    UIStateHelper* mStateHelper = nullptr;
    engine::Node* mPanelContent = nullptr;
    engine::Node* mScrollContent = nullptr;
    engine::Label* mTVCont = nullptr;
    engine::ToggleGroup* mToggleGroup = nullptr;
    std::function<ItemResasonNote*(engine::Node* parent)> mItemTemplate;
    LogicReasonNote* mLogic = nullptr;

    void Start() override;
    void AnalysisMsg(MsgBase& msg) override;
    // The whole list, or none after a failed request.
    void ShowNotes(const std::optional<std::vector<JReasonNoteInfo>>& notes);
    void Hide() override;
    const std::vector<ItemResasonNote*>& Items() const { return mItems; }
    // The list is still being added.
    bool IsFilling() const { return mFillStep != 0; }

    static void RegisterDefaultPrefab();
    static ItemResasonNote* CreateItem(engine::Node* parent);

private:
    void DOShow(bool show);
    engine::Task Fill(std::vector<JReasonNoteInfo> notes);
    void StopFill();
    void ClearItems();

    std::vector<ItemResasonNote*> mItems;
    engine::CoroutineId mFillStep = 0;
};
