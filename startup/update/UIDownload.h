#pragma once
#include <string>

#include "framework/UIBase.h"

namespace engine {
class Slider;
class Label;
class Image;
}

// The download and extraction panel: a bar, a progress line and a tip. When
// told to close it opens the main menu and goes away.
struct MsgDownProgress;

class UIDownload : public UIBase {
public:
    engine::Slider* SLProgress = nullptr;
    engine::Label* mTVProgress = nullptr;
    engine::Label* mTVTip = nullptr;
    engine::Image* mIVLogo = nullptr;

    // The desktop says "正在加载" where a phone says "正在下载".
    static inline bool DesktopPlayer = true;

    void Start() override;
    void AnalysisMsg(MsgBase& msg) override;

    void SetProgress(float value, const std::string& text);
    void SetTip(const std::string& text);
    float ProgressValue() const { return mProgress; }
    const std::string& ProgressText() const { return mProgressText; }
    const std::string& TipText() const { return mTip; }
    bool IsShown() const { return ISDisplay(); }

    // progress × 100 with two decimals and "%".
    static std::string Percent(float progress);

    // The line under the bar while a package downloads: "1/2  3.0MB/27.0MB  2.5MB/s".
    std::string TransferDetail(const MsgDownProgress& progress);

private:
    void ShowPanel();
    void Close();
    std::string mSpeedPackage;
    double mSpeedTime = 0, mSpeedBytes = 0, mSpeed = 0;
    float mProgress = 0;
    std::string mProgressText;
    std::string mTip;
};
