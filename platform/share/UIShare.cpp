/*
 * Turns a share message into one call on the bridge. The message's record is stored and the panel
 * displayed, then a platform button starts the share with a copy of that record. A type 0 record
 * sends its address at once, while other types need a picture file inside the cache folder. If
 * that file is not there yet, the picture is loaded by message, written on a worker and shared
 * from the callback, so a share can outlast the click by some time and must test the alive token
 * before touching the panel.
 */
#include "platform/share/UIShare.h"

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/media/Texture.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "framework/DwpoColor.h"
#include "framework/DwpoString.h"
#include "framework/LogicBaseThread.h"
#include "framework/OnClickDelayAction.h"
#include "framework/Prefabs.h"
#include "framework/ResMsgRecords.h"
#include "framework/UINodes.h"
#include "framework/UIPictures.h"
#include "platform/BridgeDwpo.h"
#include "startup/GlobalPath.h"

namespace fs = std::filesystem;

void UIShare::Start()
{
    MsgIds = { ChannelUI::UIShowShare };
    RegistMsg(MsgIds);
    // Messages are registered on each Start, but the buttons are wired once, so a repeated Start
    // does not stack listeners.
    if (mWired)
        return;
    mWired = true;
    auto guard = [this](engine::Button* button, eSharePlat plat) {
        OnClickDelayAction::SetDelayClickListener(button, [this, plat] { StartShare(plat); }, CLICK_GUARD_SECONDS);
    };
    guard(mBtnQQ, eSharePlat::QQ);
    guard(mBtnWechat, eSharePlat::Wechat);
    guard(mBtnCircle, eSharePlat::WechatCircle);
    guard(mBtnWeibo, eSharePlat::Weibo);
    if (mBtnClose)
        mBtnClose->onClick.AddListener([this] { Hide(); });
}

void UIShare::AnalysisMsg(MsgBase& msg)
{
    switch (msg.MsgId) {
    case ChannelUI::UIShowShare: {
        auto& share = msg.As<MsgShare>();
        // A message with Show unset closes the panel and leaves the stored record as it was.
        if (!share.Show) {
            Hide();
            break;
        }
        mShareInfo = share.ShareInfo;
        if (mTVShowText)
            mTVShowText->SetText(share.ShowText);
        Display();
        engine::Node::MarkSceneDirty();
        break;
    }
    default: LogUnhandled(msg); break;
    }
}

std::string UIShare::PicturePath(const std::string& img)
{
    if (img.empty())
        return {};
    fs::path root = fs::path(GlobalPath::GetDataDirectoryFilesCachePath(false)).lexically_normal();
    // A root that ends in a slash has an empty last component, which would match no file name in
    // the comparison below and get every picture refused.
    if (!root.has_filename())
        root = root.parent_path();
    const fs::path rel(img);
    // Joining an absolute path would replace the root instead of extending it. A backslash is an
    // ordinary character in a POSIX path, so `..\a.png` would count as one harmless-looking part
    // in the test for "..".
    if (rel.is_absolute() || rel.has_root_name() || img.find('\\') != std::string::npos)
        return {};
    const fs::path full = (root / rel).lexically_normal();
    // The paths are compared component by component, not as text: with the root /c/files, the
    // result /c/files2/a.png differs at the second name, though its text begins with the root's.
    auto [r, f] = std::mismatch(root.begin(), root.end(), full.begin(), full.end());
    if (r != root.end() || full == root)
        return {};
    // Refuses ".." even where the result stays inside: a/../b.png normalises to b.png under the
    // root and passes the comparison above.
    for (const auto& part : rel)
        if (part == "..")
            return {};
    return full.string();
}

void UIShare::StartShare(eSharePlat plat)
{
    // Filled by value, so a later message that replaces mShareInfo cannot change a share already
    // waiting for its picture.
    ShareInfoQzn info;
    info.type = mShareInfo.type;
    info.plat = static_cast<int>(plat);
    info.desc = mShareInfo.intro;
    info.title = mShareInfo.title;
    if (mShareInfo.type == 0) {
        // A web record hands its address over as it is.
        info.url = mShareInfo.url;
        Share(info);
        return;
    }
    const std::string& img = mShareInfo.img;
    // With position 0, rfind matches at the start only, which covers http and https alike.
    if (img.rfind("http", 0) == 0) {
        ShowToast("暂不支持网络图片", eToastIconType::TYPE_WRONG, 2);
        return;
    }
    const std::string path = PicturePath(img);
    if (path.empty()) {
        engine::Log::Error(std::string(DwpoString::GET_SHARE_PIC_FAIL) + "：拒绝资源目录以外的路径 " + img);
        ShowToast(DwpoString::GET_SHARE_PIC_FAIL, eToastIconType::TYPE_WRONG, 2);
        return;
    }
    // The error_code overload does not throw; a failed lookup reads as "no file" and falls through
    // to loading. A file already in place is shared without being loaded or encoded again.
    std::error_code ec;
    if (fs::is_regular_file(path, ec)) {
        info.url = path;
        Share(info);
        return;
    }
    auto load = std::make_shared<MsgResSingleFileInfo>();
    load->FileType = eFileType::Texture;
    load->ReqInfo = { img, img };
    load->ExtInfo = "false";
    auto alive = AliveToken();
    load->SingleResCallBack = [this, alive, info, path](ResKeyObject loaded) mutable {
        // The panel may be destroyed before the load answers, so the token comes before any use of
        // `this`.
        if (alive.expired())
            return;
        auto texture = loaded.first.empty() ? nullptr : loaded.second.Texture();
        if (!texture) {
            // An empty key means that nothing was loaded; a key without a texture gets a log line
            // of its own before the common failure path.
            if (!loaded.first.empty())
                engine::Log::Error("获取到的图片texture为空");
            engine::Log::Error(DwpoString::GET_SHARE_PIC_FAIL);
            ShowToast(DwpoString::GET_SHARE_PIC_FAIL, eToastIconType::TYPE_WRONG, 2);
            return;
        }
        engine::Log::Info("开始拷贝分享图片到内存卡:" + path);
        // Encoding a screen-sized picture takes a noticeable moment: it is
        // written on a worker behind the loading indicator, and shared once
        // it is in place.
        ShowLoading();
        StartThread([this, alive, info, path, texture]() mutable {
            // WritePicture is static and works on captured values, so the worker itself never
            // touches the panel.
            engine::Status saved = WritePicture(*texture, path);
            LogicBaseThread::SafeCallback([this, alive, info, path, saved]() mutable {
                // Tested again, since the panel may have gone while the file was being written.
                if (alive.expired())
                    return;
                // Comes before the result is looked at, so a failed write also takes the loading
                // indicator down.
                HideLoading();
                if (!saved) {
                    engine::Log::Error(saved.Error());
                    ShowToast(std::string(DwpoString::GET_SHARE_PIC_FAIL) + "," + saved.Error(), eToastIconType::TYPE_WRONG, 2);
                    return;
                }
                info.url = path;
                Share(info);
            });
        });
    };
    SendMsg(std::static_pointer_cast<MsgBase>(load));
}

