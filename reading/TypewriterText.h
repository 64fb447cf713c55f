#pragma once
#include <functional>
#include <map>
#include <string>

#include "engine/core/Component.h"
#include "engine/ui/IMeshModifier.h"
#include "engine/ui/Label.h"

// A label that types its text out: a head moves through the text at a fixed
// speed and the last `FadeCharLength` characters behind it fade in, so the
// reveal has a soft edge. Only vertex alphas of the label's own mesh change,
// so the text is laid out once per text, not once per frame. Tags are jumped
// over so that markup never slows the reveal down. The label is its own mesh
// modifier, so the reveal runs right after each rebuild of its quads.
//
// The reveal owns what is visible: a head of 0 shows nothing, so text is
// given with StartSmoothText (or ShowFinish after SetText), not SetText alone.
class TypewriterText : public engine::Label, public engine::IMeshModifier {
public:
    // Pattern of one rich-text tag: from a "<" to the nearest ">" on its line.
    static constexpr const char* tagMatch = "<.*?(>)";

    float HeadCharSmoothIndex() const { return m_HeadCharSmoothIndex; }
    void SetHeadCharSmoothIndex(float head);
    float FadeCharLength() const { return m_FadeCharLength; }
    void SetFadeCharLength(float length);

    // Types `text` over `allDuration` seconds of game time, replacing any
    // reveal in progress without calling its completion. Returns this label
    // so the caller can chain OnComplete.
    TypewriterText& StartSmoothText(std::string text, float allDuration);
    // Cuts a running reveal short: the whole text shows and the completion
    // runs. Does nothing when no reveal runs.
    void StopSmoothText();
    // Shows the whole text at once.
    void ShowFinish();
    // Called when a reveal ends or is cut short. It stays set after use, so
    // callers set it anew for every text.
    TypewriterText& OnComplete(std::function<void()> callback);
    bool IsPlaying() const { return mPlaying; }

    void ModifyMesh(engine::UIMesh& mesh) override;

    // Start index (UTF-16 units) of each tag of the text → its length.
    const std::map<int, int>& RichTextMap() const { return mRichTextMap; }

private:
    engine::Task Reveal();
    void FindTags();
    void Finish();

    float m_HeadCharSmoothIndex = 0;
    float m_FadeCharLength = 3;
    std::map<int, int> mRichTextMap;
    engine::CoroutineId mReveal = 0;
    // Counts started reveals, so a start can tell whether it was replaced meanwhile.
    uint64_t mRevealGeneration = 0;
    std::function<void()> mActionPlayFinish;
    bool mPlaying = false;
    float mAllDuration = 0;
    // Time since the soft edge was last drawn anew (see AnimationRate).
    float mEdgeGathered = 0;
};
