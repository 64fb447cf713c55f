#pragma once
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "framework/MonoBase.h"
#include "story/StoryEnums.h"

namespace engine {
class AudioClip;
class Texture;
}
class AudioEffectPlayer;
class OptionCountDown;
class UIMainPanel;

// Gives the interface its stock content from the packaged files: the effect
// player's sound of every eSoundType, the timed choice's ticking clock, and the
// main menu's music, character picture and fog. Each file is loaded once, through the resource loader,
// when the scene starts; a file that cannot be loaded is logged and its sound
// or picture stays empty (the interface works, only quieter or plainer).
class StockContentLoader : public LogicBase {
public:
    struct SoundFile {
        eSoundType type;
        const char* file;
    };
    // Relative to the packaged files' cache directory, as the story's own
    // sounds and pictures are.
    static constexpr std::array<SoundFile, 8> SOUNDS { {
        { eSoundType::TYPE_CLICK, "ui/click.mp3" },
        { eSoundType::TYPE_SUCCESS, "ui/success.mp3" },
        { eSoundType::TYPE_DEBRIS_SHOW, "ui/debris_show.mp3" },
        { eSoundType::TYPE_MULTI_OPTION_SHOW, "ui/multi_option_show.mp3" },
        { eSoundType::TYPE_START_CLICK, "ui/start_click.mp3" },
        { eSoundType::TYPE_ANY_CLICK, "ui/any_click.mp3" },
        { eSoundType::TYPE_DEBRIS_CLICK, "ui/debris_click.mp3" },
        { eSoundType::TYPE_ASIDE, "ui/aside.mp3" },
    } };
    static constexpr const char* COUNTDOWN_TICK = "ui/countdown.mp3";
    static constexpr const char* MENU_MUSIC = "bgm/menu.mp3";
    static constexpr const char* MENU_ROLE = "menu/role.png";
    static constexpr const char* MENU_FOG = "menu/fog.png";

    AudioEffectPlayer* mEffects = nullptr;
    UIMainPanel* mMenu = nullptr;
    OptionCountDown* mCountDown = nullptr;

    void Start() override;

    // Every load has answered (whether or not it found its file).
    bool Done() const { return mPending == 0 && mStarted; }

private:
    void LoadAudio(const std::string& file, std::function<void(std::shared_ptr<engine::AudioClip>)> use);
    void LoadTexture(const std::string& file, std::function<void(std::shared_ptr<engine::Texture>)> use);
    int mPending = 0;
    bool mStarted = false;
};
