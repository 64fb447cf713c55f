/*
 * Fills one recycled row of the slot list and turns a tap on it into a call on the listener.
 * SetStoreInfo copies the slot and picks the nodes to show; for a filled slot ShowPreview then
 * draws the line on a plain inset or hands a picture name to LoadBackground. The picture arrives
 * later in a callback, which compares mSerial before it touches the row. Create builds the nodes
 * but leaves mListener and mSender null, so its caller has to set both before taps and pictures
 * work.
 */
#include "companions/store/StoreItemHelper.h"

#include "companions/store/LogicStoreNew.h"
#include "engine/core/Log.h"
#include "engine/platform/Paths.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/RawImage.h"
#include "framework/DwpoColor.h"
#include "framework/MonoBase.h"
#include "framework/OnClickDelayAction.h"
#include "framework/ResMsgRecords.h"
#include "framework/UINodes.h"
#include "framework/UIPictures.h"
#include "story/Constant.h"
#include "story/QznUtils.h"

using engine::Log;

void StoreItemHelper::OnDestroy()
{
    mFade.Kill();
    ++mSerial;
}

// The serial goes up before the early returns, so a picture still on its way is dropped even if
// the new slot shows none. The slot is copied because OnStoreClick needs it long after this call.
void StoreItemHelper::SetStoreInfo(int position, const JStoreinfo& slot, eStoreType mode)
{
    ++mSerial;
    mPosition = position;
    mSlot = slot;
    mMode = mode;
    ReleasePreview();

    if (slot.AddPosition) {
        mPanel->SetActive(false);
        mNoRecord->SetActive(false);
        mAdd->SetActive(true);
        return;
    }
    // An empty slot shows NO_RECORD in read mode, but in save mode it keeps the panel and gets the
    // add label.
    const bool filled = slot.isNotEmpty();
    if (mode == eStoreType::TYPE_READ_STORE && !filled) {
        mPanel->SetActive(false);
        mAdd->SetActive(false);
        mNoRecord->SetActive(true);
        return;
    }
    mNoRecord->SetActive(false);
    mPanel->SetActive(true);
    // An empty slot in save mode offers itself with the add picture.
    mAdd->SetActive(!filled);
    mRIScene->GetNode()->SetActive(filled);
    mIVInset->GetNode()->SetActive(false);
    if (!filled) {
        // The row may have shown a filled slot before, so its old texts have to be cleared.
        mTVTitle->SetText("");
        mTVTime->SetText("");
        return;
    }
    // Reader text: shown as written, never read as markup.
    mTVTitle->SetText(slot.title);
    mTVTime->SetText(slot.fatime);
    ShowPreview(slot.coninfo);
}

void StoreItemHelper::ShowPreview(const JConInfo& con)
{
    const bool hasLine = con.conid > 0 || !con.Cont().empty();
    const std::string text = hasLine ? QznUtils::ConverRichText(con.Cont()) : std::string();
    const std::string& bg = con.bginfo.BgFile();
    // These two names are colours and not files: nothing is loaded, and the line takes the
    // opposite colour to stay readable.
    if (bg == "black" || bg == "white") {
        const bool black = bg == "black";
        mRIScene->GetNode()->SetActive(false);
        mIVInset->GetNode()->SetActive(true);
        mIVInset->SetColor(black ? engine::Color::Black() : engine::Color::White());
        mTVInset->SetColor(black ? engine::Color::White() : engine::Color::Black());
        mTVInset->SetText(text);
        return;
    }
    mIVInset->GetNode()->SetActive(false);
    mRIScene->GetNode()->SetActive(true);
    mTVScene->SetText(text);
    // Black without a texture is the resting state; it stays if the name gives no file, is
    // refused, or the load brings no texture.
    mRIScene->SetTexture(nullptr);
    mRIScene->SetColor(engine::Color::Black());
    if (bg.empty() || bg == Constant::CLEAR || bg == Constant::FOLLOW)
        return;
    LoadBackground(bg);
}

void StoreItemHelper::LoadBackground(const std::string& bgfile)
{
    // The name comes from the server: it may only name a file inside the data folders.
    if (!engine::Paths::IsContainedRelativePath(bgfile)) {
        Log::Warning("存档预览背景不在数据目录内:" + bgfile);
        return;
    }
    if (!mSender)
        return;
    auto request = std::make_shared<MsgResSingleFileInfo>();
    request->FileType = eFileType::Texture;
    request->ReqInfo = { bgfile, bgfile };
    // The expired token is tested first so that mSerial is not read on a destroyed row. A request
    // sent at serial 4 is ignored once SetStoreInfo has raised it to 5.
    request->SingleResCallBack = [this, alive = AliveToken(), serial = mSerial](ResKeyObject result) {
        if (alive.expired() || serial != mSerial)
            return;
        auto texture = result.second.Texture();
        if (!texture)
            return;
        texture->wrapMode = engine::eWrapMode::Clamp;
        mRIScene->SetTexture(texture);
        // White replaces the black tint so the picture keeps its own colours, and alpha 0 is where
        // the fade starts.
        mRIScene->SetColor(engine::Color::White().WithAlpha(0));
        mFade.Kill();
        mFade = engine::Tweens::To([this] { return mRIScene->GetColor().a; }, [this](float a) { mRIScene->SetAlpha(a); }, 1.0f,
            PREVIEW_FADE_SECONDS)
                    .SetLink(this);
    };
    mSender->SendMsg(std::static_pointer_cast<MsgBase>(request));
}

