#pragma once
#include "engine/core/Component.h"

namespace engine {

enum class eFitMode { Unconstrained, MinSize, PreferredSize };

// Sizes its node to its content (a label's text, a layout group's children)
// on each axis it fits; toasts and list items grow with their text this way.
class ContentSizeFitter : public Component {
public:
    eFitMode horizontalFit = eFitMode::Unconstrained;
    eFitMode verticalFit = eFitMode::Unconstrained;
};

} // namespace engine
