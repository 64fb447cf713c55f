#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/Math.h"
#include "engine/tween/Tween.h"
#include "framework/UINotchBase.h"
#include "reading/IReadView.h"
#include "reading/ReadEnums.h"
#include "story/ContentRecords.h"

namespace engine {
struct KeyEventData;
class Button;
class Image;
class Label;
class Node;
class RawImage;
class Sprite;
class Texture;
}
class IWhiteBlackScreen;
class LogicRead;
class TypewriterText;
class UIFadeAnimator;
class UIReadChapterSplash;
class UIReadTopMenu;

// The reading screen: a full-screen background, a text panel with a speaker
// box or a narration backdrop, a pulsing next-arrow and the fast and auto
// buttons. It shows each node the reading controller hands it (14), types
// its text and decides when the controller may go on: on the reader's tap,
// by itself after a delay in automatic reading, at once in fast reading, or
// only after a choice. Before a node's text it plays the node's transition
// (29) and add-on effects (30), and sets its background and weather; after
// it, close-ups (31), choices and their first-time guides (50).
class UIRead : public UINotchBase, public IReadView {
public:
    static constexpr const char* PREFAB = "Prefabs/UIRead";
    // The fast and auto buttons' pictures, by reading state.
    static constexpr const char* PIC_FAST = "Read/read_acceleratel_btn";
    static constexpr const char* PIC_AUTO_NORMAL = "Read/read_auto_normal_btn";
    static constexpr const char* PIC_AUTO_SELECTED = "Read/read_auto_selected_btn";
    // Taps closer together than this (real time) are one tap, so a double
    // tap does not skip a line the reader has not seen.
    static constexpr double CLICK_GUARD_SECONDS = 0.2;
    // Typing takes this long in fast reading, whatever the length.
    static constexpr float FAST_TEXT_SECONDS = 0.2f;
    // Automatic reading waits this long per started ten characters.
    static constexpr double AUTO_SECONDS_PER_TEN_CHARS = 0.7;
    // The shake add-on moves the whole screen about its place.
    static constexpr double SHAKE_SECONDS = 0.5;
    static constexpr float SHAKE_STRENGTH = 1;
    static constexpr int SHAKE_VIBRATO = 10;
    static constexpr float SHAKE_RANDOMNESS = 90;
    // The reading text is the screen's width less this; the text panel is wider by the padding.
    static constexpr float TEXT_SIDE_MARGIN = 400;
    static constexpr float TEXT_PANEL_PADDING = 200;
    // Opacity of the backdrops behind the text: the line keeps a contrast of
    // at least 4.5:1 over the brightest background, even while narration's
    // backdrop breathes.
    static constexpr float BACKDROP_ALPHA = 0.88f;
    // The weather's emitter is this much wider than the screen (half at each side).
    static constexpr float WEATHER_SPARE_WIDTH = 300;

    TypewriterText* mTVCont = nullptr;
    engine::Node* mPanelCont = nullptr;
    engine::Label* mTVRoleName = nullptr;
    engine::Image* mIVRoleBack = nullptr;
    engine::Image* mIVAsideBack = nullptr;
    // The backdrop behind a line of dialogue (narration has mIVAsideBack).
    engine::Image* mIVDialogBack = nullptr;
    engine::RawImage* mIVBack = nullptr;
    engine::Image* mIVNext = nullptr;
    engine::Button* mBtnNext = nullptr;
    engine::Button* mBtnFast = nullptr;
    engine::Button* mBtnAuto = nullptr;
    // The title card's node and title (the card is mChapterSplash).
    engine::Node* mPanelSplash = nullptr;
    engine::Label* mTVSplashTitle = nullptr;
    UIReadChapterSplash* mChapterSplash = nullptr;
    UIReadTopMenu* mTopMenu = nullptr;
    // Taken from mIVAsideBack when the panel starts; its "Play" runs while narration types.
    UIFadeAnimator* mAsideAnimator = nullptr;
    // The plain white or black screen some lines are typed on; none types
    // every line in the text panel.
    IWhiteBlackScreen* mWhiteBlackEffect = nullptr;
    // Weather overlays, each a particle effect switched on by activating it.
    engine::Node* mObjSnow = nullptr;
    engine::Node* mObjRain = nullptr;
    std::shared_ptr<engine::Sprite> mSpriteLeadRole;
    std::shared_ptr<engine::Sprite> mSpriteConstar;
    LogicRead* mLogic = nullptr;
    // The lead character's id; 0 reads it from the novel record at each line
    // (the record arrives with the main menu, after the panel starts).
    int mLeadRoleId = 0;

    engine::Color mColorLeadRole { 0.8666667f, 0.8666667f, 0.8666667f, 1 };
    engine::Color mColorConstarRole { 0.03137255f, 0.03137255f, 0.03137255f, 1 };
    engine::Color mColorRoleText { 0.7960784f, 0.5803922f, 0.4039216f, 1 };

    std::string mCurrConText;
    // Other screens (stage, questioning) read the state, and it outlives the panel.
    static inline eReadingState mReadState = eReadingState::Normal;
    eNextState mNextState = eNextState::STATE_ARROW;
    std::string mPreBGPath;
    // Real time of the last accepted tap.
    double mClickTime = -1000;
    // Whether the reader has read a line before, and marking it read; unset,
    // every line counts as read (a run without a reader).
    std::function<bool(const JConInfo&)> IsNodeRead;
    std::function<void(const JConInfo&)> MarkNodeRead;

    void Start() override;
    void Update() override;
    void OnDestroy() override;
    void AnalysisMsg(MsgBase& msg) override;

