#pragma once
#include <functional>
#include <string>

#include "reading/ReadEnums.h"
#include "story/ChapterRecords.h"

// What the reading controller calls on the reading view directly. Everything
// else (the nodes, the stage, the choices) travels by message, so the view
// implements only these and registers itself with LogicRead::SetView.
class IReadView {
public:
    virtual ~IReadView() = default;

    virtual eReadingState ReadState() const = 0;
    virtual void ChangeReadState(eReadingState state) = 0;
    virtual void ChangeNextState(eNextState state) = 0;
    virtual void ShowBtnFast(bool show) = 0;
    virtual void SetNextClickActive(bool active) = 0;
    virtual bool ISRunningText() const = 0;
    virtual void CompleteText() = 0;
    // In automatic reading, goes on as a tap would; otherwise nothing.
    virtual void AutoNextCont() = 0;
    // Shows the title card of a root chapter for `seconds`, then calls `done`.
    virtual void ShowChapterSplash(const JChapterinfo& chapter, float seconds, std::function<void()> done) = 0;
    // The background path (or word) the view shows now.
    virtual std::string PreBGPath() const = 0;
    // Whether the reading screen is on screen (pause and quit report only then).
    virtual bool IsDisplayed() const = 0;
};
