#pragma once
#include <vector>

#include "engine/tween/Tween.h"
#include "framework/UIBase.h"
#include "story/ContentRecords.h"

namespace engine {
class Image;
class Label;
class Node;
}

// The attribute-change popup: after a choice, each change floats up as a
// line ("沈青禾 好感+1"), one after another; the popup hides after the last.
// It takes no taps, so reading goes on under it.
class UIAttrChange : public UIBase {
public:
    static constexpr const char* PREFAB = "Prefabs/UIAttrChange";
    static constexpr double HOLD_SECONDS = 2.0; // the sequence's start and the rise's delay
    static constexpr double RISE_SECONDS = 1.0;
    static constexpr float RISE_HEIGHT = 200;
    static constexpr const char* COLOR_DOWN = "#DDDDDD";
    static constexpr const char* COLOR_UP = "#EB6877";

    // Where the lines are made.
    engine::Node* mLineParent = nullptr;

    bool OpenFadeTranlate() const override { return false; }
    void Start() override;
    void AnalysisMsg(MsgBase& msg) override;

    // The text of one change: "name attribute+num", the name left out when empty.
    static std::string LineText(const JSkuInfo& change);
    // The line shown now (none between lines).
    engine::Label* CurrentLine() const { return mLineText; }
    engine::Image* CurrentLineImage() const { return mLineImage; }
    int LinesShown() const { return mLinesShown; }

    static void RegisterDefaultPrefab();

private:
    void DOShow(const std::vector<JSkuInfo>& changes);
    engine::Task Play(std::vector<JSkuInfo> changes);
    void MakeLine(const JSkuInfo& change);
    void RemoveLine();
    void StopSequence();

    engine::CoroutineId mSequence = 0;
    engine::Node* mLine = nullptr;
    engine::Label* mLineText = nullptr;
    engine::Image* mLineImage = nullptr;
    engine::Tween mRise;
    engine::Tween mFade;
    engine::Tween mFadeText;
    int mLinesShown = 0;
};
