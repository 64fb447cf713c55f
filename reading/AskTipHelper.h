#pragma once
#include <functional>

#include "framework/UIBase.h"
#include "story/StoryEnums.h"

namespace engine {
class Button;
class Image;
class Node;
}

// The banner of a questioning scene (start, success, failure) and of a
// reasoning that came out right. Start and success go by themselves after
// two seconds, the reasoning banner runs its action then; the failure
// banner stays, over everything, until the reader retries the scene from
// its start.
class AskTipHelper : public UIBase {
public:
    static constexpr const char* PREFAB = "Prefabs/AskTipHelper";
    static constexpr double TIP_SECONDS = 2.0;
    static constexpr const char* PIC_START = "Read/read_key_words_refute_star";
    static constexpr const char* PIC_SUC = "Read/read_key_words_refute_success";
    static constexpr const char* PIC_FAIL = "Read/read_key_words_refute_fail";
    static constexpr const char* PIC_REASON = "Read/pieces_success_prompt";

    engine::Image* mIVTip = nullptr;
    engine::Button* mBtnRetry = nullptr;
    // Dims and blocks the screen under the failure banner.
    engine::Node* mMask = nullptr;
    // A run without a reader (headless, auto-read) prints each banner and
    // retries a failed scene by itself.
    bool mAutoRetry = false;

    void Start() override;
    void AnalysisMsg(MsgBase& msg) override;

    void ShowTip(eAskTipType type, std::function<void()> after = nullptr);
    void OnRetryClick();
    // The banner shown now (meaningful while displayed).
    eAskTipType TipType() const { return mType; }

    static void RegisterDefaultPrefab();

private:
    void FinishPending();

    eAskTipType mType = eAskTipType::ASK_TIP_TYPE_START;
    engine::CoroutineId mPendingStep = 0;
    // The reasoning banner's action, until it has run.
    std::function<void()> mAfter;
    bool mRetrySent = false;
    bool mWired = false;
};
