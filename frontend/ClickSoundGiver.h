#pragma once
#include <cstdint>

#include "engine/core/Component.h"
#include "story/StoryEnums.h"

namespace engine {
class Button;
class Node;
}
class ClickPlaySound;

// Gives every button under its root a click sound: a button without a
// click-sound component gets one that plays the plain click. Buttons made
// later (list rows, options) get theirs on the frame they appear, before a
// reader can press them. Buttons with a sound of their own kind get it
// through Give.
class ClickSoundGiver : public engine::Component {
public:
    engine::Node* mRoot = nullptr;

    // The click sound of `button`, set to `type` (added when it has none).
    static ClickPlaySound* Give(engine::Button* button, eSoundType type);

    void Start() override;
    void LateUpdate() override;
    // Looks through the tree now; buttons that have a sound keep it.
    void Scan();

private:
    uint64_t mScannedVersion = 0;
    bool mScanned = false;
};
