#pragma once
#include <memory>

#include "engine/core/Node.h"
#include "engine/ui/Alignment.h"

namespace engine {
struct Sprite;
class Image;
class Button;
class Label;
} // namespace engine

// Small builders for panel templates: a node placed at an anchor with a
// position and a size, and the widgets panels put on such nodes.
namespace UINodes {

// A child of `parent` anchored at one point (anchor min = max = `anchor`).
engine::Node* MakeNode(const char* name, engine::Node* parent, engine::Vec2 anchor, engine::Vec2 pos, engine::Vec2 size);

// A child stretched over the whole of `parent`.
engine::Node* MakeStretched(const char* name, engine::Node* parent);

// A picture (a plain colour when `sprite` is null) over the node; it takes
// taps only when `raycast`.
engine::Image* MakeImage(engine::Node* node, std::shared_ptr<engine::Sprite> sprite, bool raycast = false);

// A button on a built-in interface picture (UIPictures).
engine::Button* MakeButton(const char* name, engine::Node* parent, engine::Vec2 anchor, engine::Vec2 pos,
    engine::Vec2 size, const char* picture);

// A text that takes no taps.
engine::Label* MakeLabel(const char* name, engine::Node* parent, engine::Vec2 anchor, engine::Vec2 pos,
    engine::Vec2 size, float fontSize, engine::eAlignment alignment = engine::eAlignment::MiddleCenter);

} // namespace UINodes