    // ---- IReadView ----
    eReadingState ReadState() const override { return mReadState; }
    void ChangeReadState(eReadingState state) override;
    void ChangeNextState(eNextState state) override;
    void ShowBtnFast(bool show) override;
    void SetNextClickActive(bool active) override;
    bool ISRunningText() const override;
    void CompleteText() override;
    void AutoNextCont() override;
    void ShowChapterSplash(const JChapterinfo& chapter, float seconds, std::function<void()> done) override;
    std::string PreBGPath() const override { return mPreBGPath; }
    bool IsDisplayed() const override { return ISDisplay(); }
    // Cuts a page where it leaves the text box's rows (at the panel's width now).
    std::vector<std::string> FitPages(const std::string& page) override;
    // Cuts `page` (story markup and all) into parts of at most `maxLines`
    // rows as `linesOf` counts them: each as long as fits, ending after
    // punctuation where one lies in its last third, never inside a tag nor
    // inside a tagged stretch ({clue:N}…{/clue}, <color>…</color>) that could
    // have ended earlier. A part too long at its first character stays whole.
    static std::vector<std::string> CutToFit(const std::string& page, int maxLines, const std::function<int(const std::string&)>& linesOf);

    // ---- reader input ----
    void OnNextClick();
    void OnFastClick();
    void OnAutoClick();
    // The reading keys, as the event system hands them.
    bool OnReadingKey(const engine::KeyEventData& key);
    void OnReadingKeyUp(const engine::KeyEventData& key);
    // Not displayed, a panel shown over the screen, or the title card up: the keys are not ours.
    bool KeysBlocked() const;
    // The text panel hidden while H is held.
    void SetTextHidden(bool hidden);
    bool TextHidden() const { return mTextHidden; }
    // Fast reading reaching a line never read stops there.
    bool StopsFastAt(const JConInfo& con) const;

    void DoReadingContent(const JConInfo& con, std::function<void()> playRes);
    void ChangeBGTexture(std::shared_ptr<engine::Texture> texture, const std::string& name);
    void HideChapterSplash();
    // Plays a node's transition and add-ons around its two steps: `scene`
    // (background, weather, sound and stage) and `text` (typing).
    void ShowEffect(const JConInfo& con, std::function<void()> scene, std::function<void()> text);
    // The weather of a node: none turns it off, TYPE_FOLLOW and TYPE_NULL
    // keep it, TYPE_SNOW and TYPE_RAIN show one of them, anything else none.
    void ShowSky(std::optional<int> skyid);
    bool SnowOn() const;
    bool RainOn() const;
    // Whether the arrow's pulse is running.
    bool NextPulsing() const { return mPulsing; }

    // Registers the panel's template unless registered.
    static void RegisterDefaultPrefab();

private:
    void DoShowRead(bool show);
    // Sets the text's width to the screen's less TEXT_SIDE_MARGIN.
    void FitTextWidth();
    void DoHideRead();
    void ShowDialog(const JConInfo& con, std::function<void()> playRes);
    // A line of text arrives: fast reading may stop at it, then it counts as read.
    void ReadLine(const JConInfo& con);
    void ShowDialogTip(const JConInfo& con);
    void TypeText(const JConInfo& con);
    void ShowBackScene(const JConInfo& con);
    void SetWeather(engine::Node* weather, bool on);
    void ShakeScreen();
    void StopShake();
    void FirstTimeGuide(const char* key, eGuideType type);
    void SetAsidePlay(bool play);
    // Whether a panel listens for an effect message; without one the node's
    // steps go on at once instead of waiting for a panel that never answers.
    static bool HasEffectPanel(uint16_t id);
    // A step of the node being shown that does nothing once a later node
    // (or hiding the screen) has replaced it.
    std::function<void()> ForThisNode(std::function<void()> step);
    void OnTextPlayComplete(const JConInfo& con);
    // Shows the node's choice on its panel; false when no panel can take it
    // (a kind of choice the view does not know, or no panel listening), and
    // then the node is read on like a plain line.
    bool StartShowOption(const JConInfo& con);
    // The message that shows the node's choice on a listening panel; 0 when
    // the node has none or the view cannot show it.
    static uint16_t OptionMsgFor(const JConInfo& con);
    // Whether the node's text holds a clue fragment that a listening screen collects.
    static bool CollectsClue(const JConInfo& con);
    void DoBtnDialogClick();
    void SendNext();
    void CancelAutoNext();
    // Sets the next-arrow state for a node that goes on by itself, keeping
    // the reading state (fast and automatic reading run on past it).
    void HoldNextState(eNextState state);
    void StartNextPulse();
    void StopNextPulse();

    engine::CoroutineId mAutoNext = 0;
    engine::Tween mShake;
    // Counts nodes shown (and hides), so late effect steps can tell they are stale.
    uint64_t mNodeGeneration = 0;
    // Counts background changes, so a late texture answer cannot undo a later change.
    uint64_t mBGGeneration = 0;
    // Handle of our key listener; -1 while none is added.
    int mKeyListener = -1;
    int mKeyUpListener = -1;
    // Fast reading is on because Ctrl is held; its release ends it.
    bool mFastWhileHeld = false;
    bool mTextHidden = false;
    bool mPulsing = false;
    // The arrow's pulse steps at every kPulseEvery-th ambient step (a slow
    // fade of a small picture needs no more): time into the pulse, and time
    // gathered since its last step.
    static constexpr int kPulseEvery = 3;
    float mPulseTime = 0;
    float mPulseGathered = 0;
    bool mWired = false;
    // The node whose scene (background, weather) waits for its transition.
    std::optional<JConInfo> mPendingScene;
    // The current line's voice has ended (or it has none that loads), and its text has been typed.
    bool mVoiceEnded = false;
    bool mTextDone = false;
};
