#pragma once
#include <memory>

#include "engine/tween/Tween.h"
#include "engine/core/Component.h"
#include "story/StoreRecords.h"

namespace engine {
class Button;
class Image;
class Label;
class RawImage;
class Node;
}
class MonoBase;
enum class eStoreType;

// What a slot item reports to the slot panel.
class IStoreItemListener {
public:
    virtual ~IStoreItemListener() = default;
    // The add-a-slot entry was tapped (`index`: the placeholder's slot number).
    virtual void OnAddStorePosition(int index) = 0;
    virtual void OnReadStore(const JStoreinfo& slot) = 0;
    virtual void OnSaveStore(int position, const JStoreinfo& slot, bool isCover) = 0;
};

// One entry of the slot list: a saved slot with its title, time and a
// preview of the saved scene; an empty slot; or the add-a-slot entry. The
// list recycles items, so a late background picture for an item that shows
// another slot by now is dropped.
class StoreItemHelper : public engine::Component {
public:
    static constexpr const char* NO_RECORD = "暂无存档";
    static constexpr const char* ADD_STORE = "＋ 添加存档位置";
    static constexpr float PREVIEW_FADE_SECONDS = 0.5f;

    engine::Button* mBtnItem = nullptr;
    engine::Node* mPanel = nullptr;
    engine::Label* mTVTitle = nullptr;
    engine::Label* mTVTime = nullptr;
    engine::Node* mNoRecord = nullptr;
    engine::Node* mAdd = nullptr;
    // The scene preview: the background picture with the line over it…
    engine::RawImage* mRIScene = nullptr;
    engine::Label* mTVScene = nullptr;
    // …or the line on a plain black or white inset.
    engine::Image* mIVInset = nullptr;
    engine::Label* mTVInset = nullptr;

    IStoreItemListener* mListener = nullptr;
    // Sends the background picture's load.
    MonoBase* mSender = nullptr;

    void SetStoreInfo(int position, const JStoreinfo& slot, eStoreType mode);
    void OnStoreClick();
    // Lets go of the preview picture (an item out of view).
    void ReleasePreview();

    int Position() const { return mPosition; }
    const JStoreinfo& Slot() const { return mSlot; }

    // Builds an item under `parent` of `size`.
    static StoreItemHelper* Create(engine::Node* parent, engine::Vec2 size);

    void OnDestroy() override;

private:
    void ShowPreview(const JConInfo& con);
    void LoadBackground(const std::string& bgfile);

    int mPosition = -1;
    JStoreinfo mSlot;
    eStoreType mMode {};
    // Bumped by every SetStoreInfo, so a picture for an earlier slot is dropped.
    int mSerial = 0;
    engine::Tween mFade;
};