// Nothing here starts a new load: a released row gets its picture back through SetStoreInfo.
void StoreItemHelper::ReleasePreview()
{
    mFade.Kill();
    if (mRIScene && mRIScene->GetTexture())
        mRIScene->SetTexture(nullptr);
}

void StoreItemHelper::OnStoreClick()
{
    if (!mListener)
        return;
    if (mSlot.AddPosition) {
        mListener->OnAddStorePosition(mSlot.index);
        return;
    }
    if (mMode == eStoreType::TYPE_READ_STORE) {
        if (!mSlot.isNotEmpty()) {
            Log::Error("读档没内容");
            return;
        }
        mListener->OnReadStore(mSlot);
        return;
    }
    // The position is the place in the list, while the slot carries its own index; the last
    // argument makes the panel ask before it overwrites.
    mListener->OnSaveStore(mPosition, mSlot, mSlot.isNotEmpty());
}

StoreItemHelper* StoreItemHelper::Create(engine::Node* parent, engine::Vec2 size)
{
    using UINodes::MakeLabel;
    using UINodes::MakeNode;
    auto* node = engine::Node::Create("StoreItem", parent);
    node->Rect().sizeDelta = size;
    auto* frame = UINodes::MakeImage(node, UIPictures::Get("Common/panel_frame"), true);
    frame->SetType(engine::eImageType::Sliced);
    auto* button = node->AddComponent<engine::Button>();
    button->targetGraphic = frame;

    auto* panel = UINodes::MakeStretched("Panel", node);
    // For a row of 1560 by 190 the preview is about 290 by 163 and the text about 1130 wide: the
    // 140 taken off is 60 at the left, 40 between the two and 40 at the right.
    const float previewWidth = size.y * 16 / 9 * 0.86f, previewHeight = size.y * 0.86f;
    const float textWidth = size.x - previewWidth - 140;
    auto* title = MakeLabel("TVTitle", panel, { 0, 0.5f }, { 60 + textWidth / 2, size.y * 0.16f }, { textWidth, 70 }, 42,
        engine::eAlignment::MiddleLeft);
    title->SetColor(DwpoColor::GetColor("#E8E1D0"));
    title->SetRichText(false);
    auto* time = MakeLabel("TVTime", panel, { 0, 0.5f }, { 60 + textWidth / 2, -size.y * 0.2f }, { textWidth, 50 }, 30,
        engine::eAlignment::MiddleLeft);
    time->SetColor(DwpoColor::GetColor("#9A927F"));
    time->SetRichText(false);

    auto* sceneNode = MakeNode("RIScene", panel, { 1, 0.5f }, { -40 - previewWidth / 2, 0 }, { previewWidth, previewHeight });
    auto* scene = sceneNode->AddComponent<engine::RawImage>();
    scene->raycastTarget = false;
    scene->SetColor(engine::Color::Black());
    auto* sceneText = MakeLabel("TVScene", sceneNode, { 0.5f, 0 }, { 0, 40 }, { previewWidth - 40, 70 }, 24);
    sceneText->SetColor(engine::Color::White());
    auto* insetNode = MakeNode("IVInset", panel, { 1, 0.5f }, { -40 - previewWidth / 2, 0 }, { previewWidth, previewHeight });
    auto* inset = UINodes::MakeImage(insetNode, nullptr);
    auto* insetText = MakeLabel("TVInset", insetNode, { 0.5f, 0.5f }, { 0, 0 }, { previewWidth - 40, previewHeight - 30 }, 24);

    // This label and the add label hang under the row and not under the panel, so they can show
    // while the panel is hidden.
    auto* noRecord = MakeLabel("TVNoRecord", node, { 0.5f, 0.5f }, { 0, 0 }, { size.x - 80, 80 }, 40);
    noRecord->SetText(NO_RECORD);
    noRecord->SetColor(DwpoColor::GetColor("#7A7466"));
    auto* add = MakeLabel("IVAdd", node, { 0.5f, 0.5f }, { 0, 0 }, { 600, 90 }, 44);
    add->SetText(ADD_STORE);
    add->SetColor(DwpoColor::GetColor("#CB9467"));

    auto* item = node->AddComponent<StoreItemHelper>();
    item->mBtnItem = button;
    item->mPanel = panel;
    item->mTVTitle = title;
    item->mTVTime = time;
    item->mRIScene = scene;
    item->mTVScene = sceneText;
    item->mIVInset = inset;
    item->mTVInset = insetText;
    item->mNoRecord = noRecord->GetNode();
    item->mAdd = add->GetNode();
    // One accepted tap a second: a tap saves, loads or adds a slot.
    OnClickDelayAction::SetDelayClickListener(button, [item] { item->OnStoreClick(); });
    return item;
}
