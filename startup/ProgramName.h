#pragma once

// The program's one name: in the window title, on the main menu (the story's
// own title under it) and in the README.
inline constexpr const char* kProgramName = "谜案";
