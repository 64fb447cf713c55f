#pragma once
#include <string>

#include "engine/core/Component.h"
#include "story/ContentRecords.h"

namespace engine {
class Image;
class Label;
class Node;
}
class AsyncImageDownload;

// The look of an attribute card (`goodfeel.skin`).
enum class eAttrSkinType : int {
    TYPE_LOVE = 1,
    TYPE_PEOPLE = 2,
};

// One attribute card: the character's portrait and name, the attribute's
// name and value, and a filling heart (love) or bottle (spirit) whose fill
// scales with the attribute's share of its maximum.
class UIItemAttrHelper : public engine::Component {
public:
    static constexpr const char* SKIN_LOVE = "love";
    static constexpr const char* SKIN_SPIRIT = "spirit";
    static constexpr float BASE_SCALE_LOVE = 2.5f;
    static constexpr float BASE_SCALE_SPIRIT = 3.0f;
    static constexpr float MIN_FILL = 0.1f;
    static constexpr const char* PORTRAIT_PLACEHOLDER = "Read/illustration_blank_icon";

    engine::Image* mIVHead = nullptr;
    engine::Label* mTVRoleName = nullptr;
    engine::Label* mTVAttrName = nullptr;
    engine::Image* mIVAttrCover = nullptr;
    engine::Image* mIVAttrBG = nullptr;
    engine::Label* mTVNumber = nullptr;
    // The fill: its node's scale is the fill level, its skin the look.
    engine::Node* mSkeletonGraphic = nullptr;
    engine::Image* mIVMask = nullptr;
    AsyncImageDownload* mImageLoad = nullptr;

    void SetAttrInfo(const JSkuInfo& info);
    // The skin the fill wears now.
    const std::string& Skin() const { return mSkin; }
    // Whether a record carries a `goodfeel` at all (an absent one reads as
    // all defaults).
    static bool HasGoodFeel(const JGoodFeel& goodfeel);

private:
    void SetSkin(const std::string& skin);

    std::string mSkin;
};
