#pragma once
#include <string>

#include "engine/core/Result.h"
#include "framework/StoryMsgRecords.h"
#include "framework/UIBase.h"
#include "platform/BridgeRecords.h"

namespace engine {
class Button;
class Label;
class Texture;
}

// The share panel: shares a picture of the story (a share record of the
// story data) to QQ, WeChat, WeChat moments or Weibo through the bridge with
// the side-story flag. The picture is handed over as a PNG file in the data
// files' cache; each platform button has its own 2 s guard.
class UIShare : public UIBase {
public:
    static constexpr const char* PREFAB = "Prefabs/UIShare";
    static constexpr float CLICK_GUARD_SECONDS = 2.0f;

    engine::Button* mBtnQQ = nullptr;
    engine::Button* mBtnWechat = nullptr;
    engine::Button* mBtnCircle = nullptr;
    engine::Button* mBtnWeibo = nullptr;
    engine::Button* mBtnClose = nullptr;
    engine::Label* mTVShowText = nullptr;
    JShareinfo mShareInfo;

    void Start() override;
    void AnalysisMsg(MsgBase& msg) override;
    void StartShare(eSharePlat plat);

    // Where the picture of `img` is kept: the data files' cache + `img`;
    // empty when `img` would leave that folder.
    static std::string PicturePath(const std::string& img);

    // Writes `texture` as a PNG file at `path` (its folders made on the way)
    // through a ".part" file of its own renamed at the end; safe on any thread.
    static engine::Status WritePicture(const engine::Texture& texture, const std::string& path);

    static void RegisterDefaultPrefab();

private:
    void Share(ShareInfoQzn info);
    bool mWired = false;
};
