/*
 * Puts a guard component on the button's node, which takes over its clicks and drops those that
 * follow an accepted one too soon.
 */
#include "framework/OnClickDelayAction.h"

#include "engine/core/Node.h"
#include "engine/core/Time.h"
#include "engine/ui/Button.h"

OnClickDelayAction* OnClickDelayAction::SetDelayClickListener(engine::Button* button, std::function<void()> action,
    float seconds)
{
    if (!button)
        return nullptr;
    auto* guard = button->GetComponent<OnClickDelayAction>();
    if (!guard)
        guard = button->GetNode()->AddComponent<OnClickDelayAction>();
    guard->mAction = std::move(action);
    guard->mDelayTime = seconds;
    // Without this, installing twice on one button would call the same guard twice per click.
    button->onClick.RemoveAllListeners();
    button->onClick.AddListener([guard] { guard->OnClick(); });
    return guard;
}

void OnClickDelayAction::OnClick()
{
    double now = engine::Time::realtimeSinceStartup;
    // With a 1 s delay and a click accepted at 10.0, one at 10.6 is dropped without restarting the
    // wait, and one at 11.1 runs.
    if (mClicked && now - mClickTime <= mDelayTime)
        return;
    mClicked = true;
    mClickTime = now;
    if (mAction)
        mAction();
}
