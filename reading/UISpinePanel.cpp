/*
 * Keeps the characters of the current story node standing on the stage, with their tint, size,
 * skin and animation. A UISpine message goes to DoShowSpine, which removes those who should not
 * stay and hands the others to PlaceRole; those whose rig has not come are queued in mWaitingRoles
 * and tried again by Update. mRoleMap holds one entry per character id, including those still
 * fading out. Tweens and delayed animation starts finish after the call that began them, so
 * serials and tickets tell them whether their character or request is still the current one.
 */
#include "reading/UISpinePanel.h"

#include <functional>
#include <set>
#include <utility>

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/rig/RigData.h"
#include "engine/rig/RigDisplay.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/RawImage.h"
#include "framework/MsgIds.h"
#include "framework/Prefabs.h"
#include "framework/StoryMsgRecords.h"
#include "reading/UIRead.h"
#include "story/Constant.h"

using engine::Color;
using engine::Log;
using engine::Node;
using engine::RigDisplay;

namespace {
bool IsFastReading() { return UIRead::mReadState == eReadingState::Fast; }

// The rig the chapter cache holds for a character, or none yet.
std::shared_ptr<const engine::RigData> TemplateOf(const JRoleInfo& role)
{
    if (!role.FuncTargetSpine)
        return nullptr;
    // FIXME: the provider hands the cache's rig out as an untyped pointer
    // until the record names the rig type; the cache stores nothing else.
    return std::static_pointer_cast<const engine::RigData>(role.FuncTargetSpine(std::to_string(role.roleid)));
}

engine::Tween TintTween(RigDisplay* rig, Color color, double seconds)
{
    return engine::Tweens::To(std::function<Color()>([rig] { return rig->GetColor(); }),
        std::function<void(Color)>([rig](Color c) { rig->SetColor(c); }), color, seconds)
        .SetTarget(rig)
        .SetLink(rig);
}
}

void UISpinePanel::Start()
{
    MsgIds = { ChannelUI::UISpine, ChannelUI::UISpineStopSay };
    RegistMsg(MsgIds);
    // The stage travels with the reading screen it stands on.
    Display();
}

// The tweens work on the rigs, and the completion of a leave tween also uses this panel and its
// map, so they are all stopped before the base class tears down.
void UISpinePanel::OnDestroy()
{
    for (auto& [id, role] : mRoleMap) {
        role.Tint.Kill();
        role.Scale.Kill();
        role.Leave.Kill();
    }
    UIBase::OnDestroy();
}

void UISpinePanel::AnalysisMsg(MsgBase& msg)
{
    switch (msg.MsgId) {
    case ChannelUI::UISpine: DoShowSpine(msg.As<MsgUISpine>().RoleData); break;
    case ChannelUI::UISpineStopSay: {
        auto& stop = msg.As<MsgUISpine>();
        DoStopSay(stop.SayRoleID, stop.Emoji);
        break;
    }
    default: LogUnhandled(msg); break;
    }
}

// ---- showing a node's characters ----

std::vector<JRoleInfo> UISpinePanel::RolesToShow(const JRoledata& roleData)
{
    if (!roleData.to.empty())
        return roleData.to;
    if (roleData.say.roleid > 0)
        return { roleData.say };
    return {};
}

// The order is to drop the old queue, remove those leaving, then place the rest. A character that
// stays keeps its entry and rig, so it moves or changes expression without fading in again.
void UISpinePanel::DoShowSpine(const JRoledata& roleData)
{
    // This node's characters replace whatever an earlier node still waits for.
    DropWaiting();
    std::vector<JRoleInfo> roles = RolesToShow(roleData);
    bool fast = IsFastReading();

    // A character listed as not shown (typeid -1) leaves as well: staying on
    // from the node before would show it. Fast reading shows nobody, so
    // there everyone leaves, listed or not.
    std::set<int> staying;
    for (const auto& role : roles)
        if (role.typeid_ != -1 && !fast)
            staying.insert(role.roleid);
    // The ids are collected first because RemoveRole may erase from mRoleMap, which would
    // invalidate the iterator of a loop running over it.
    std::vector<int> leaving;
    for (const auto& [id, role] : mRoleMap)
        if (!staying.count(id))
            leaving.push_back(id);
    for (int id : leaving)
        RemoveRole(id, fast);

    if (fast || roles.empty())
        return;

    int count = static_cast<int>(roles.size());
    int sayRoleId = roleData.say.roleid;
    for (int i = 0; i < count; ++i) {
        const JRoleInfo& role = roles[static_cast<size_t>(i)];
        // Skipped entries still count towards index and count. If the first of two characters is
        // hidden, the second is still placed as index 1 of 2, on the right, not in the centre.
        if (role.typeid_ == -1 || role.roleid <= 0)
            continue;
        bool roader = role.type == static_cast<int>(eRoleType::TYPE_ROLE_ROADER);
        if (roader) {
            // The side flips only when a different passer-by comes, so one who appears in several
            // nodes running keeps to the same side. From the starting values the first flips to
            // false and, when alone, stands on the right.
            if (role.roleid != mPreRoaderID)
                mRoaderDirect = !mRoaderDirect;
            mPreRoaderID = role.roleid;
        }
        RolePlacement placement { role, DirectionOf(i, count, roader), count, role.roleid == sayRoleId };
        if (!PlaceRole(placement))
            mWaitingRoles.push_back(std::move(placement));
    }
}

