#pragma once
#include <string_view>

// The way from launch to the first line, step by step. Started by
// --trace-startup, it logs each step with the milliseconds since the process
// began ("启动计时 +123.4 ms：step"), and stops by itself at the first line
// typed. Off, a step costs one relaxed load.
namespace StartupTrace {

// Starts the trace; the first mark says how long the process ran before main.
void Begin();
bool On();
// Logs one step while the trace runs.
void Mark(std::string_view step);
// The first line is on screen: the last mark, and the trace stops.
void End(std::string_view step);
// Milliseconds since the process began (for a caller's own figures).
double SinceLaunchMs();

} // namespace StartupTrace
