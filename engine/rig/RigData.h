#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/rig/RigAnimation.h"
#include "engine/rig/RigRecords.h"

namespace engine {

// The immutable rig read from one package (the "SpineObj" object): bones,
// slots, skins, animations and pictures. Every instance on screen shares one;
// build it with RigContainer::Read.
class RigData {
public:
    const std::string& Name() const { return mName; }
    const std::vector<RigBoneData>& Bones() const { return mBones; }
    const std::vector<RigSlotData>& Slots() const { return mSlots; }
    const std::vector<RigSkin>& Skins() const { return mSkins; }
    const std::vector<RigAttachment>& Attachments() const { return mAttachments; }
    const std::vector<RigImage>& Images() const { return mImages; }
    // In the package's order: the first is the rig's "first animation".
    const std::vector<RigAnimation>& Animations() const { return mAnimations; }
    const RigPose& SetupPose() const { return mSetupPose; }

    const RigAnimation* FindAnimation(std::string_view name) const;
    int FindBone(std::string_view name) const;
    int FindSlot(std::string_view name) const;
    int FindSkin(std::string_view name) const;
    // Index of the skin named "default", or -1.
    int DefaultSkin() const { return mDefaultSkin; }
    // The id of an attachment name, or -1 when no skin uses it.
    int AttachmentNameId(std::string_view name) const;
    const std::string& AttachmentName(int id) const;
    // What a slot showing attachment name `name` draws under `skin` (-1 for
    // none): the skin's part, else the default skin's, else nothing.
    const RigAttachment* ResolveAttachment(int skin, int slot, int name) const;

private:
    friend class RigContainer;
    std::string mName;
    std::vector<RigBoneData> mBones;
    std::vector<RigSlotData> mSlots;
    std::vector<RigSkin> mSkins;
    std::vector<RigAttachment> mAttachments;
    std::vector<RigImage> mImages;
    std::vector<RigAnimation> mAnimations;
    std::vector<std::string> mAttachmentNames;
    std::unordered_map<std::string, int> mAttachmentIds;
    RigPose mSetupPose;
    int mDefaultSkin = -1;
};

} // namespace engine