// Two characters give left and right, three give left, centre and right. Any further ones share
// the right-hand point. The alternating side of a passer-by matters only when it is the sole
// entry.
eRoleDirection UISpinePanel::DirectionOf(int index, int count, bool roader) const
{
    if (count == 1) {
        if (!roader)
            return eRoleDirection::TYPE_CENTER;
        return mRoaderDirect ? eRoleDirection::TYPE_LEFT : eRoleDirection::TYPE_RIGHT;
    }
    if (index == 0)
        return eRoleDirection::TYPE_LEFT;
    if (count == 2 || index >= 2)
        return eRoleDirection::TYPE_RIGHT;
    return eRoleDirection::TYPE_CENTER;
}

engine::Vec2 UISpinePanel::StandPoint(int roleId, eRoleDirection direction)
{
    float x = direction == eRoleDirection::TYPE_LEFT ? -SIDE_X : direction == eRoleDirection::TYPE_RIGHT ? SIDE_X : 0;
    // The raised character on the left gets (-400, -400), where another gets (-400, -500).
    return { x, roleId == RAISED_ROLE_ID ? RAISED_STAND_Y : STAND_Y };
}

// True means the entry is finished with, whether placed or given up; only false keeps it in the
// queue. Both DoShowSpine and Update rely on this.
bool UISpinePanel::PlaceRole(const RolePlacement& placement)
{
    const JRoleInfo& info = placement.role;
    int id = info.roleid;
    RoleSpine* role = nullptr;
    if (auto it = mRoleMap.find(id); it != mRoleMap.end()) {
        role = &it->second;
        if (role->Leaving) {
            // Listed again while fading out: it stays, and comes back to full
            // colour through the highlight below.
            role->Leave.Kill();
            role->Leaving = false;
            role->Appearing = true;
        }
    } else {
        auto rig = TemplateOf(info);
        if (!rig)
            return false;
        role = CreateRole(id, std::move(rig));
        // A rig that came but cannot be displayed would fail again on each frame, so it is
        // reported as done and not queued.
        if (!role)
            return true; // skipped for good
    }

    int position = static_cast<int>(placement.direction);
    // The position is set without a tween and only when the side changes, so a character who stays
    // in place is left alone.
    if (position != role->Position) {
        role->Skeleton->GetNode()->Rect().anchoredPosition = StandPoint(id, placement.direction);
        role->Position = position;
        Node::MarkSceneDirty();
    }
    Highlight(*role, info.front, placement.count);
    if (!info.skin.empty()) {
        if (auto set = role->Skeleton->SetSkin(info.skin); !set)
            Log::Error("设置皮肤失败" + set.Error());
    }
    // The animation is chosen after the skin is set, and the node's record is stored last, with
    // its target pointing at the live rig node.
    SetSpineAnimation(id, *role, info.emoji, placement.speaking);
    role->RoleInfo = info;
    role->RoleInfo.TargetObj = role->Skeleton->GetNode();
    return true;
}

RoleSpine* UISpinePanel::CreateRole(int roleId, std::shared_ptr<const engine::RigData> rig)
{
    Node* node = RigDisplay::Instantiate(std::move(rig), GetNode());
    auto* display = node ? node->GetComponent<RigDisplay>() : nullptr;
    if (!display || !display->IsValid()) {
        Log::Warning("骨骼Component为空,跳过");
        if (node)
            Node::Destroy(node);
        return nullptr;
    }
    // Starting fully transparent is what makes TintTo pick the shorter appearing time and fade the
    // character in.
    display->SetColor({ 1, 1, 1, 0 });
    node->Rect().localScale = { NORMAL_SCALE, NORMAL_SCALE };
    Node::MarkSceneDirty();
    RoleSpine& role = mRoleMap[roleId];
    role = RoleSpine {};
    role.Skeleton = display;
    // The serial is unique across the panel, so a character removed and later created under the
    // same id cannot be mistaken for the earlier one by an old leave tween.
    role.Serial = ++mSerials;
    return &role;
}

