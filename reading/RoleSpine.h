#pragma once
#include <cstdint>

#include "engine/tween/Tween.h"
#include "story/ContentRecords.h"

namespace engine {
class RigDisplay;
}

// The stage's record of one placed character: what was last applied to it
// and the running animations of its tint, size and leave.
struct RoleSpine {
    JRoleInfo RoleInfo;
    engine::RigDisplay* Skeleton = nullptr;
    int Position = -1; // eRoleDirection; -1 until placed
    int Front = -1;    // the `front` last applied; -1 until set

    // Which instance this is, so a late callback can tell it from a newer one
    // of the same character.
    uint64_t Serial = 0;
    // The animation asked for last; a play still due from an earlier request
    // is dropped when this has changed.
    uint64_t AnimationTicket = 0;
    // Fading out before it is destroyed; listed again, it stays.
    bool Leaving = false;
    // Not yet tinted in since it was put on (or called back): it is tinted
    // whatever its `front`, or it would stay invisible.
    bool Appearing = true;
    engine::Tween Tint;
    engine::Tween Scale;
    engine::Tween Leave;
};
