#pragma once
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/Math.h"
#include "framework/UINotchBase.h"

namespace engine {
class AudioClip;
class Button;
class Texture;
class Image;
class Label;
class Node;
class RawImage;
}
struct JNovelInfo;
class LogicMainMenu;
class UIMainTopMenu;

// The main menu panel: start, continue and replay, the save slots, the
// character map, the settings and the two store pages, over a backdrop of a
// breathing character picture and drifting fog with the menu music.
class UIMainPanel : public UINotchBase {
public:
    // Taps on a reading or navigation button closer than this to the last
    // accepted one are dropped, so a double tap sends one request.
    static constexpr double CLICK_INTERVAL = 1.0;
    static constexpr float ROLE_BREATH_SECONDS = 2.0f;
    // The backdrop's slow motions (the character's colour breath, the fog's
    // drift) take every third ambient step (10 Hz at the default 30): a step
    // moves the soft fog under 4 pixels and the breath by a few levels of a
    // bright pixel, which still reads as a smooth change, and the screen
    // under the fog is repainted a third as often.
    static constexpr int BACKDROP_EVERY = 3;
    // The fog's tint once its picture is given: a veil, not a wall.
    static constexpr engine::Color FOG_COLOR { 1, 1, 1, 0.7f };

    engine::Button* mBtnStart = nullptr;
    engine::Button* mBtnContinue = nullptr;
    engine::Button* mBtnReplay = nullptr;
    engine::Button* mBtnLogin = nullptr;
    engine::Button* mBtnStore = nullptr;
    engine::Button* mBtnMap = nullptr;
    engine::Button* mBtnSetting = nullptr;
    engine::Button* mBtnTrain = nullptr;
    engine::Button* mBtnLight = nullptr;
    engine::Node* mPanelBtn = nullptr;
    engine::Node* mPanelEnvelope = nullptr;
    engine::Button* mBtnCloseEnvelope = nullptr;
    engine::Image* mIVRole = nullptr;
    engine::Color mColorRoleEnd = engine::Color::White();
    engine::RawImage* mIVFog = nullptr;
    bool mEnableFog = false;
    float mMoveSpeed = 0.03f;
    // The time gathered since the fog's and the breath's last steps.
    float mFogGathered = 0;
    float mBreathGathered = 0;
    std::shared_ptr<engine::AudioClip> mClicpMenuBGM;
    LogicMainMenu* mLogic = nullptr;
    UIMainTopMenu* mTopMenu = nullptr;
    engine::Image* mIVLogo = nullptr;
    engine::Label* mTVBottomText = nullptr;
    // The program's name over the logo, the story's title (《…》) under it
    // once the novel is known.
    engine::Label* mTVName = nullptr;
    engine::Label* mTVStoryTitle = nullptr;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;
    void AnalysisMsg(MsgBase& msg) override;

    void ShowMenu();
    void ChangeLoginState();
    void DOShowControl(const JNovelInfo& info);
    // "《title》", or nothing for a novel without a title.
    void ShowStoryTitle(const std::string& title);
    // The first-login letter; its close button hides it.
    void ShowEnvelope();
    void StartRead(int replay);

    void OnModelEffectPlay() override;
    void OnModelEffectStop() override;

    void OnStartClick();
    void OnContinueClick();
    void OnReplayClick();
    void OnLoginClick();
    void OnStoreClick();
    void OnMapClick();
    void OnSettingClick();
    void OnTrainClick();
    void OnLightClick();

    // The store page of a button: the "hykb" store's for that sub-channel, TapTap's otherwise.
    static std::string StorePage(bool first);

    bool IsRoleBreathing() const;
    // Whether the backdrop (music, breathing, fog) runs: between the opening
    // effect's start and its stop.
    bool IsBackdropOn() const { return mBackdropOn; }

    // The menu's stock content, given when it has loaded. The music starts at
    // once when it arrives while the backdrop runs; the character picture and
    // the fog show as soon as they are set (the fog repeats sideways).
    void SetMenuMusic(std::shared_ptr<engine::AudioClip> clip);
    void SetRolePicture(std::shared_ptr<engine::Texture> texture);
    void SetFogPicture(std::shared_ptr<engine::Texture> texture);

    // Registers the "Prefabs/UIMainPanel" template unless one is registered.
    static void RegisterDefaultPrefab();

private:
    // One button's last accepted tap, on the unscaled clock.
    struct TapGuard {
        double last = -std::numeric_limits<double>::infinity();
        bool Accept();
    };
    TapGuard mReadGuard;
    TapGuard mLoginGuard;
    TapGuard mStoreGuard;
    TapGuard mMapGuard;
    TapGuard mSettingGuard;
    void PlayMenuMusic();
    // The fog's picture is drawn only over its rows that hold any fog.
    void FitFogToPicture();
    // The character's colour swings from its resting colour to mColorRoleEnd
    // and back, ROLE_BREATH_SECONDS each way, while the backdrop runs.
    bool mBreathing = false;
    float mBreathSeconds = 0;
    std::optional<engine::Color> mColorRoleRest;
    bool mWired = false;
    bool mBackdropOn = false;
};
