/*
 * Shows a row of framed character pictures for a limited time and then hides itself. A
 * UIShowSpecial message reaches DoShowSpecial through AnalysisMsg, which clears the previous
 * frames, builds one frame per character and starts loading each picture, either through
 * AsyncImageDownload or through the request LoadLocal sends. The frames stand at once and their
 * pictures fill in later. mShowSerial ties a local picture to the showing that asked for it, and
 * mHideTimer ends the showing through Hide. Start has to run first, because it registers the
 * message.
 */
#include "reading/UISpecial.h"

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/media/Texture.h"
#include "engine/ui/HorizontalOrVerticalLayoutGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "framework/MsgRecords.h"
#include "framework/ResMsgRecords.h"
#include "framework/UIPictures.h"
#include "reading/ReadEnums.h"
#include "reading/UIRead.h"
#include "resources/AsyncImageDownload.h"
#include "startup/AppSettings.h"

namespace {
// A frame: the picture of the frame with the close-up's raw image inside it.
engine::Node* BuildFrame(engine::Node* parent)
{
    auto* frame = engine::Node::Create("Frame", parent);
    frame->Rect().sizeDelta = { UISpecial::FRAME_WIDTH, UISpecial::FRAME_HEIGHT };
    auto* border = frame->AddComponent<engine::Image>();
    border->SetSprite(UIPictures::Get(UISpecial::PIC_FRAME));
    border->SetType(engine::eImageType::Sliced);
    border->raycastTarget = false;
    auto* pictureNode = engine::Node::Create("RawImage", frame);
    pictureNode->Rect().Stretch();
    // The inset applies on every side, so in a 480 by 640 frame the picture gets 432 by 592.
    pictureNode->Rect().SetOffsets({ UISpecial::FRAME_INSET, UISpecial::FRAME_INSET },
        { -UISpecial::FRAME_INSET, -UISpecial::FRAME_INSET });
    auto* picture = pictureNode->AddComponent<engine::RawImage>();
    // Nothing shows until the picture comes.
    picture->SetColor(engine::Color::Clear());
    picture->raycastTarget = false;
    return frame;
}
}

void UISpecial::Start()
{
    // A second call returns here, so the message is registered only once.
    if (mWired)
        return;
    mWired = true;
    if (!mImageLoad)
        mImageLoad = GetNode()->GetComponent<AsyncImageDownload>();
    MsgIds = { ChannelUI::UIShowSpecial };
    RegistMsg(MsgIds);
}

void UISpecial::AnalysisMsg(MsgBase& msg)
{
    switch (msg.MsgId) {
    case ChannelUI::UIShowSpecial: DoShowSpecial(msg.As<MsgData<std::vector<JRoleInfo>>>().data); break;
    default: LogUnhandled(msg); break;
    }
}

// Replaces only the first occurrence, wherever it stands. With the marker OLD and the current host
// NEW, "OLD/a/OLD" becomes "NEW/a/OLD", and an address without the marker comes back unchanged.
std::string UISpecial::CurrentHostAddress(const std::string& address)
{
    const auto& settings = AppSettings::Current();
    const std::string& from = settings.resourceHostOld;
    if (from.empty())
        return address;
    std::string out = address;
    if (size_t at = out.find(from); at != std::string::npos)
        out.replace(at, from.size(), settings.resourceHostNew);
    return out;
}

// The frame is built afresh by BuildFrame, and only its size is taken from the template, so other
// changes made to the template do not reach the copies. Each frame is recorded in mFrames, which
// is how DestroyFrames finds it again.
engine::RawImage* UISpecial::CloneFrame()
{
    engine::Node* parent = mFrameParent ? mFrameParent : GetNode();
    engine::Node* frame = BuildFrame(parent);
    if (mFrameTemplate)
        frame->Rect().sizeDelta = mFrameTemplate->Rect().sizeDelta;
    frame->SetActive(true);
    mFrames.push_back(frame);
    return frame->GetComponentInChildren<engine::RawImage>();
}

