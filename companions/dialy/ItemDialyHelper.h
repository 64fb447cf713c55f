#pragma once
#include <functional>

#include "engine/core/Component.h"
#include "engine/tween/Tween.h"
#include "net/AnswerRecords.h"

namespace engine {
class Image;
class Label;
class Node;
}
class TypewriterText;

// One section of the diary: its title with chapter and section number, its
// summary and the finished stamp. At a section's end the summary is written
// out letter by letter before the stamp comes down.
class ItemDialyHelper : public engine::Component {
public:
    static constexpr float WIDTH = 1400;
    static constexpr float STAMP_START_SCALE = 1.3f;
    static constexpr double STAMP_SECONDS = 1.0;

    engine::Label* mTVTitle = nullptr;
    TypewriterText* mTVDesc = nullptr;
    engine::Image* mIVFinish = nullptr;
    engine::Label* mTVTime = nullptr;

    static ItemDialyHelper* Create(engine::Node* parent);

    // Fills the item. A section marked for writing is typed out: `actionStep`
    // runs on every step and `actionDone` once the stamp is down.
    void SetDialyInfo(const JParentDialyInfo& chapter, const JDialyInfo& info, std::function<void()> actionDone,
        std::function<void()> actionStep);
    // Height the item needs for its texts.
    float Height() const { return mHeight; }
    bool IsWriting() const { return mWriting; }

    // Whole seconds the summary takes to write: ⌊length × 50 / 1000⌋.
    static int WriteSeconds(const std::string& intro);

protected:
    void OnDestroy() override;

private:
    engine::Task Steps(std::function<void()> actionStep);
    void Stamp(std::function<void()> actionDone);
    float mHeight = 0;
    bool mWriting = false;
    engine::Tween mStamp;
};
