#pragma once
// Pieces the settings and system-menu templates share.
namespace engine {
class Button;
class Node;
class Slider;
}

namespace SettingPrefabParts {

// A row of buttons centred at `y` below the top of `parent`, packed by a layout.
engine::Node* Row(engine::Node* parent, const char* name, float y);
// A button with its text; `primary` gives the bright face.
engine::Button* TextButton(engine::Node* row, const char* name, const char* text, bool primary, float width = 180);
// A titled volume row at `y` below the top of `parent`: the label and a slider 0..1.
engine::Slider* VolumeRow(engine::Node* parent, const char* name, const char* title, float y);

} // namespace SettingPrefabParts
