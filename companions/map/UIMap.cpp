/*
 * Runs the map panel: it fills the row, shows the picked character's details and loads its rig. A
 * toggle switched on leads to DORoleSelect, which writes the labels and sends a load message; the
 * result returns through OnRig to ShowRig. mRigSerial rises with each pick and each clearing, so a
 * loaded rig is used only while its pick is still current. Opening and hiding both go through
 * ClearContent, which empties the row, the labels and mShown.
 */
#include "companions/map/UIMap.h"

#include <algorithm>

#include "companions/map/ItemMapHelper.h"
#include "companions/map/LogicMap.h"
#include "engine/core/Log.h"
#include "engine/rig/RigDisplay.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/Scrollbar.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/ToggleGroup.h"
#include "framework/StoryMsgRecords.h"
#include "framework/UINodes.h"
#include "framework/UIPictures.h"
#include "framework/UIStateHelper.h"
#include "framework/UITitleBase.h"
#include "resources/AsyncImageDownload.h"
#include "story/QznUtils.h"

using engine::Node;

void UIMap::Start()
{
    MsgIds = { ChannelUI::UIMapState };
    RegistMsg(MsgIds);
    // The message ids are registered on each call, but the click listeners are added only once.
    if (mWired)
        return;
    mWired = true;
    if (mBtnLeft)
        mBtnLeft->onClick.AddListener([this] { OnLeftClick(); });
    if (mBtnRight)
        mBtnRight->onClick.AddListener([this] { OnRightClick(); });
}

void UIMap::AnalysisMsg(MsgBase& msg)
{
    switch (msg.MsgId) {
    case ChannelUI::UIMapState: {
        auto* state = msg.TryAs<MsgData<bool>>();
        // A message that carries no bool is judged by its own ISShow flag.
        if (state ? state->data : msg.ISShow()) {
            // Every opening starts from an empty row.
            ClearContent();
            if (mTitleBase)
                mTitleBase->setBaseTitleUI([this] { Hide(); }, eBaseTitleUIType::TITLE_TYPE_MAP);
            Display();
        } else {
            Hide();
        }
        break;
    }
    default: LogUnhandled(msg); break;
    }
}

void UIMap::ShowState(eDataState state, std::function<void()> retry)
{
    if (mStateHelper)
        mStateHelper->SetState(state, std::move(retry));
    // Row and details are visible in the TYPE_HIDE state only, that is, when no notice is up.
    if (mPanelContent)
        mPanelContent->SetActive(state == eDataState::TYPE_HIDE);
}

void UIMap::AddRole(const JRoleInfo& role, bool first)
{
    ItemMapHelper* item = mItemTemplate && mScrollContent ? mItemTemplate(mScrollContent) : nullptr;
    if (!item)
        return;
    item->SetData(role, mToggleGroup, [this](JRoleInfo& info) { DORoleSelect(info); });
    if (item->mIVRole) {
        item->mIVRole->GetNode()->SetActive(!role.headurl.empty());
        if (!role.headurl.empty()) {
            // A portrait that cannot be had leaves the placeholder.
            item->mIVRole->SetSprite(UIPictures::Get(ItemMapHelper::PORTRAIT_PLACEHOLDER));
            if (mImageDown)
                mImageDown->SetAsyncImage(role.headurl, item->mIVRole);
        }
    }
    mItems.push_back(item);
    // IsUnlocked reads the record SetData stored above, so the item must be filled by now.
    // Switching the toggle on runs its listener and so picks the character without a tap; if the
    // first one is locked, nothing is picked yet.
    if (first && item->IsUnlocked() && item->mPanelToggle)
        item->mPanelToggle->SetIsOn(true);
}

void UIMap::DORoleSelect(JRoleInfo& role)
{
    // The same character again changes nothing; characters are told apart
    // by id, so two of the same name can both be shown.
    if (mShown.roleid > 0 && mShown.roleid == role.roleid)
        return;
    mShown = role;
    if (mTVRoleName)
        mTVRoleName->SetText(role.rolename);
    if (mTVAge)
        mTVAge->SetText(std::to_string(role.age) + "岁");
    if (mTVSkuName)
        mTVSkuName->SetText(role.skulist.empty() ? NO_SKILL : role.skulist.front().skuname);
    if (mTVSkuIntro)
        mTVSkuIntro->SetText(role.intro);
    // From here on a rig asked for by an earlier pick is out of date. The old rig stays on show
    // until OnRig replaces it, except when the new character has no rig at all.
    ++mRigSerial;
    mWantedRig.clear();
    if (role.spinecover.empty()) {
        RemoveRig();
        return;
    }
    // Set before the message goes out, because OnRig drops a result that finds this empty.
    mWantedRig = role.spinecover;
    auto load = std::make_shared<MsgResSingleFileInfo>();
    load->FileType = eFileType::SpineObj;
    load->ReqInfo = { role.spinecover, RigPath(role.spinecover) };
    // The load can finish after the panel is gone, so the callback tests this token before it
    // touches the panel.
    auto alive = AliveToken();
    const int serial = mRigSerial;
    load->SingleResCallBack = [this, alive, serial](ResKeyObject loaded) {
        if (!alive.expired())
            OnRig(serial, loaded);
    };
    SendMsg(std::static_pointer_cast<MsgBase>(load));
}

