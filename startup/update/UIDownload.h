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

private:
    void ShowPanel();
    void Close();
    float mProgress = 0;
    std::string mProgressText;
    std::string mTip;
};
