#pragma once
#include <functional>
#include <string>

#include "engine/core/Component.h"
#include "story/ContentRecords.h"

namespace engine {
class Button;
class Label;
class Node;
}

// One line of the diary's log: a speaker's line with the speaker's name,
// narration, or a picture to open; only the panel of the line's kind shows.
class ItemLogHelper : public engine::Component {
public:
    static constexpr float WIDTH = 1200;
    static constexpr float PIC_HEIGHT = 200;

    engine::Node* mPanelRoleText = nullptr;
    engine::Label* mTVRoleName = nullptr;
    engine::Label* mTVRoleText = nullptr;
    engine::Node* mPanelAside = nullptr;
    engine::Label* mTVAsideText = nullptr;
    engine::Button* mPanelPic = nullptr;
    std::function<void()> mActionClickProp;

    // Builds an empty item under `parent`.
    static ItemLogHelper* Create(engine::Node* parent);

    // Fills the item with a node. `actionClickProp` runs when a picture is
    // clicked; `leadName` names the reader's own character.
    void SetLogInfo(const JConInfo& con, std::function<void(const JConInfo&)> actionClickProp,
        const std::function<std::string()>& leadName);
    // Height of the panel that shows this kind of node (0 for kinds the log does not show).
    float GetHeight(int type) const;

    // The text a log line shows for a node's text: plain, without page breaks.
    static std::string HandleText(const std::string& cont);

private:
    static float Measure(engine::Label* label, float width);
    JConInfo mCon;
};