// With several characters listed, an unchanged front value means there is nothing to do, unless
// the character is appearing: then the tint must run even so, or it would stay transparent. One in
// front goes to 1.2 and full colour, one behind to 1.15 and the dim tint.
void UISpinePanel::Highlight(RoleSpine& role, int front, int count)
{
    bool appearing = std::exchange(role.Appearing, false);
    if (count > 1) {
        if (front == role.Front && !appearing)
            return;
        role.Front = front;
        bool inFront = front == 1;
        TintTo(role, inFront ? Color::White() : BACK_TINT);
        ScaleTo(role, inFront ? NORMAL_SCALE : NORMAL_SCALE - BACK_SCALE_DROP);
        return;
    }
    // Alone on stage it is shown in front, and recorded so: the next node
    // that puts it behind someone must dim it again.
    role.Front = 1;
    TintTo(role, Color::White());
    ScaleTo(role, NORMAL_SCALE);
}

void UISpinePanel::TintTo(RoleSpine& role, Color color)
{
    role.Tint.Kill();
    RigDisplay* rig = role.Skeleton;
    // The time is chosen from the alpha at this moment. A character caught halfway through leaving
    // has alpha above zero, so it returns over 0.2 s, while a new one takes 0.1 s.
    double seconds = rig->GetColor().a <= 0 ? APPEAR_TINT_SECONDS : TINT_SECONDS;
    role.Tint = TintTween(rig, color.WithAlpha(1), seconds);
}

void UISpinePanel::ScaleTo(RoleSpine& role, float scale)
{
    // A scaling still under way must not carry the character past a size
    // it already has.
    role.Scale.Kill();
    Node* node = role.Skeleton->GetNode();
    if (node->Rect().localScale == engine::Vec2 { scale, scale })
        return;
    role.Scale = engine::Tweens::Scale(node, { scale, scale }, SCALE_SECONDS);
}

// ---- leaving ----

void UISpinePanel::RemoveRole(int roleId, bool now)
{
    auto it = mRoleMap.find(roleId);
    if (it == mRoleMap.end())
        return;
    RoleSpine& role = it->second;
    if (now) {
        DestroyRole(role);
        mRoleMap.erase(it);
        return;
    }
    if (role.Leaving)
        return;
    role.Leaving = true;
    // The highlight tweens are stopped first, as a running tint would write the same colour as the
    // fade and bring the alpha back up.
    role.Tint.Kill();
    role.Scale.Kill();
    uint64_t serial = role.Serial;
    role.Leave = TintTween(role.Skeleton, { 1, 1, 1, 0 }, LEAVE_SECONDS)
                     .SetEase(engine::eEase::InQuint)
                     .OnComplete([this, roleId, serial] {
                         auto it = mRoleMap.find(roleId);
                         // The fade may remove only the entry it was started for, and only if that
                         // entry is still leaving.
                         if (it == mRoleMap.end() || it->second.Serial != serial || !it->second.Leaving)
                             return;
                         DestroyRole(it->second);
                         mRoleMap.erase(it);
                     });
}

// Destroys the rig's node but leaves the map entry, which the caller has to erase afterwards.
void UISpinePanel::DestroyRole(RoleSpine& role)
{
    role.Tint.Kill();
    role.Scale.Kill();
    role.Leave.Kill();
    if (role.Skeleton)
        Node::Destroy(role.Skeleton->GetNode());
    role.Skeleton = nullptr;
    Node::MarkSceneDirty();
}

void UISpinePanel::DropWaiting()
{
    for (const auto& waiting : mWaitingRoles)
        Log::Warning("角色骨骼未加载完成，跳过 roleid=" + std::to_string(waiting.role.roleid));
    mWaitingRoles.clear();
}

void UISpinePanel::Update()
{
    if (mWaitingRoles.empty())
        return;
    // Reading may turn fast while rigs are awaited; nobody is shown then, so the queue is dropped.
    if (IsFastReading()) {
        mWaitingRoles.clear();
        return;
    }
    // In the node's order, so that a character listed twice ends where its
    // last entry puts it.
    auto waiting = std::move(mWaitingRoles);
    mWaitingRoles.clear();
    // The queue was moved out beforehand, so entries that still have no rig can be pushed back
    // without disturbing this loop, and they keep their relative order.
    for (auto& placement : waiting)
        if (!PlaceRole(placement))
            mWaitingRoles.push_back(std::move(placement));
}

