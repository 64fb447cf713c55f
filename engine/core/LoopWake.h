#pragma once
#include <functional>

namespace engine {

// Ends the frame loop's wait early when work done off the main thread (a
// network answer, a worker's result) wants the next frame now rather than
// after the loop's pause. Any thread may call Wake; the window's backend
// installs how its wait is woken and takes the wake when its frame starts.
namespace LoopWake {

// How a waiting loop is woken from another thread (the backend's event
// queue); empty when the loop has none.
void SetWaker(std::function<void()> waker);
bool HasWaker();
// Asks for a frame now: a loop that waits returns at once.
void Wake();
// On the main thread: something waits for the very next frame (a step that
// resumes next frame, a call due now), so the loop goes on at its frame rate
// instead of pausing as an idle loop does. Cleared by Take.
void Soon();
bool IsSoon();
// Whether a wake came since the last Take, and clears it (the loop's frame start).
bool Take();
bool Pending();
// Waits up to `seconds` for a wake; true when one came (it stays pending for Take).
bool WaitFor(double seconds);

} // namespace LoopWake

} // namespace engine
