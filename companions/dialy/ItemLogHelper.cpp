/*
 * Shows one story node as a log row in one of three forms: speech with a name, narration, or a
 * picture button. Create builds all three panels hidden, and SetLogInfo turns on the one that
 * KindOf picks for the node's type, so a row can be refilled with another kind. Text panels are
 * sized from the measured text first, and GetHeight then reads those sizes back for the row
 * itself.
 */
#include "companions/dialy/ItemLogHelper.h"

#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "framework/DwpoColor.h"
#include "framework/UINodes.h"
#include "framework/UIPictures.h"
#include "startup/DwpoUtils.h"
#include "story/QznUtils.h"
#include "story/StoryEnums.h"

using engine::Node;
using engine::Vec2;

namespace {

constexpr float kNameHeight = 52;
constexpr float kTextWidth = 1120;
constexpr float kPad = 12;

enum class eLogKind { None, Role, Aside, Pic };

// Types not listed here map to None, which shows no panel and gives the row a height of 0.
eLogKind KindOf(int type)
{
    switch (static_cast<eConType>(type)) {
    case eConType::Aside0:
    case eConType::Reasoning21: return eLogKind::Aside;
    case eConType::Dialogue1:
    case eConType::Answer200:
    case eConType::Reply201: return eLogKind::Role;
    case eConType::Image2:
    case eConType::PropImage10: return eLogKind::Pic;
    default: return eLogKind::None;
    }
}

// A panel hanging from the item's top edge, as wide as the item.
Node* TopPanel(const char* name, Node* parent, float height)
{
    // The pivot at the top edge makes the panel grow downwards when SetLogInfo changes its height.
    auto* node = Node::Create(name, parent);
    auto& r = node->Rect();
    r.anchorMin = { 0, 1 };
    r.anchorMax = { 1, 1 };
    r.pivot = { 0.5f, 1 };
    r.sizeDelta = { 0, height };
    r.anchoredPosition = { 0, 0 };
    return node;
}

engine::Label* TopLabel(const char* name, Node* parent, float x, float y, float width, float fontSize, const char* color)
{
    // The starting height is one and a half times the font size. The name label keeps it, 34 × 1.5
    // = 51, which fits the 52 reserved by kNameHeight; the text labels get theirs from Measure.
    auto* label = UINodes::MakeLabel(name, parent, { 0, 1 }, { x, y }, { width, fontSize * 1.5f }, fontSize,
        engine::eAlignment::UpperLeft);
    label->GetNode()->Rect().pivot = { 0, 1 };
    label->SetColor(DwpoColor::GetColor(color));
    label->SetLineSpacing(1.15f);
    return label;
}

} // namespace

ItemLogHelper* ItemLogHelper::Create(Node* parent)
{
    auto* node = Node::Create("ItemLog", parent);
    node->Rect().sizeDelta = { WIDTH, 100 };
    auto* item = node->AddComponent<ItemLogHelper>();

    item->mPanelRoleText = TopPanel("PanelRoleText", node, 100);
    item->mTVRoleName = TopLabel("TVRoleName", item->mPanelRoleText, 40, -kPad, 600, 34, "#D9B26A");
    item->mTVRoleText = TopLabel("TVRoleText", item->mPanelRoleText, 40, -kPad - kNameHeight, kTextWidth, 36, "#E8E1D0");

    item->mPanelAside = TopPanel("PanelAside", node, 80);
    item->mTVAsideText = TopLabel("TVAsideText", item->mPanelAside, 40, -kPad, kTextWidth, 36, "#B8B2A6");

    auto* pic = TopPanel("PanelPic", node, PIC_HEIGHT);
    auto* frame = UINodes::MakeNode("Frame", pic, { 0, 1 }, { 40, -kPad }, { 320, PIC_HEIGHT - 2 * kPad });
    frame->Rect().pivot = { 0, 1 };
    auto* image = UINodes::MakeImage(frame, UIPictures::Get("Common/panel_frame"), true);
    image->SetType(engine::eImageType::Sliced);
    // The button sits on the frame, one level below the panel, so the whole picture panel has to
    // be reached through its parent.
    item->mPanelPic = frame->AddComponent<engine::Button>();
    item->mPanelPic->targetGraphic = image;
    auto* hint = UINodes::MakeLabel("TVPic", frame, { 0.5f, 0.5f }, { 0, 0 }, { 300, 60 }, 32);
    hint->SetText("查看图片");
    hint->SetColor(DwpoColor::GetColor("#E8E1D0"));
    // Registered once per row. It looks up mActionClickProp at the time of the click, so refilling
    // the row changes the action without adding another listener.
    item->mPanelPic->onClick.AddListener([item] {
        if (item->mActionClickProp)
            item->mActionClickProp();
    });

    item->mPanelRoleText->SetActive(false);
    item->mPanelAside->SetActive(false);
    pic->SetActive(false);
    return item;
}

