/*
 * Turns names into indices for a loaded rig and finds the image part a slot draws. An attachment
 * name becomes an id through a hash map, and ResolveAttachment pairs that id with a slot index to
 * search the skins.
 */
#include "engine/rig/RigData.h"

namespace engine {

namespace {
    template <class V>
    int FindByName(const V& items, std::string_view name)
    {
        // With duplicate names the lowest index wins.
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i].name == name)
                return static_cast<int>(i);
        return -1;
    }
}

const RigAnimation* RigData::FindAnimation(std::string_view name) const
{
    for (const auto& a : mAnimations)
        if (a.Name() == name)
            return &a;
    return nullptr;
}

int RigData::FindBone(std::string_view name) const { return FindByName(mBones, name); }
int RigData::FindSlot(std::string_view name) const { return FindByName(mSlots, name); }
int RigData::FindSkin(std::string_view name) const { return FindByName(mSkins, name); }

int RigData::AttachmentNameId(std::string_view name) const
{
    auto it = mAttachmentIds.find(std::string(name));
    return it == mAttachmentIds.end() ? -1 : it->second;
}

const std::string& RigData::AttachmentName(int id) const
{
    // Static, so the reference returned for an id such as -1 stays valid after the call.
    static const std::string none;
    return id >= 0 && id < static_cast<int>(mAttachmentNames.size()) ? mAttachmentNames[id] : none;
}

const RigAttachment* RigData::ResolveAttachment(int skin, int slot, int name) const
{
    if (name < 0)
        return nullptr;
    // Slot 2 with name 5 gives 0x0000000200000005.
    uint64_t key = RigSkin::Key(slot, name);
    for (int s : { skin, mDefaultSkin }) {
        // Skips -1, whether no skin was chosen or the rig has no default.
        if (s < 0 || s >= static_cast<int>(mSkins.size()))
            continue;
        auto it = mSkins[s].attachments.find(key);
        if (it != mSkins[s].attachments.end())
            return &mAttachments[it->second];
    }
    return nullptr;
}

} // namespace engine
