#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "companions/store/StoreItemHelper.h"
#include "engine/tween/Tween.h"
#include "framework/UIBase.h"
#include "story/ContentRecords.h"
#include "story/StoreRecords.h"

namespace engine {
class ScrollRect;
class VirtualList;
}
class LogicStoreNew;
class UITitleBase;
struct MsgUIStore;

// The slot panel (message 4): the save slots in a list, opened in save mode
// with the reader's place to save, or in load mode. Saving asks for a name
// (and, over a filled slot, for a confirmation first); loading confirms
// and restarts reading at the slot; the add-a-slot entry at the end of the
// save list asks the server for one more slot.
class UIStoreNew : public UIBase, public IStoreItemListener {
public:
    static constexpr const char* PREFAB = "Prefabs/UIStoreNew";
    static constexpr float ITEM_WIDTH = 1560, ITEM_HEIGHT = 190, ITEM_SPACING = 18;
    // How often previews out of view let go of their pictures while shown.
    static constexpr double RELEASE_SECONDS = 2;
    static constexpr float SCROLL_END_SECONDS = 0.2f;

    LogicStoreNew* mLogic = nullptr;
    UITitleBase* mTitle = nullptr;
    engine::ScrollRect* mScroll = nullptr;
    engine::VirtualList* mList = nullptr;
    // From the opening message: the place to save (save mode only) and its node.
    std::optional<JReqStoreInfo> mReqStoreinfo;
    JConInfo mConInfo;

    void Start() override;
    void AnalysisMsg(MsgBase& msg) override;
    void Hide() override;

    void OnAddStorePosition(int index) override;
    void OnReadStore(const JStoreinfo& slot) override;
    void OnSaveStore(int position, const JStoreinfo& slot, bool isCover) override;

    // The logic's list changed.
    void RefreshList();
    // The list could not be had.
    void OnListFailed() { RefreshList(); }
    // After a slot was added: the list glides to its end.
    void ScrollToEndNextFrame();
    // The items made so far (shown and pooled).
    const std::vector<StoreItemHelper*>& Items() const { return mItems; }
    // The item showing list position `index`, when it is in view.
    StoreItemHelper* ItemAt(int index) const;

    // Reader or server text placed inside rich text shows as written: no tag
    // in it can open or close the panel's own.
    static std::string EscapeMarkup(std::string_view text);
    // The load confirmation's text for `slot`.
    static std::string ReadStoreTip(const JStoreinfo& slot);

    static void RegisterDefaultPrefab();

private:
    void DoShowStore(MsgUIStore& msg);
    void ShowInputName();
    engine::Task ReleaseOffscreen();

    std::vector<StoreItemHelper*> mItems;
    int mSavePosition = -1;
    engine::CoroutineId mRelease = 0;
    engine::Tween mScrollTween;
    bool mWired = false;
};
