#pragma once
#include <string>

#include "story/ContentRecords.h"

class TypewriterText;

// What the reading screen asks of the plain white or black screen on which
// some lines are typed. The screen panel implements it and is handed to
// UIRead::mWhiteBlackEffect; without one the reading screen types every line
// in its own text panel.
class IWhiteBlackScreen {
public:
    virtual ~IWhiteBlackScreen() = default;

    // Called for every dialogue-like node before its effects: the screen
    // shows, stays or goes by the node's background.
    virtual void ShowEffect(const JConInfo& con) = 0;
    // Whether the screen is shown now (it then takes the node's text).
    virtual bool IsShown() const = 0;
    // Whether text is being typed on it.
    virtual bool Showing() const = 0;
    // Cuts its typing short; the completion runs.
    virtual void ShowDone() = 0;
    // Types `text` over `duration` seconds and returns the typewriter, so
    // the caller sets the completion.
    virtual TypewriterText& ShowText(const std::string& text, float duration) = 0;
};
