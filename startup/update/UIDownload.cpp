/*
 * Turns download and unpacking messages into a bar value, a progress line and a tip. The shown
 * values are also kept in fields, so they can be read back even when a widget is not set. While a
 * package downloads, TransferDetail builds the tip and remembers its last sample between messages
 * to work out the speed.
 */
#include "startup/update/UIDownload.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/Node.h"
#include "engine/core/Time.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/Slider.h"
#include "framework/StoryMsgRecords.h"

void UIDownload::Start()
{
    MsgIds = { ChannelUI::UIDownloadProgress, ChannelUI::UIShowDownload, ChannelUI::UIUnZipProgres, ChannelUI::UIStartFirstResUnZip };
    RegistMsg(MsgIds);
}

std::string UIDownload::Percent(float progress)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f%%", static_cast<double>(progress) * 100.0);
    return buf;
}

void UIDownload::AnalysisMsg(MsgBase& msg)
{
    switch (msg.MsgId) {
    case ChannelUI::UIDownloadProgress: {
        auto& p = msg.As<MsgDownProgress>();
        // A ready-made text replaces the composed line, and the tip and speed sample stay as they
        // were.
        if (!p.ExecuteInfo.empty()) {
            SetProgress(p.Progress, p.ExecuteInfo);
            break;
        }
        SetProgress(p.Progress, std::string(DesktopPlayer ? "正在加载" : "正在下载") + p.DownData.resShowName + "..." + Percent(p.Progress));
        SetTip(TransferDetail(p));
        break;
    }
    case ChannelUI::UIUnZipProgres: {
        auto& p = msg.As<MsgLogicUnZip>();
        if (p.Progress > 0.5f)
            SetProgress(p.Progress, "完本之后有彩蛋等待发掘噢~" + Percent(p.Progress));
        else
            SetProgress(p.Progress, "正在初始化" + p.ShowName + Percent(p.Progress));
        break;
    }
    case ChannelUI::UIStartFirstResUnZip:
        ShowPanel();
        SetProgress(0, "正在准备初始化资源...");
        SetTip("资源文件初始化中，请保持游戏处于打开状态，该过程不消耗流量");
        break;
    case ChannelUI::UIShowDownload:
        if (msg.ISShow())
            ShowPanel();
        else
            Close();
        break;
    default: LogUnhandled(msg); break;
    }
}

std::string UIDownload::TransferDetail(const MsgDownProgress& p)
{
    // Which package of how many, how much of it, and the speed measured over
    // the last half second or more.
    const double now = engine::Time::unscaledTime;
    const double bytes = static_cast<double>(p.Progress) * p.DownData.filesize;
    // A new package, or a byte count that went back, begins a fresh sample; the difference would
    // otherwise mix two files or be negative.
    if (p.DownData.resname != mSpeedPackage || bytes < mSpeedBytes) {
        mSpeedPackage = p.DownData.resname;
        mSpeedTime = now;
        mSpeedBytes = bytes;
        mSpeed = 0;
    } else if (now - mSpeedTime >= 0.5) {
        // 1 MB gained over 0.5 s gives 2.0MB/s. Messages arriving sooner than half a second after
        // the sample show the previous speed.
        mSpeed = (bytes - mSpeedBytes) / (now - mSpeedTime);
        mSpeedTime = now;
        mSpeedBytes = bytes;
    }
    constexpr double MB = 1024.0 * 1024.0;
    char buf[128];
    // Position counts from 0, so 0 with a Length of 2 reads "1/2"; a Length of 0 is shown as 1.
    std::snprintf(buf, sizeof buf, "%d/%d  %.1fMB/%.1fMB  %.1fMB/s", p.Position + 1, std::max(1, p.Length), bytes / MB,
        p.DownData.filesize / MB, mSpeed / MB);
    return buf;
}

void UIDownload::SetProgress(float value, const std::string& text)
{
    mProgress = value;
    mProgressText = text;
    if (SLProgress)
        SLProgress->SetValueWithoutNotify(value);
    if (mTVProgress)
        mTVProgress->SetText(text);
}

void UIDownload::SetTip(const std::string& text)
{
    mTip = text;
    if (mTVTip)
        mTVTip->SetText(text);
}

void UIDownload::ShowPanel()
{
    // Returning when already shown keeps a second endless fade from being started.
    if (ISDisplay())
        return;
    Display();
    if (mIVLogo) {
        auto* logo = mIVLogo;
        engine::Tweens::To([logo] { return logo->GetColor(); }, [logo](engine::Color c) { logo->SetColor(c); },
            engine::Color { 1, 1, 1, 0.5f }, 1.0)
            .SetLoops(-1, engine::eLoopType::Yoyo)
            .SetTarget(this);
    }
}

void UIDownload::Close()
{
    // The fade has this object as its target and holds a raw logo pointer, so it is ended before
    // the node is destroyed.
    engine::Tweens::Kill(this);
    SendMsg(static_cast<uint16_t>(ChannelLogic::MenuCreateShow));
    engine::Node::Destroy(GetNode());
}
