/*
 * Fills one attribute card from a JSkuInfo record. SetAttrInfo sets the texts, the mask and the
 * portrait, then picks one of two looks from goodfeel.skin and hands the matching skin to SetSkin.
 * Last it turns the share in skuper into the scale of the fill node. Widget pointers are checked
 * before use, so a card may lack some of its parts.
 */
#include "companions/attr/UIItemAttrHelper.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "framework/UIPictures.h"
#include "resources/AsyncImageDownload.h"

bool UIItemAttrHelper::HasGoodFeel(const JGoodFeel& g)
{
    // One field away from its default is enough: a record with only skuid 5 counts, one with zeros
    // and an empty name does not.
    return g.skuid != 0 || !g.skuname.empty() || g.skin != 0 || g.maxvalue != 0 || g.skuvalue != 0 || g.skuper != 0;
}

void UIItemAttrHelper::SetSkin(const std::string& skin)
{
    // Stored before the null check, so Skin() is right even on a card without a fill node.
    mSkin = skin;
    if (!mSkeletonGraphic)
        return;
    // The fill's look follows its skin: a red heart or an amber bottle.
    if (auto* fill = mSkeletonGraphic->GetComponent<engine::Image>())
        fill->SetColor(skin == SKIN_SPIRIT ? engine::Color { 0.95f, 0.75f, 0.4f, 0.55f } : engine::Color { 0.95f, 0.42f, 0.5f, 0.55f });
}

void UIItemAttrHelper::SetAttrInfo(const JSkuInfo& info)
{
    const bool has = HasGoodFeel(info.goodfeel);
    const JGoodFeel& g = info.goodfeel;
    if (mTVRoleName)
        mTVRoleName->SetText(info.rolename);
    if (mTVAttrName)
        mTVAttrName->SetText(has ? g.skuname : std::string());
    // Without a goodfeel both halves are empty and the label reads just "/".
    if (mTVNumber)
        mTVNumber->SetText((has ? std::to_string(g.skuvalue) : std::string()) + "/" + (has ? std::to_string(g.maxvalue) : std::string()));
    if (mIVMask)
        mIVMask->GetNode()->SetActive(info.roleid <= 0);
    if (mIVHead) {
        mIVHead->GetNode()->SetActive(!info.headurl.empty());
        if (!info.headurl.empty()) {
            // A portrait that cannot be had leaves the placeholder.
            mIVHead->SetSprite(UIPictures::Get(PORTRAIT_PLACEHOLDER));
            if (mImageLoad)
                mImageLoad->SetAsyncImage(info.headurl, mIVHead);
        }
    }
    // Only skin 2 on a present goodfeel gives the spirit look; an absent goodfeel or another
    // number falls back to love.
    const bool people = has && g.skin == static_cast<int>(eAttrSkinType::TYPE_PEOPLE);
    const float base = people ? BASE_SCALE_SPIRIT : BASE_SCALE_LOVE;
    if (mIVAttrCover)
        mIVAttrCover->SetSprite(UIPictures::Get(people ? "Read/property_spiritl_box" : "Read/property_love_box"));
    if (mIVAttrBG)
        mIVAttrBG->SetSprite(UIPictures::Get(people ? "Read/property_spiritl_bg" : "Read/property_love_bg"));
    if (mTVNumber)
        mTVNumber->SetAlignment(people ? engine::eAlignment::LowerCenter : engine::eAlignment::MiddleCenter);
    SetSkin(people ? SKIN_SPIRIT : SKIN_LOVE);
    if (!mSkeletonGraphic)
        return;
    // The fill: at least a tenth shows, and never more than full (a value
    // over its maximum, or a broken share, would overflow the card).
    float p = has ? g.skuper : MIN_FILL;
    // Comparisons with NaN are false, so the clamp below would let it through; it has to be
    // replaced first.
    if (!std::isfinite(p))
        p = MIN_FILL;
    p = std::clamp(p, MIN_FILL, 1.0f);
    auto& rect = mSkeletonGraphic->Rect();
    // Above 0.4 the fill shrinks in both directions: spirit at 0.5 gives 1.5 by 1.5. Up to 0.4 it
    // keeps its full width and only the height follows, with 0.1 added: love at 0.2 gives 2.5 by
    // 0.75.
    if (p > 0.4f)
        rect.localScale = { base * p, base * p };
    else
        rect.localScale = { base, base * (p + 0.1f) };
}
