#pragma once
#include <string>
#include <vector>

#include "framework/UIBase.h"
#include "reading/IOptionSelectListener.h"
#include "story/ContentRecords.h"

namespace engine {
class Button;
class Node;
}
class OptionCountDown;
class ToggleImageHelper;

// The choice panel: lists a node's options as toggles and commits the
// reader's pick to the reading controller (CommitOption). A single choice
// commits on the pick, a multiple choice collects picks in order until the
// confirm button, a retry choice first asks the server which options were
// already tried and greys them. Single and retry choices may run against a
// count-down that picks the first option. The panel stays up after a commit
// until the controller closes it (16) or, after a failed commit, clears the
// marks (17).
class UIOption : public UIBase, public IOptionSelectListener {
public:
    static constexpr const char* PREFAB = "Prefabs/UIOption";
    // The template cloned once per option; the engine builds elements from
    // templates rather than copying a live node.
    static constexpr const char* PREFAB_ITEM = "Prefabs/UIOptionItem";
    // Options wait this long before they can be picked, so a tap meant for
    // the text that ended does not land on an option.
    static constexpr double OPEN_CLICK_DELAY = 1.0;

    engine::Button* mBtnSure = nullptr;
    std::string mPreOption = PREFAB_ITEM;
    engine::Node* mPanelOption = nullptr;
    engine::Node* mPanelCountDown = nullptr;
    std::vector<int> mSelectOptionList;
    OptionCountDown* mCountDownHelper = nullptr;
    int mOptype = 0;
    JConInfo mConInfo;

    void Start() override;
    void AnalysisMsg(MsgBase& msg) override;

    void DOFirstShowOption(const JConInfo& con);
    void DOGetRetryOption();
    void DOShowOption(const std::vector<int>& greyedIds);
    void DOClearOption();
    void UnSelectOption();
    void DOCountDownFinish();
    void DOCommitOption();
    void OnSureClick();
    // Puts the rank of each chosen option on its badge.
    void SetNumber();

    void OnOptionSelect(const JOption& option) override;
    void OnOptionUnSelect(const JOption& option) override;

    // The option toggles now shown, in option order.
    const std::vector<ToggleImageHelper*>& Options() const { return mOptions; }

    // Registers the panel's and the option's templates unless registered.
    static void RegisterDefaultPrefab();

private:
    void OpenOptionClicks();

    std::vector<ToggleImageHelper*> mOptions;
    std::vector<int> mGreyedIds;
    engine::CoroutineId mOpenClickStep = 0;
    // Counts shown choices, so a retry answer for a choice already replaced is dropped.
    int mShowSerial = 0;
    // The choice has been sent and waits for the controller (16 or 17).
    bool mCommitted = false;
    bool mWired = false;
};
