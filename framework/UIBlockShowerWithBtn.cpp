/*
 * Starts the base block, then wires the handle once to flip the state.
 */
#include "framework/UIBlockShowerWithBtn.h"

#include "engine/ui/Button.h"

void UIBlockShowerWithBtn::Start()
{
    UIBlockShower::Start();
    if (BlockBtn && !mWired) {
        mWired = true;
        BlockBtn->onClick.AddListener([this] { SetEnableBlock(!EnableBlock()); });
    }
}
