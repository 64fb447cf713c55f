#pragma once
// The "SpineObj" description of a rig package as it is written on disk
// (docs/rig-format.md). RigContainer checks these and builds a RigData; the
// runtime never reads them directly.
#include <string>
#include <vector>

#include "engine/json/Json.h"

namespace engine {

// A bone as written: name, parent name and setup transform.
struct RigFileBone {
    std::string name;
    std::string parent;
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
    DS_JSON(name, parent, x, y, rotation, scaleX, scaleY)
};

// A slot as written: its bone, setup attachment and colour.
struct RigFileSlot {
    std::string name;
    std::string bone;
    std::string attachment;
    std::string color = "FFFFFFFF";
    DS_JSON(name, bone, attachment, color)
};

// An image part as written: slot, name, picture entry and placement.
struct RigFileAttachment {
    std::string slot;
    std::string name;
    std::string image;
    std::vector<float> rect; // x, y, w, h in pixels, origin top-left; empty = whole picture
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
    float width = 0, height = 0; // 0 = the rectangle's size
    DS_JSON(slot, name, image, rect, x, y, rotation, scaleX, scaleY, width, height)
};

// A skin as written: its image parts.
struct RigFileSkin {
    std::string name;
    std::vector<RigFileAttachment> attachments;
    DS_JSON(name, attachments)
};

// A rotate key: degrees added to the setup rotation from `time` on.
struct RigFileAngleKey {
    float time = 0, angle = 0;
    std::string curve;
    DS_JSON(time, angle, curve)
};

// A translate key: offset added to the setup position.
struct RigFileVectorKey {
    float time = 0;
    float x = 0, y = 0;
    std::string curve;
    DS_JSON(time, x, y, curve)
};

// Scale keys default to 1 where a translate key defaults to 0.
struct RigFileScaleKey {
    float time = 0;
    float x = 1, y = 1;
    std::string curve;
    DS_JSON(time, x, y, curve)
};

// An attachment key: the slot shows `name` from `time` on.
struct RigFileAttachmentKey {
    float time = 0;
    std::string name;
    DS_JSON(time, name)
};

// A colour key: the slot colour, hex "RRGGBBAA".
struct RigFileColorKey {
    float time = 0;
    std::string color = "FFFFFFFF";
    std::string curve;
    DS_JSON(time, color, curve)
};

// The keys of one bone in one animation.
struct RigFileBoneTimeline {
    std::string bone;
    std::vector<RigFileAngleKey> rotate;
    std::vector<RigFileVectorKey> translate;
    std::vector<RigFileScaleKey> scale;
    DS_JSON(bone, rotate, translate, scale)
};

// The keys of one slot in one animation.
struct RigFileSlotTimeline {
    std::string slot;
    std::vector<RigFileAttachmentKey> attachment;
    std::vector<RigFileColorKey> color;
    DS_JSON(slot, attachment, color)
};

// An animation as written.
struct RigFileAnimation {
    std::string name;
    float duration = -1; // absent: the time of the last key
    std::vector<RigFileBoneTimeline> bones;
    std::vector<RigFileSlotTimeline> slots;
    DS_JSON(name, duration, bones, slots)
};

// The whole "SpineObj" description.
struct RigFile {
    int version = 1;
    std::string name;
    std::vector<RigFileBone> bones;
    std::vector<RigFileSlot> slots;
    std::vector<RigFileSkin> skins;
    std::vector<RigFileAnimation> animations;
    DS_JSON(version, name, bones, slots, skins, animations)
};

} // namespace engine