engine::Status UIShare::WritePicture(const engine::Texture& texture, const std::string& path)
{
    // Written beside its place and renamed, so a crash never leaves a
    // picture cut short that a later share would hand over as it is. Each
    // write has a file of its own: two shares of one picture may overlap.
    static std::atomic<unsigned> writes { 0 };
    std::error_code error;
    fs::create_directories(fs::path(path).parent_path(), error);
    // The process id separates processes and the counter separates writes within one: the third
    // write of a.png in process 812 goes to a.png.812-3.part.
    const std::string temp = path + "." + std::to_string(::getpid()) + "-" + std::to_string(++writes) + ".part";
    auto saved = texture.SavePNG(temp);
    // A successful rename clears the code left by create_directories, so the test below judges the
    // save and the rename; a folder that could not be made shows up as a failed save.
    if (saved)
        fs::rename(temp, path, error);
    if (!saved || error) {
        // The reason is copied out first because the remove below reuses `error`.
        std::string why = !saved ? saved.Error() : error.message();
        fs::remove(temp, error);
        return engine::Status::Fail(why);
    }
    return {};
}

void UIShare::Share(ShareInfoQzn info)
{
    BridgeDwpo::Share(engine::json::Write(info), eBridgeFlag::FLAG_SHARE_DLC_UNLOCK);
}

namespace {
engine::Node* BuildShare(engine::Node* parent)
{
    using namespace UINodes;
    auto* node = MakeStretched("UIShare", parent);
    auto* panel = node->AddComponent<UIShare>();
    MakeImage(MakeStretched("Mask", node), UIPictures::Get("Common/dim_mask"), true)->SetColor({ 0, 0, 0, 0.6f });
    auto* frame = MakeNode("Frame", node, { 0.5f, 0.5f }, { 0, 0 }, { 1100, 460 });
    MakeImage(frame, UIPictures::Get("Common/dialog_bg"), true)->SetType(engine::eImageType::Sliced);
    panel->mTVShowText = MakeLabel("TVShowText", frame, { 0.5f, 1 }, { 0, -120 }, { 980, 160 }, 38);
    panel->mTVShowText->SetColor(DwpoColor::GetColor("#E8E1D0"));
    panel->mBtnClose = MakeButton("BtnClose", frame, { 1, 1 }, { -50, -50 }, { 72, 72 }, "Common/btn_close");
    const char* names[] = { "QQ", "微信", "朋友圈", "微博" };
    engine::Button** buttons[] = { &panel->mBtnQQ, &panel->mBtnWechat, &panel->mBtnCircle, &panel->mBtnWeibo };
    // Both arrays follow the same order, so index i pairs a caption with its field. The offsets
    // come out as -375, -125, 125 and 375, a row centred on the frame.
    for (int i = 0; i < 4; ++i) {
        auto* b = MakeButton(names[i], frame, { 0.5f, 0 }, { -375.0f + 250.0f * i, 100 }, { 210, 80 }, "Common/btn_secondary");
        if (auto* image = b->GetNode()->GetComponent<engine::Image>())
            image->SetType(engine::eImageType::Sliced);
        auto* label = MakeLabel("Text", b->GetNode(), { 0.5f, 0.5f }, { 0, 0 }, { 200, 70 }, 32);
        label->SetText(names[i]);
        label->SetColor(DwpoColor::GetColor(DwpoColor::C_CB9467));
        *buttons[i] = b;
    }
    panel->HideNow();
    return node;
}
} // namespace

void UIShare::RegisterDefaultPrefab()
{
    // A prefab registered earlier under this name is kept.
    if (!Prefabs::Has(PREFAB))
        Prefabs::Register(PREFAB, BuildShare);
}
