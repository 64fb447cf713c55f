/*
 * Builds interface nodes for panel templates in layers: MakeNode places a bare node, and the
 * button and label builders put their components on one, the button through MakeImage. The widget
 * builders return the component, not the node, so callers reach the node through it.
 */
#include "framework/UINodes.h"

#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "framework/UIPictures.h"

namespace UINodes {

engine::Node* MakeNode(const char* name, engine::Node* parent, engine::Vec2 anchor, engine::Vec2 pos, engine::Vec2 size)
{
    auto* node = engine::Node::Create(name, parent);
    // Equal anchors leave no stretch, so sizeDelta is the node's actual size.
    node->Rect().anchorMin = node->Rect().anchorMax = anchor;
    node->Rect().anchoredPosition = pos;
    node->Rect().sizeDelta = size;
    return node;
}

engine::Node* MakeStretched(const char* name, engine::Node* parent)
{
    auto* node = engine::Node::Create(name, parent);
    node->Rect().Stretch();
    return node;
}

engine::Image* MakeImage(engine::Node* node, std::shared_ptr<engine::Sprite> sprite, bool raycast)
{
    auto* image = node->AddComponent<engine::Image>();
    image->SetSprite(std::move(sprite));
    image->raycastTarget = raycast;
    return image;
}

engine::Button* MakeButton(const char* name, engine::Node* parent, engine::Vec2 anchor, engine::Vec2 pos,
    engine::Vec2 size, const char* picture)
{
    auto* node = MakeNode(name, parent, anchor, pos, size);
    // The button is tapped through this image, hence raycast true; a null picture gives no sprite.
    auto* image = MakeImage(node, picture ? UIPictures::Get(picture) : nullptr, true);
    auto* button = node->AddComponent<engine::Button>();
    button->targetGraphic = image;
    return button;
}

engine::Label* MakeLabel(const char* name, engine::Node* parent, engine::Vec2 anchor, engine::Vec2 pos,
    engine::Vec2 size, float fontSize, engine::eAlignment alignment)
{
    auto* label = MakeNode(name, parent, anchor, pos, size)->AddComponent<engine::Label>();
    label->SetFontSize(fontSize);
    label->SetAlignment(alignment);
    // Lets a tap on a caption reach what lies beneath it.
    label->raycastTarget = false;
    return label;
}

} // namespace UINodes
