#pragma once
#include <cstdint>

#include "engine/core/Component.h"
#include "framework/UIBase.h"

#include <memory>
#include <string>

namespace engine {
class Button;
class RawImage;
class Texture;
}

// Where a prop photo is shown from.
enum class ePropShowType : int {
    TYPE_READ = 100,
    TYPE_LOG = 101,
};

// The photo of a prop (26): the picture named by the message, at its own
// size in the middle of the screen for 5 s. Shown from reading, a tap on the
// photo reads on (NextContent); shown from the diary it only shows.
class PropPhotoHelper : public UIBase {
public:
    static constexpr double SHOW_SECONDS = 5.0;

    engine::RawImage* mIVProp = nullptr;
    engine::Button* mBtnProp = nullptr;
    // The photo belongs to reading.
    bool mReadUI = true;

    bool OpenFadeTranlate() const override { return false; }
    void Start() override;
    void AnalysisMsg(MsgBase& msg) override;
    void Hide() override;

    // A tap on the photo.
    void OnImageClick();

    static PropPhotoHelper* Create(engine::Node* parent);

private:
    void DoShowPropPhoto(const std::string& path, int type);
    void ShowPhoto(std::shared_ptr<engine::Texture> texture);

    engine::CoroutineId mHideTimer = 0;
    // Bumped by every photo asked for, so a late picture of an earlier one is dropped.
    uint64_t mSerial = 0;
    // The shown photo has already read on: one tap, one step.
    bool mTapped = false;
    bool mWired = false;
};
