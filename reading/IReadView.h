#pragma once
#include <functional>
#include <string>
#include <vector>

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
    // A page of a line's text (story markup and all) cut where it no longer
    // fits the text panel: each part goes on a page of its own, as at a
    // "{split}". A view without a panel of fixed size keeps the page whole.
    virtual std::vector<std::string> FitPages(const std::string& page) { return { page }; }
};
