#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "framework/UIBase.h"
#include "story/ContentRecords.h"

namespace engine {
class RawImage;
}
class AsyncImageDownload;

// Close-up pictures of characters, shown over the reading screen after a
// line that names them (31): one frame per character, side by side, for 3 s
// (1 s in fast reading). A picture is an address on the resource host,
// loaded with the remote image loader, or a packaged file asked of the
// loader (9001). Taps go through to the reading screen.
class UISpecial : public UIBase {
public:
    static constexpr const char* PIC_FRAME = "Read/read_special_frame";
    static constexpr double SHOW_SECONDS = 3.0;
    static constexpr double FAST_SHOW_SECONDS = 1.0;
    static constexpr float FRAME_WIDTH = 480, FRAME_HEIGHT = 640, FRAME_INSET = 24, FRAME_SPACING = 48;

    AsyncImageDownload* mImageLoad = nullptr;
    // The close-up frame each character gets a copy of; a raw image inside takes the picture.
    engine::Node* mFrameTemplate = nullptr;
    // Where the copies go (a row).
    engine::Node* mFrameParent = nullptr;

    bool OpenFadeTranlate() const override { return false; }
    void Start() override;
    void AnalysisMsg(MsgBase& msg) override;
    void Hide() override;

    // The frames shown now, in the characters' order.
    const std::vector<engine::Node*>& Frames() const { return mFrames; }
    // A copy of the template under the row; its raw image, none without one.
    engine::RawImage* CloneFrame();

    // Replaces the settings' old resource-host marker in a close-up address
    // by the current one (none configured: unchanged).
    static std::string CurrentHostAddress(const std::string& address);

    static UISpecial* Create(engine::Node* parent);

private:
    void DoShowSpecial(std::vector<JRoleInfo>& roles);
    void LoadLocal(const std::string& path, engine::RawImage* image);
    void DestroyFrames();

    std::vector<engine::Node*> mFrames;
    engine::CoroutineId mHideTimer = 0;
    // Bumped by every showing, so a late picture of an earlier one is dropped.
    uint64_t mShowSerial = 0;
    bool mWired = false;
};