// ---- animations ----

void UISpinePanel::SetSpineAnimation(int roleId, RoleSpine& role, const std::string& emoji, bool speaking)
{
    // The choice falls back step by step: the speaking variant of the emoji, the plain emoji, then
    // the rig's first animation. A rig with no animations is left as it is.
    const engine::RigData* data = role.Skeleton ? role.Skeleton->Data() : nullptr;
    if (!data)
        return;
    const engine::RigAnimation* animation = nullptr;
    if (!emoji.empty()) {
        if (speaking)
            animation = data->FindAnimation(emoji + Constant::ROLE_SPEAK_EMOJI);
        if (!animation)
            animation = data->FindAnimation(emoji);
    }
    if (!animation) {
        if (data->Animations().empty())
            return;
        animation = &data->Animations().front();
    }
    auto* state = role.Skeleton->AnimationState();
    // The cross-fade is set for this pair of animations before the switch, and only when something
    // is already playing to fade from.
    if (state->HasActiveTrack())
        if (const auto* current = state->GetCurrent(0))
            state->Data().SetMix(current->AnimationName(), animation->Name(), MIX_DURATION);

    // Played a frame later; a stop or a later node asking for another
    // animation meanwhile wins.
    uint64_t ticket = ++mAnimationTickets;
    role.AnimationTicket = ticket;
    DelayOneFrame([this, roleId, ticket, animation] {
        // The character is looked up again by id, since its entry may have been erased within that
        // frame. Tickets come from one counter for the whole panel, so an entry created anew under
        // the same id does not match an old one.
        auto it = mRoleMap.find(roleId);
        if (it == mRoleMap.end() || it->second.AnimationTicket != ticket || !it->second.Skeleton)
            return;
        it->second.Skeleton->AnimationState()->SetAnimation(0, animation, true);
    });
}

void UISpinePanel::DoStopSay(int sayRoleId, const std::string& emoji)
{
    if (sayRoleId <= 0 || emoji.empty())
        return;
    // A speaker whose rig is still coming arrives with the line already over.
    for (auto& waiting : mWaitingRoles)
        if (waiting.role.roleid == sayRoleId)
            waiting.speaking = false;
    auto it = mRoleMap.find(sayRoleId);
    if (it == mRoleMap.end() || !it->second.Skeleton)
        return;
    RoleSpine& role = it->second;
    const engine::RigData* data = role.Skeleton->Data();
    // Without a plain animation of this name the current one plays on, and the ticket stays valid,
    // so a start already pending still happens.
    const engine::RigAnimation* animation = data ? data->FindAnimation(emoji) : nullptr;
    if (!animation)
        return;
    auto* state = role.Skeleton->AnimationState();
    if (const auto* current = state->GetCurrent(0))
        state->Data().SetMix(current->AnimationName(), animation->Name(), MIX_DURATION);
    // The speaking animation may still be due to start next frame.
    role.AnimationTicket = ++mAnimationTickets;
    if (!state->SetAnimation(0, animation, true))
        Log::Error("停止说话动画失败 roleid=" + std::to_string(sayRoleId) + " emoji=" + emoji);
}

// ---- template ----

void UISpinePanel::RegisterDefaultPrefab()
{
    // A template already registered under this name is kept, and CreateOnReadScreen then builds
    // the stage from that one.
    if (Prefabs::Has(PREFAB))
        return;
    Prefabs::Register(PREFAB, [](Node* parent) {
        auto* node = Node::Create("UISpinePanel", parent);
        node->Rect().Stretch();
        auto* toCharacter = Node::Create("ToCharacter", node);
        toCharacter->Rect().Stretch();
        auto* panel = node->AddComponent<UISpinePanel>();
        panel->mToCharacter = toCharacter;
        return node;
    });
}

UISpinePanel* UISpinePanel::CreateOnReadScreen(UIRead* read)
{
    if (!read)
        return nullptr;
    RegisterDefaultPrefab();
    Node* screen = read->GetNode();
    Node* node = Prefabs::Instantiate(PREFAB, screen);
    if (!node)
        return nullptr;
    // Sibling indexes count only within one parent, so the stage is moved to just after the
    // background only when both are direct children of the screen. Otherwise it stays where it was
    // instantiated.
    if (read->mIVBack && read->mIVBack->GetNode()->Parent() == screen)
        node->SetSiblingIndex(read->mIVBack->GetNode()->SiblingIndex() + 1);
    return node->GetComponent<UISpinePanel>();
}
