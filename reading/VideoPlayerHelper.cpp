/*
 * Plays one video at a time over the whole screen and hands control back to whoever asked for it.
 * A UIShowVideo message arrives in AnalysisMsg, DoShowVideo keeps it in mMsg and starts the
 * player, and the player callbacks wired in Start drive the rest. Normal end, error, missing
 * source and permitted tap all meet in Complete, which stops, hides and then runs the message's
 * callback.
 */
#include "reading/VideoPlayerHelper.h"

#include <algorithm>
#include <filesystem>

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/media/Texture.h"
#include "engine/media/VideoPlayer.h"
#include "engine/platform/Preferences.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "framework/StoryMsgRecords.h"
#include "framework/UIRectSize.h"
#include "startup/GlobalPath.h"

void VideoPlayerHelper::Start()
{
    // A second run would add the skip listener again, and one tap would then call OnSkipClick
    // twice.
    if (mWired)
        return;
    mWired = true;
    if (mBtnSkip)
        mBtnSkip->onClick.AddListener([this] { OnSkipClick(); });
    if (mPlayer) {
        mPlayer->loopPointReached = [this] { OnVideoEnd(); };
        mPlayer->errorReceived = [this](const std::string& error) { OnVideoError(error); };
        mPlayer->frameShown = [this](int, double) { OnFrame(); };
    }
    MsgIds = { ChannelUI::UIShowVideo };
    RegistMsg(MsgIds);
}

void VideoPlayerHelper::OnDestroy()
{
    if (mPlayer)
        mPlayer->Stop();
    mMsg.reset();
    UIBase::OnDestroy();
}

void VideoPlayerHelper::AnalysisMsg(MsgBase& msg)
{
    switch (msg.MsgId) {
    case ChannelUI::UIShowVideo: DoShowVideo(msg.As<MsgVideoUI>()); break;
    default: LogUnhandled(msg); break;
    }
}

std::string VideoPlayerHelper::SourcePath(const MsgVideoUI& msg)
{
    if (!msg.SDCardPath.empty()) {
        // Joined as they stand, with no separator added. The error_code overload makes an
        // unreadable path count as not found instead of throwing.
        std::string data = GlobalPath::GetDataDirectoryPath(false) + msg.SDCardPath;
        std::error_code ec;
        if (std::filesystem::is_regular_file(data, ec))
            return data;
        return GlobalPath::GetAssetsPath(false) + msg.SDCardPath;
    }
    if (!msg.StreamAssetPath.empty())
        return GlobalPath::GetAssetsPath(false) + msg.StreamAssetPath;
    // FIXME: MsgVideoUI::Clip should be typed as the engine's VideoClip; until
    // then a clip is taken to be one, as it is the only kind anyone sends.
    if (auto clip = std::static_pointer_cast<const engine::VideoClip>(msg.Clip))
        return clip->path;
    return {};
}

void VideoPlayerHelper::DoShowVideo(MsgVideoUI& msg)
{
    // A video still playing ends here: its owner goes on first.
    if (mMsg)
        Complete();
    // Shares ownership of the message until playback is over, so the message must already be held
    // by a shared_ptr.
    mMsg = std::static_pointer_cast<MsgVideoUI>(msg.shared_from_this());
    Display();
    std::string path = SourcePath(msg);
    if (path.empty()) {
        ShowToast(NO_SOURCE);
        Complete();
        return;
    }
    if (mIVVideo) {
        // Black until the first picture.
        mIVVideo->SetTexture(nullptr);
        mIVVideo->SetColor(engine::Color::Clear());
    }
    if (!mPlayer) {
        OnVideoError("no player");
        return;
    }
    mPlayer->SetUrl(path);
    mPlayer->Play();
}

void VideoPlayerHelper::OnFrame()
{
    if (!mIVVideo || !mPlayer || !mPlayer->GetTexture())
        return;
    auto texture = mPlayer->GetTexture();
    // Runs for each shown frame, but sizing is needed only when the player hands out another
    // texture.
    if (mIVVideo->GetTexture() == texture)
        return;
    // The picture fills the screen's height or width, whichever it meets first.
    engine::Vec2 screen = UIRectSize::Of(GetNode());
    engine::Vec2 size = texture->Size();
    // The smaller ratio keeps the whole picture visible and in proportion: a 1920x1080 video on a
    // 1080x1920 screen gets min(0.5625, 1.78) = 0.5625 and is shown at 1080x607.5. A texture
    // without a size keeps scale 1, which avoids dividing by zero.
    float scale = size.x > 0 && size.y > 0 ? std::min(screen.x / size.x, screen.y / size.y) : 1.0f;
    mIVVideo->GetNode()->Rect().sizeDelta = { size.x * scale, size.y * scale };
    mIVVideo->SetTexture(texture);
    mIVVideo->SetColor(engine::Color::White());
}

void VideoPlayerHelper::OnVideoEnd()
{
    engine::Log::Info("视频播放完毕");
    Complete();
}

void VideoPlayerHelper::OnVideoError(const std::string& error)
{
    engine::Log::Error("视频播放失败" + error);
    Complete();
}

bool VideoPlayerHelper::TapSkips() { return engine::Preferences::Instance().GetInt(SP_VIDEO_TAP_SKIP, 0) == 1; }

void VideoPlayerHelper::OnSkipClick()
{
    if (!mMsg || !TapSkips())
        return;
    engine::Log::Info("视频跳过");
    Complete();
}

void VideoPlayerHelper::Complete()
{
    // Taken out of the member first, so Hide and a video started by the completion both find no
    // message in play.
    auto msg = std::move(mMsg);
    mMsg.reset();
    if (mPlayer)
        mPlayer->Stop();
    Hide();
    // Last: the completion may send the next video at once.
    if (msg && msg->ActionComplete) {
        // Moved out and cleared before the call, so the same message cannot run its completion a
        // second time.
        auto complete = std::move(msg->ActionComplete);
        msg->ActionComplete = nullptr;
        complete();
    }
}

void VideoPlayerHelper::Hide()
{
    // Hiding by itself drops the message without running its completion; Complete has moved it out
    // before it calls here.
    mMsg.reset();
    UIBase::Hide();
    if (mIVVideo) {
        mIVVideo->SetTexture(nullptr);
        mIVVideo->SetColor(engine::Color::Clear());
    }
}

VideoPlayerHelper* VideoPlayerHelper::Create(engine::Node* parent)
{
    auto* node = engine::Node::Create("VideoPlayerHelper", parent);
    node->Rect().Stretch();
    auto* back = node->AddComponent<engine::Image>();
    back->SetColor(engine::Color::Black());
    auto* skip = node->AddComponent<engine::Button>();
    skip->targetGraphic = back;
    skip->transition = engine::eTransition::None;
    auto* videoNode = engine::Node::Create("IVVideo", node);
    // With both anchors on the centre point, the sizeDelta set in OnFrame is the picture's own
    // size.
    videoNode->Rect().anchorMin = videoNode->Rect().anchorMax = { 0.5f, 0.5f };
    auto* video = videoNode->AddComponent<engine::RawImage>();
    // Lets taps on the picture through to the button behind it.
    video->raycastTarget = false;
    video->SetColor(engine::Color::Clear());
    auto* panel = node->AddComponent<VideoPlayerHelper>();
    panel->mPlayer = node->AddComponent<engine::VideoPlayer>();
    panel->mIVVideo = video;
    panel->mBtnSkip = skip;
    panel->HideNow();
    return panel;
}
