#pragma once
#include <memory>

#include "engine/core/Component.h"

namespace engine {
class Image;
class Node;
struct Sprite;
}

// One point of the questioning row: not reached yet, the question being
// asked now, or answered with a right or a wrong mark.
class AskSelectPoint : public engine::Component {
public:
    enum class eType : int {
        HadNotSelect = 0,
        Selecting = 1,
        Selected = 2,
    };

    engine::Image* Shower = nullptr;
    std::shared_ptr<engine::Sprite> mHadNot;
    std::shared_ptr<engine::Sprite> mSelecting;
    std::shared_ptr<engine::Sprite> mSelected;
    engine::Node* mRight = nullptr;
    engine::Node* mWrong = nullptr;
    eType mType = eType::HadNotSelect;

    // Shows the point's state; a Selected point shows its right or wrong mark.
    void ChangePointState(eType state, bool right = false);
};
