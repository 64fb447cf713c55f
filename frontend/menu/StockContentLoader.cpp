/*
 * Asks the resource loader for the interface's packaged sounds and pictures and hands each one to
 * its owner when it arrives. Start sends the requests for whichever of the three targets are set;
 * with all of them that makes 8 + 1 + 1 + 2 = 12. LoadAudio and LoadTexture wrap the setter in a
 * callback, and the count of open requests they share is what Done reads.
 */
#include "frontend/menu/StockContentLoader.h"

#include "engine/core/Log.h"
#include "engine/media/AudioClip.h"
#include "engine/media/Texture.h"
#include "framework/ResMsgRecords.h"
#include "frontend/AudioEffectPlayer.h"
#include "frontend/menu/UIMainPanel.h"
#include "reading/OptionCountDown.h"

void StockContentLoader::Start()
{
    LogicBase::Start();
    // A second Start would otherwise send all the requests again.
    if (mStarted)
        return;
    mStarted = true;
    if (mEffects)
        for (const auto& sound : SOUNDS) {
            // Copied so that each callback keeps the type its own file was asked for.
            eSoundType type = sound.type;
            LoadAudio(sound.file, [this, type](std::shared_ptr<engine::AudioClip> clip) {
                // The answer may come later than the request, so the target is tested again at the
                // time of use.
                if (mEffects)
                    mEffects->SetClip(type, std::move(clip));
            });
        }
    if (mCountDown)
        LoadAudio(COUNTDOWN_TICK, [this](std::shared_ptr<engine::AudioClip> clip) {
            if (mCountDown)
                mCountDown->SetTickClip(std::move(clip));
        });
    if (mMenu) {
        LoadAudio(MENU_MUSIC, [this](std::shared_ptr<engine::AudioClip> clip) {
            if (mMenu)
                mMenu->SetMenuMusic(std::move(clip));
        });
        LoadTexture(MENU_ROLE, [this](std::shared_ptr<engine::Texture> texture) {
            if (mMenu)
                mMenu->SetRolePicture(std::move(texture));
        });
        LoadTexture(MENU_FOG, [this](std::shared_ptr<engine::Texture> texture) {
            if (mMenu)
                mMenu->SetFogPicture(std::move(texture));
        });
    }
}

void StockContentLoader::LoadAudio(const std::string& file, std::function<void(std::shared_ptr<engine::AudioClip>)> use)
{
    auto request = std::make_shared<MsgResSingleFileInfo>();
    request->FileType = eFileType::Audio;
    request->ReqInfo = { file, file };
    auto alive = AliveToken();
    request->SingleResCallBack = [this, alive, file, use = std::move(use)](ResKeyObject loaded) {
        if (alive.expired())
            return;
        // Counted down before the clip is looked at, so a failed load also counts as answered and
        // cannot hold Done at false.
        --mPending;
        auto clip = loaded.second.Audio();
        if (!clip) {
            engine::Log::Warning("界面音效加载失败：" + file);
            return;
        }
        use(std::move(clip));
    };
    // Raised before sending: an answer given inside SendMsg then takes the count from 1 to 0,
    // where the other order would take it to -1.
    ++mPending;
    SendMsg(std::static_pointer_cast<MsgBase>(request));
}

void StockContentLoader::LoadTexture(const std::string& file, std::function<void(std::shared_ptr<engine::Texture>)> use)
{
    auto request = std::make_shared<MsgResSingleFileInfo>();
    request->FileType = eFileType::Texture;
    request->ReqInfo = { file, file };
    auto alive = AliveToken();
    // Follows the same order as LoadAudio: token, count, then content. The token comes first
    // because the count is itself a member.
    request->SingleResCallBack = [this, alive, file, use = std::move(use)](ResKeyObject loaded) {
        if (alive.expired())
            return;
        --mPending;
        auto texture = loaded.second.Texture();
        if (!texture) {
            engine::Log::Warning("界面图片加载失败：" + file);
            return;
        }
        use(std::move(texture));
    };
    ++mPending;
    SendMsg(std::static_pointer_cast<MsgBase>(request));
}