void UISpecial::DoShowSpecial(std::vector<JRoleInfo>& roles)
{
    // A new set of close-ups replaces the one shown.
    DestroyFrames();
    // The earlier countdown must not cut the new showing short. A second set arriving 2 s into a 3
    // s showing gets its own full 3 s.
    if (mHideTimer) {
        StopCoroutine(mHideTimer);
        mHideTimer = 0;
    }
    ++mShowSerial;
    Display();
    for (JRoleInfo& role : roles) {
        engine::RawImage* image = CloneFrame();
        // An address with "http" anywhere in it is loaded remotely after its host is swapped;
        // anything else is taken as the path of a packaged file.
        if (role.cloimg.find("http") != std::string::npos) {
            engine::Log::Info("特写是网络图片：" + role.cloimg);
            role.cloimg = CurrentHostAddress(role.cloimg);
            // Made on first use: it keeps a cache folder in the data directory.
            if (!mImageLoad)
                mImageLoad = GetNode()->AddComponent<AsyncImageDownload>();
            if (image)
                mImageLoad->SetAsyncImage(role.cloimg, image);
        } else {
            engine::Log::Info("特写是本地图片：" + role.cloimg);
            LoadLocal(role.cloimg, image);
        }
    }
    double seconds = UIRead::mReadState == eReadingState::Fast ? FAST_SHOW_SECONDS : SHOW_SECONDS;
    // The id is cleared before Hide runs, so Hide does not try to stop the very timer that is
    // calling it.
    mHideTimer = Invoke([this] {
        mHideTimer = 0;
        Hide();
    },
        seconds);
}

void UISpecial::LoadLocal(const std::string& path, engine::RawImage* image)
{
    auto request = std::make_shared<MsgResSingleFileInfo>();
    request->FileType = eFileType::Texture;
    request->ReqInfo = { path, path };
    // The order of these checks matters: the token is tested before mShowSerial is read, since the
    // panel itself may be gone. The serial is tested before the image is touched, since the raw
    // pointer is only good while its frame stands.
    request->SingleResCallBack = [this, alive = AliveToken(), serial = mShowSerial, image](ResKeyObject answer) {
        engine::Log::Info("特写图片：" + answer.first + " " + (answer.second.Texture() ? "已加载" : "为空"));
        // The frame goes with the showing it belonged to.
        if (alive.expired() || serial != mShowSerial || answer.first.empty() || !image)
            return;
        auto texture = answer.second.Texture();
        if (!texture)
            return;
        image->SetTexture(std::move(texture));
        image->SetColor(engine::Color::White());
    };
    SendMsg(std::static_pointer_cast<MsgBase>(request));
}

// Raising the serial here makes local pictures still on their way miss the check in LoadLocal,
// whose image pointers die with the frames destroyed below.
void UISpecial::Hide()
{
    if (mHideTimer) {
        StopCoroutine(mHideTimer);
        mHideTimer = 0;
    }
    ++mShowSerial;
    UIBase::Hide();
    DestroyFrames();
}

void UISpecial::DestroyFrames()
{
    for (engine::Node* frame : mFrames)
        engine::Node::Destroy(frame);
    mFrames.clear();
}

UISpecial* UISpecial::Create(engine::Node* parent)
{
    auto* node = engine::Node::Create("UISpecial", parent);
    node->Rect().Stretch();
    auto* row = engine::Node::Create("Frames", node);
    row->Rect().Stretch();
    auto* layout = row->AddComponent<engine::HorizontalLayoutGroup>();
    layout->spacing = FRAME_SPACING;
    layout->childAlignment = engine::eAlignment::MiddleCenter;
    // The template stays hidden outside the row; copies are made from it.
    auto* frame = BuildFrame(node);
    // An inactive template outside the row takes no place in the layout, so the visible frames
    // stay centred.
    frame->SetActive(false);
    auto* panel = node->AddComponent<UISpecial>();
    panel->mFrameTemplate = frame;
    panel->mFrameParent = row;
    panel->HideNow();
    return panel;
}
