/*
 * Shows a prop picture on request and takes it away again. A UIShowPropPhoto message leads to
 * DoShowPropPhoto, which asks for the file; the answer arrives in a callback that passes the
 * texture to ShowPhoto. That displays the panel and starts the timer that ends in Hide. While a
 * reading photo is up, its first tap sends NextContent.
 */
#include "reading/PropPhotoHelper.h"

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/media/Texture.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "framework/DwpoString.h"
#include "framework/MsgRecords.h"
#include "framework/ResMsgRecords.h"

void PropPhotoHelper::Start()
{
    // A second Start must not add another click listener or register the message again.
    if (mWired)
        return;
    mWired = true;
    if (mBtnProp)
        mBtnProp->onClick.AddListener([this] { OnImageClick(); });
    MsgIds = { ChannelUI::UIShowPropPhoto };
    RegistMsg(MsgIds);
}

void PropPhotoHelper::AnalysisMsg(MsgBase& msg)
{
    switch (msg.MsgId) {
    case ChannelUI::UIShowPropPhoto: {
        auto& photo = msg.As<MsgData<std::string>>();
        DoShowPropPhoto(photo.data, photo.Type);
        break;
    }
    default: LogUnhandled(msg); break;
    }
}

void PropPhotoHelper::DoShowPropPhoto(const std::string& path, int type)
{
    mReadUI = type == static_cast<int>(ePropShowType::TYPE_READ);
    if (path.empty()) {
        ShowToast(DwpoString::PROP_URL_EMPTY);
        return;
    }
    engine::Log::Info("道具图片" + path);
    // If A is asked for as 1 and B as 2, an answer for A arriving late finds 2 here and is
    // dropped. An empty path returns earlier and leaves a pending request valid.
    const uint64_t serial = ++mSerial;
    auto request = std::make_shared<MsgResSingleFileInfo>();
    request->FileType = eFileType::Texture;
    request->ReqInfo = { path, path };
    request->SingleResCallBack = [this, alive = AliveToken(), serial](ResKeyObject answer) {
        // The token is tested first because reading mSerial needs this object to exist still.
        if (alive.expired() || serial != mSerial)
            return;
        auto texture = answer.second.Texture();
        if (!texture) {
            engine::Log::Error("图片为空");
            ShowToast(DwpoString::GET_PROP_PIC_FAIL);
            return;
        }
        ShowPhoto(std::move(texture));
    };
    SendMsg(std::static_pointer_cast<MsgBase>(request));
}

void PropPhotoHelper::ShowPhoto(std::shared_ptr<engine::Texture> texture)
{
    if (mIVProp) {
        // The size is read before the texture pointer is moved away on the next line.
        mIVProp->GetNode()->Rect().sizeDelta = texture->Size();
        mIVProp->SetTexture(std::move(texture));
        mIVProp->SetColor(engine::Color::White());
    }
    mTapped = false;
    Display();
    // Without this, a photo replacing another after 3 seconds would be hidden 2 seconds later by
    // the old timer.
    if (mHideTimer)
        StopCoroutine(mHideTimer);
    mHideTimer = Invoke([this] {
        // Cleared first, so Hide does not try to stop the step it is running in.
        mHideTimer = 0;
        Hide();
    },
        SHOW_SECONDS);
}

void PropPhotoHelper::OnImageClick()
{
    if (!ISDisplay() || !mReadUI || mTapped)
        return;
    // A second tap on the same photo would read past the next line unseen.
    mTapped = true;
    SendMsg(static_cast<uint16_t>(ChannelLogic::NextContent));
}

void PropPhotoHelper::Hide()
{
    // A Hide from elsewhere cancels the timer, which could otherwise close a later photo.
    if (mHideTimer) {
        StopCoroutine(mHideTimer);
        mHideTimer = 0;
    }
    UIBase::Hide();
    if (mIVProp) {
        mIVProp->SetTexture(nullptr);
        mIVProp->SetColor(engine::Color::Clear());
    }
}

PropPhotoHelper* PropPhotoHelper::Create(engine::Node* parent)
{
    auto* node = engine::Node::Create("PropPhotoHelper", parent);
    node->Rect().Stretch();
    auto* photoNode = engine::Node::Create("IVProp", node);
    // Both anchors share one point, so the sizeDelta set in ShowPhoto is the picture's actual
    // size.
    photoNode->Rect().anchorMin = photoNode->Rect().anchorMax = { 0.5f, 0.5f };
    auto* photo = photoNode->AddComponent<engine::RawImage>();
    photo->SetColor(engine::Color::Clear());
    auto* button = photoNode->AddComponent<engine::Button>();
    button->targetGraphic = photo;
    auto* panel = node->AddComponent<PropPhotoHelper>();
    panel->mIVProp = photo;
    panel->mBtnProp = button;
    panel->HideNow();
    return panel;
}
