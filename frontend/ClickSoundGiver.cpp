#include "frontend/ClickSoundGiver.h"

#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Node.h"
#include "engine/ui/Button.h"
#include "framework/ClickPlaySound.h"

ClickPlaySound* ClickSoundGiver::Give(engine::Button* button, eSoundType type)
{
    if (!button)
        return nullptr;
    auto* sound = button->GetNode()->GetComponent<ClickPlaySound>();
    if (!sound)
        sound = button->GetNode()->AddComponent<ClickPlaySound>();
    sound->SoundType = type;
    return sound;
}

void ClickSoundGiver::Start() { Scan(); }

void ClickSoundGiver::LateUpdate()
{
    // Nothing was made or changed since the last look: no new buttons.
    if (mScanned && engine::Engine::Instance().sceneVersion == mScannedVersion)
        return;
    Scan();
}

void ClickSoundGiver::Scan()
{
    if (!mRoot)
        return;
    std::vector<engine::Button*> buttons;
    mRoot->GetComponentsInChildren(buttons);
    for (auto* button : buttons)
        if (!button->GetNode()->GetComponent<ClickPlaySound>())
            Give(button, eSoundType::TYPE_CLICK);
    // Adding the sounds changed the scene itself; what counts is the scene after them.
    mScannedVersion = engine::Engine::Instance().sceneVersion;
    mScanned = true;
}
