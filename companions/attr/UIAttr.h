#pragma once
#include <functional>
#include <vector>

#include "framework/UIBase.h"
#include "story/ContentRecords.h"

namespace engine {
class GridLayoutGroup;
class Node;
}
class UIItemAttrHelper;
class UIStateHelper;
class UITitleBase;

// The attribute page: the reader's own card first, then one card per
// related character attribute, in a grid of three columns on narrow
// screens. It registers no messages: its logic drives it.
class UIAttr : public UIBase {
public:
    static constexpr const char* PREFAB = "Prefabs/UIAttr";
    static constexpr float NARROW_WIDTH = 1710;
    static constexpr int NARROW_COLUMNS = 3;

    UITitleBase* mTitleBase = nullptr;
    UIStateHelper* mStateHelper = nullptr;
    engine::Node* mPanelContent = nullptr;
    engine::GridLayoutGroup* mGrid = nullptr;
    // Builds one card in the grid (the card template).
    std::function<UIItemAttrHelper*(engine::Node* parent)> mItemTemplate;

    void Start() override;
    // Three columns when the game is at most 1710 wide; otherwise the
    // template's count. Run when the page is created.
    void ApplyColumns();
    // The width of the screen when its height is 1080.
    static float GameWidth();
    // Shows the page with its title bar (back hides it).
    void ShowPage();
    void ShowError();
    void AddCard(const JSkuInfo& info);
    void Hide() override;
    const std::vector<UIItemAttrHelper*>& Cards() const { return mCards; }

    static void RegisterDefaultPrefab();
    static UIItemAttrHelper* CreateCard(engine::Node* parent);

private:
    void ClearCards();

    std::vector<UIItemAttrHelper*> mCards;
    bool mColumnsApplied = false;
};
