#pragma once
// The checked, indexed parts of a rig (RigData) and the pose that animations
// write into (RigPose). Names are resolved to indices once, when the package
// is read, so sampling a frame touches no strings.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

class Texture;

// One bone of the setup pose; `parent` is -1 for the root and always smaller
// than the bone's own index, so a forward walk meets parents first.
struct RigBoneData {
    std::string name;
    int parent = -1;
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
};

// A slot: where an image part hangs and in which drawing order (its index).
struct RigSlotData {
    std::string name;
    int bone = 0;
    int attachment = -1; // attachment name id shown in the setup pose, -1 = nothing
    Color color;
};

// A picture of the package, decoded once and shared by every instance.
struct RigImage {
    std::string path;
    int width = 0, height = 0;
    std::shared_ptr<Texture> texture;
};

// An image part: a quad centred on (x, y) in its bone's space.
struct RigAttachment {
    int slot = 0;
    int name = 0; // attachment name id
    int image = 0;
    Rect uv; // normalised texture rectangle, origin top-left
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
    float width = 0, height = 0;
};

// A named set of image parts, keyed by slot and attachment name.
struct RigSkin {
    std::string name;
    // (slot << 32 | name id) -> attachment index in RigData.
    std::unordered_map<uint64_t, int> attachments;
    static uint64_t Key(int slot, int name) { return (static_cast<uint64_t>(static_cast<uint32_t>(slot)) << 32) | static_cast<uint32_t>(name); }
};

// How a key's value travels to the next key.
enum class eRigCurve : uint8_t { Linear, Stepped };

// A sampled rotate key.
struct RigAngleKey {
    float time = 0;
    float angle = 0;
    eRigCurve curve = eRigCurve::Linear;
};

// A sampled translate or scale key.
struct RigVectorKey {
    float time = 0;
    Vec2 value;
    eRigCurve curve = eRigCurve::Linear;
};

// A sampled slot colour key.
struct RigColorKey {
    float time = 0;
    Color color;
    eRigCurve curve = eRigCurve::Linear;
};

// A slot's picture switch.
struct RigAttachmentKey {
    float time = 0;
    int name = -1; // -1 hides the slot
};

// The keys of one bone, by bone index.
struct RigBoneTimeline {
    int bone = 0;
    std::vector<RigAngleKey> rotate;
    std::vector<RigVectorKey> translate;
    std::vector<RigVectorKey> scale;
};

// The keys of one slot, by slot index.
struct RigSlotTimeline {
    int slot = 0;
    std::vector<RigAttachmentKey> attachment;
    std::vector<RigColorKey> color;
};

// A bone's local values at one moment.
struct RigBonePose {
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
};

// A slot's attachment and colour at one moment.
struct RigSlotPose {
    int attachment = -1;
    Color color;
};

// Local values of every bone and slot at one moment.
struct RigPose {
    std::vector<RigBonePose> bones;
    std::vector<RigSlotPose> slots;
};

} // namespace engine
