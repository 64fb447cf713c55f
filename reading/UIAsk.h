#pragma once
#include <array>
#include <map>
#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "engine/tween/Tween.h"
#include "framework/UIBase.h"
#include "story/ContentRecords.h"

namespace engine {
class Button;
class Image;
class Label;
struct Sprite;
}
class AskSliderHelper;
class AskTipHelper;
class LogicAsk;
struct MsgUIOption;

// The questioning panel: a question's answers as up to six drifting stones,
// the scene's clock and its row of points, and the hint button. A scene
// begins with the first question of a chapter (start banner, fresh points,
// the clock at 50) and runs until it is stopped (23); its questions come one
// by one (22), each answered by one pick committed as a questioning answer
// (type 10) and judged by the server (24). The clock running out shows the
// failure banner.
class UIAsk : public UIBase {
public:
    static constexpr const char* PREFAB = "Prefabs/UIAsk";
    static constexpr const char* PREFAB_POINT = "Prefabs/AskSelectPoint";
    static constexpr int STONE_COUNT = 6;
    static constexpr int COMMIT_TYPE_ASK = 10;
    static constexpr int COUNT_DOWN_SECONDS = 50;
    // The clock shows two digits.
    static constexpr int MAX_SHOWN_SECONDS = 99;
    // Stones wait this long before they can be picked, so a tap meant for
    // the text that ended does not land on one.
    static constexpr double OPEN_CLICK_DELAY = 1.0;
    // A judged answer stays on screen this long.
    static constexpr double RESULT_SECONDS = 2.0;
    static constexpr double TIP_CLICK_INTERVAL = 1.0;
    static constexpr const char* COLOR_TIME_START = "#68b51d";
    static constexpr const char* COLOR_TIME_HALF = "#d77900";
    static constexpr const char* COLOR_TIME_END = "#d71400";
    static constexpr double COLOR_FADE_SECONDS = 5.0;

    engine::Button* mBtnOne = nullptr;
    engine::Button* mBtnTwo = nullptr;
    engine::Button* mBtnThree = nullptr;
    engine::Button* mBtnFour = nullptr;
    engine::Button* mBtnFive = nullptr;
    engine::Button* mBtnSix = nullptr;
    JConInfo mConInfo;
    AskSliderHelper* mSlideHelper = nullptr;
    bool mCanClick = false;
    engine::Image* mIVNumBack = nullptr;
    engine::Image* mIVNumOne = nullptr;
    engine::Image* mIVNumTwo = nullptr;
    engine::Button* mBtnTip = nullptr;
    LogicAsk* mLogic = nullptr;
    int mCurrAskChapterID = -1;
    std::map<int, int> mListIDIndex;
    bool mCountDownPlaying = true;
    std::map<int, std::shared_ptr<engine::Sprite>> mNumDictionary;
    AskTipHelper* mAskResultTip = nullptr;

    // A run without a reader (headless, auto-read) answers for the reader:
    // the first stone, and after a wrong answer the next one when the scene
    // is asked again.
    bool mAutoAnswer = false;

    void Start() override;
    void AnalysisMsg(MsgBase& msg) override;
    void OnDestroy() override;

    void DoShowAsk(const JConInfo& con, const std::vector<Serieslist>& answerList);
    void DoShowAskResult(int answerType);
    void DoStopAsk();
    // The reader's tap on stone `position` (0 to 5).
    void OnStoneClick(int position);
    void OnTipClick();
    // The stones of these option ids can no longer be picked.
    void BanSomeStone(const std::vector<int>& ids);

    void StopCountDown();
    void PauseCountDown();
    void ContinueCountDown();

    // The stones in option order, and whether one drifts.
    std::array<engine::Button*, STONE_COUNT> Stones() const { return { mBtnOne, mBtnTwo, mBtnThree, mBtnFour, mBtnFive, mBtnSix }; }
    bool IsDrifting(int position) const;
    // The seconds the clock shows; whether it is running; whether it ran out.
    int CountDownTime() const { return mTime; }
    bool CountDownRunning() const { return mClockStep != 0; }
    bool TimeUp() const { return mTimeUp; }

    // Registers the panel's and the point's templates unless registered.
    static void RegisterDefaultPrefab();

private:
    engine::Task CountDown();
    void ShowTime(int time);
    std::shared_ptr<engine::Sprite> Digit(int digit);
    void FadeNumBack(const char* color);
    void OpenShake(int position);
    void CloseShake(int position);
    void OpenStoneClicks();
    void AutoPick();
    void CancelStep(engine::CoroutineId& step);

    std::array<engine::Tween, STONE_COUNT> mShakes;
    std::array<engine::Vec2, STONE_COUNT> mStoneHome {};
    engine::Tween mNumBackFade;
    engine::CoroutineId mClockStep = 0;
    engine::CoroutineId mOpenClickStep = 0;
    engine::CoroutineId mHideStep = 0;
    int mTime = 0;
    bool mTimeUp = false;
    // A pick has been committed and its verdict has not come yet.
    bool mAwaitingResult = false;
    int mPicked = -1;
    double mTipClickTime = -1e9;
    // Question node → the stone an automatic answer tries next.
    std::map<int, int> mNextTry;
    bool mWired = false;
};