// After an erase the search goes on from the same position, because the following text has moved
// there: in "a{split}{split}b" both markers are found at 1 and "ab" remains.
std::string ItemLogHelper::HandleText(const std::string& cont)
{
    std::string text = QznUtils::ConverNormalText(cont);
    const std::string split = "{split}";
    for (size_t at = text.find(split); at != std::string::npos; at = text.find(split, at))
        text.erase(at, split.size());
    return text;
}

// Not a pure query: it also stores the measured height in the label. The text must be set before
// the call.
float ItemLogHelper::Measure(engine::Label* label, float width)
{
    // The label's own size is fixed; the layout pass would give it the same.
    auto& rect = label->GetNode()->Rect();
    rect.computedSize = { width, rect.sizeDelta.y };
    float height = label->PreferredHeight();
    rect.sizeDelta.y = height;
    rect.computedSize.y = height;
    return height;
}

// Can be called again on the same row: each panel is switched on or off anew and the old click
// action is dropped. Narration without text shows no panel, while speech without text still shows
// its name.
void ItemLogHelper::SetLogInfo(const JConInfo& con, std::function<void(const JConInfo&)> actionClickProp,
    const std::function<std::string()>& leadName)
{
    mCon = con;
    const eLogKind kind = KindOf(con.type);
    const std::string& cont = con.Cont();
    const bool aside = kind == eLogKind::Aside && !cont.empty();
    mPanelRoleText->SetActive(kind == eLogKind::Role);
    mPanelAside->SetActive(aside);
    mPanelPic->GetNode()->Parent()->SetActive(kind == eLogKind::Pic);
    mActionClickProp = nullptr;

    float height = 0;
    if (kind == eLogKind::Role) {
        const JRoleInfo& say = con.roledata.say;
        const int lead = DwpoUtils::GetLeadRoleID();
        // leadName is called only for a positive role id equal to the lead's; otherwise, or when
        // no leadName was given, the name stored in the node is used.
        mTVRoleName->SetText(say.roleid > 0 && say.roleid == lead && leadName ? leadName() : say.name);
        mTVRoleText->SetText(HandleText(cont));
        // A text 90 high gives 12 + 52 + 90 + 12 = 166.
        height = kPad + kNameHeight + Measure(mTVRoleText, kTextWidth) + kPad;
        mPanelRoleText->Rect().sizeDelta.y = height;
    } else if (aside) {
        mTVAsideText->SetText(HandleText(cont));
        height = kPad + Measure(mTVAsideText, kTextWidth) + kPad;
        mPanelAside->Rect().sizeDelta.y = height;
    } else if (kind == eLogKind::Pic) {
        // The action keeps its own copy of the node, so a click still works after the caller's
        // record is gone.
        mActionClickProp = [actionClickProp = std::move(actionClickProp), con] {
            if (actionClickProp)
                actionClickProp(con);
        };
    }
    // Has to follow the panel sizing above, since GetHeight reads the panel's size rather than
    // measuring.
    GetNode()->Rect().sizeDelta.y = GetHeight(con.type);
    engine::Node::MarkSceneDirty();
}

// Meaningful for the type the row was last filled with; for another text type it would return a
// size left from an earlier fill. The active check gives 0 for narration that was hidden for
// having no text.
float ItemLogHelper::GetHeight(int type) const
{
    switch (KindOf(type)) {
    case eLogKind::Role: return mPanelRoleText->Rect().sizeDelta.y;
    case eLogKind::Aside: return mPanelAside->ActiveSelf() ? mPanelAside->Rect().sizeDelta.y : 0;
    case eLogKind::Pic: return PIC_HEIGHT;
    case eLogKind::None: return 0;
    }
    return 0;
}
