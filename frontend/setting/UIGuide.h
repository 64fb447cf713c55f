#pragma once
#include <cstdint>

#include "framework/UIBase.h"
#include "reading/ReadEnums.h"

namespace engine {
class Button;
class Label;
}

// A one-page gameplay guide (before a multiple choice, a clue collection,
// the clue list, the attributes). Its close button takes effect only once
// the guide has been up for a second, so the tap that opened it cannot
// close it too.
class UIGuide : public UIBase {
public:
    static constexpr const char* PREFAB = "Prefabs/UIGuide";
    static constexpr int64_t CLOSE_GUARD_MS = 1000;

    engine::Label* mTVCont = nullptr;
    engine::Button* mBtnClose = nullptr;
    // When the guide was shown, milliseconds since 1970-01-01 UTC.
    int64_t mShowTime = 0;

    void Start() override;
    void AnalysisMsg(MsgBase& msg) override;
    void OnCloseClick();

    static const char* GuideText(eGuideType type);
    // The clock the guard reads; tests replace it.
    static inline int64_t (*NowMs)() = nullptr;

    static void RegisterDefaultPrefab();

private:
    static int64_t Now();
    bool mWired = false;
};