std::string UIMap::RigPath(const std::string& spinecover)
{
    std::string path = spinecover;
    // Only the first "_spine" (6 characters) is cut: "a_spine_b" becomes "a_b" before the suffix
    // is added.
    if (auto at = path.find("_spine"); at != std::string::npos)
        path.erase(at, 6);
    return path + QznUtils::getSpineSuffix(true);
}

void UIMap::OnRig(int serial, const ResKeyObject& loaded)
{
    // A rig for a character no longer picked, or after the map hid, is dropped.
    if (serial != mRigSerial || !ISDisplay() || mWantedRig.empty())
        return;
    // Emptied before the result is judged, so RigPending turns false after a failed load as well.
    mWantedRig.clear();
    RemoveRig();
    auto rig = loaded.second.SpineObj();
    if (loaded.first.empty() || !rig) {
        engine::Log::Warning("人物骨骼加载失败：" + mShown.spinecover);
        ShowRig(mShown, nullptr);
        return;
    }
    ShowRig(mShown, rig);
}

void UIMap::ShowRig(const JRoleInfo& role, std::shared_ptr<const engine::RigData> rig)
{
    if (!mPanelRole)
        return;
    engine::Log::Info("显示说话人的spine: " + role.spine + " " + RigPath(role.spinecover));
    engine::RigDisplay* display = nullptr;
    if (rig) {
        Node* node = engine::RigDisplay::Instantiate(rig, mPanelRole);
        display = node ? node->GetComponent<engine::RigDisplay>() : nullptr;
        // A node without a usable display is destroyed here, and the placeholder below takes its
        // place.
        if (!display || !display->IsValid()) {
            if (node)
                Node::Destroy(node);
            display = nullptr;
        }
    }
    if (!display) {
        // The screen goes on with a placeholder where the rig would stand.
        mRoleObject = UINodes::MakeNode("RigPlaceholder", mPanelRole, { 0.5f, 0.5f }, { 0, 0 }, { 240, 240 });
        UINodes::MakeImage(mRoleObject, UIPictures::Get(RIG_PLACEHOLDER));
        mShown.TargetObj = mRoleObject;
        return;
    }
    mRoleObject = display->GetNode();
    mRoleObject->Rect().anchoredPosition = { 0, 0 };
    mRoleObject->Rect().localScale = { RIG_SCALE, RIG_SCALE };
    mShown.TargetObj = mRoleObject;
    // The character's own expression is looped if the rig has it, otherwise the rig's first
    // animation.
    if (auto* state = display->AnimationState(); state && display->Data()) {
        const engine::RigData* data = display->Data();
        if (!role.emoji.empty() && data->FindAnimation(role.emoji))
            state->SetAnimation(0, role.emoji, true);
        else if (!data->Animations().empty())
            state->SetAnimation(0, &data->Animations().front(), true);
    }
    Node::MarkSceneDirty();
}

// mShown.TargetObj can point at the same node, so both pointers are cleared with it.
void UIMap::RemoveRig()
{
    if (mRoleObject)
        Node::Destroy(mRoleObject);
    mRoleObject = nullptr;
    mShown.TargetObj = nullptr;
}

void UIMap::ClearDetails()
{
    for (auto* label : { mTVRoleName, mTVAge, mTVSkuName, mTVSkuIntro })
        if (label)
            label->SetText("");
}

void UIMap::Hide()
{
    // This also forgets the open request, so an answer that comes after hiding fills nothing.
    if (mLogic)
        mLogic->StopShow();
    UIBase::Hide();
    StopAllCoroutines();
    ClearContent();
}

void UIMap::ClearContent()
{
    mScrollTween.Kill();
    ClearDetails();
    for (auto* item : mItems)
        Node::Destroy(item->GetNode());
    mItems.clear();
    // A rig asked for before the clearing is dropped even if the map is open again when it
    // arrives.
    ++mRigSerial;
    mWantedRig.clear();
    RemoveRig();
    // Back to no character; otherwise DORoleSelect would take the same pick after reopening for a
    // repeat and leave the details blank.
    mShown = JRoleInfo {};
}

void UIMap::ScrollTo(float target)
{
    if (!mSBHor)
        return;
    target = std::clamp(target, 0.0f, 1.0f);
    mScrollTween.Kill();
    auto* bar = mSBHor;
    // The tween reads and writes the bar through a plain pointer, so it is linked to this panel's
    // lifetime.
    mScrollTween = engine::Tweens::To(std::function<float()>([bar] { return bar->Value(); }),
        std::function<void(float)>([bar](float v) { bar->SetValue(v); }), target, SCROLL_SECONDS)
                       .SetLink(this);
}

void UIMap::OnLeftClick()
{
    if (!mSBHor)
        return;
    float value = mSBHor->Value();
    // Near the left end the step may overshoot: 0.05 gives -0.03, which ScrollTo clamps to 0.
    ScrollTo(value <= 0 ? 0 : value - SCROLL_STEP);
}

void UIMap::OnRightClick()
{
    if (!mSBHor)
        return;
    // This is the bar's present value, not the target of a tween still running. Starting from 0.2,
    // a second click made when the bar is at 0.24 aims at 0.32, not 0.36.
    float value = mSBHor->Value();
    // At the right end the click goes back to the start: 1 leads to 0, while 0.95 gives 1.03 and
    // is clamped to 1.
    ScrollTo(value >= 1 ? 0 : value + SCROLL_STEP);
}
