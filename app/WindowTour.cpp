#include "app/WindowTour.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "companions/debris/LogicDebris.h"
#include "companions/debris/UIClueAnaResultHelper.h"
#include "companions/debris/UIDebris.h"
#include "companions/dialy/UIDialy.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Time.h"
#include "engine/media/Texture.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Label.h"
#include "engine/ui/UISystem.h"
#include "framework/MsgRecords.h"
#include "framework/StoryMsgRecords.h"
#include "reading/ReadEnums.h"
#include "reading/UIOption.h"
#include "reading/UIRead.h"
#include "reading/UISpinePanel.h"

namespace {

// Whether a text holds a CJK character (U+3400 … U+9FFF: three UTF-8 bytes led by E3 … E9).
bool HasChinese(const std::string& text)
{
    for (size_t i = 0; i + 2 < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0xE3 && c <= 0xE9)
            return true;
    }
    return false;
}

bool IsUnder(const engine::Node* node, const engine::Node* ancestor)
{
    for (; node; node = node->Parent())
        if (node == ancestor)
            return true;
    return false;
}

std::string PathOf(const engine::Node* node)
{
    std::string path;
    for (int depth = 0; node && depth < 4; node = node->Parent(), ++depth)
        path = node->Name() + (path.empty() ? "" : "/" + path);
    return path;
}

// The screen a node belongs to: its ancestor right under the canvas.
std::string ScreenOf(const engine::Node* node)
{
    for (; node && node->Parent(); node = node->Parent())
        if (node->Parent()->Name() == "Canvas")
            return node->Name();
    return "";
}

nlohmann::json RectJson(const engine::Rect& r) { return { std::lround(r.x), std::lround(r.y), std::lround(r.width), std::lround(r.height) }; }

template <class T>
T* Find()
{
    return engine::Engine::Instance().Root()->GetComponentInChildren<T>();
}

} // namespace

void WindowTour::Start()
{
    MsgIds = { ChannelUI::UIShowLogin, ChannelUI::UIShowMenuControl, ChannelUI::UISpine, ChannelUI::UIShowOption,
        ChannelUI::UIShowAsk, ChannelUI::UIShowCollectDebris, ChannelUI::UIShowAttrChange, ChannelUI::UIDialyState,
        ChannelUI::UIFinishState, ChannelUI::UIShowMaker, ChannelUI::UIShowShare, ChannelUI::UIShowGuide };
    RegistMsg(MsgIds);
    std::error_code ec;
    std::filesystem::create_directories(mDir, ec);
    // A run into a folder pictured already adds what is new.
    std::ifstream seen(mDir + "/tour.jsonl");
    for (std::string line; std::getline(seen, line);) {
        auto j = nlohmann::json::parse(line, nullptr, false);
        if (j.is_object())
            mTaken.insert(j.value("name", ""));
    }
    auto topMenu = [this](eReadTopMenuType type) {
        return [this, type] { SendMsg(MsgData<eReadTopMenuType>(ChannelLogic::TopMenuClick, type)); };
    };
    mMenus = {
        { "attributes", topMenu(eReadTopMenuType::TYPE_ATTR) },
        { "notes", [this] { SendMsg(MsgBaseUI(ChannelUI::UIShowReasonNote, true)); } },
        { "clues", topMenu(eReadTopMenuType::TYPE_DEBRIS) },
        { "diary", topMenu(eReadTopMenuType::TYPE_DIALY) },
        { "log", topMenu(eReadTopMenuType::TYPE_DIALY) },
        { "map", topMenu(eReadTopMenuType::TYPE_MAP) },
        { "save-slots", [this] { SendMsg(MsgUIStore()); } },
        { "settings", [this] { SendMsg(MsgSetting()); } },
        { "system-menu", topMenu(eReadTopMenuType::TYPE_SYSTEM) },
    };
}

void WindowTour::Update()
{
    if (!mRead || !mRead->IsDisplayed())
        return;
    // Once the characters are pictured (fast reading puts none on stage),
    // fast reading brings the tour through the story in a few minutes.
    // Only while the reader reads with nothing over the reading screen:
    // switching steps the line, and a line that opened a screen (a clue
    // panel at a reasoning node) would open it again.
    if (mTaken.count("reading-with-characters") && UIRead::mReadState != eReadingState::Fast && !sHolding
        && engine::Time::time - mFastTriedAt > kFastCheckSeconds) {
        mFastTriedAt = engine::Time::time;
        if (!(mOption && mOption->ISDisplay()) && Displayed().empty())
            mRead->ChangeReadState(eReadingState::Fast);
    }
    // Reading with characters: once they stand still on stage and the line is typed.
    if (!mTaken.count("reading-with-characters") && mStageAt >= 0 && engine::Time::time - mStageAt > kSettleSeconds
        && !mRead->ISRunningText() && !sHolding && !(mOption && mOption->ISDisplay()) && Displayed().empty()) {
        auto* stage = Find<UISpinePanel>();
        if (stage && !stage->mRoleMap.empty() && stage->WaitingCount() == 0) {
            mTaken.insert("reading-with-characters");
            Save("reading-with-characters");
        }
    }
    // The clue panel at a reasoning node, and the result of a deduction there.
    if (auto* debris = Find<UIDebris>(); debris && debris->ISDisplay()) {
        auto* logic = Find<LogicDebris>();
        const bool reasoning = logic && logic->mMsgDebris && logic->mMsgDebris->NeedAny;
        if (reasoning && !debris->Items().empty())
            Shoot("reasoning");
        if (reasoning && debris->mAnaResultHelper && debris->mAnaResultHelper->IsShown())
            Shoot("reasoning-result", 0.6);
    }
}

void WindowTour::AnalysisMsg(MsgBase& msg)
{
    switch (msg.MsgId) {
    case ChannelUI::UIShowLogin:
        if (msg.ISShow())
            Shoot("login", 0.6);
        break;
    case ChannelUI::UIShowMenuControl: Shoot("menu", kMenuSeconds); break;
    case ChannelUI::UISpine: mStageAt = engine::Time::time; break;
    case ChannelUI::UIShowOption:
        if (msg.ISShow()) {
            Shoot("choice", 0.8);
            // The menus at the first choice with no clock (a timed one would
            // run out meanwhile and take an option the path did not say),
            // before the auto-reader takes it.
            Invoke([this] {
                const bool timed = mOption && mOption->mPanelCountDown && mOption->mPanelCountDown->ActiveInHierarchy();
                if (mMenusDone || timed)
                    return;
                mMenusDone = true;
                sHolding = true;
                Invoke([this] { RunMenus(); }, 1.7);
            }, 0.3);
        }
        break;
    case ChannelUI::UIShowAsk: Shoot("questioning", 1.5); break;
    case ChannelUI::UIShowCollectDebris:
        if (msg.ISShow())
            Shoot("clue", 0.5);
        break;
    case ChannelUI::UIShowAttrChange:
        if (!sHolding)
            Shoot("attribute-change", 0.5);
        break;
    case ChannelUI::UIDialyState:
        if (msg.As<MsgData<bool>>().data && !sHolding)
            Shoot("diary-at-a-sections-end");
        break;
    case ChannelUI::UIFinishState: {
        auto& finish = msg.As<MsgUIFinish>();
        if (finish.Show)
            Shoot(!finish.IsFinish && finish.Type == 4 ? "revive" : finish.IsFinish && !finish.ActionHide ? "ending" : "ending-on", 1.5);
        break;
    }
    case ChannelUI::UIShowMaker: Shoot("credits"); break;
    // A guide waits for the reader's tap (the auto-reader gives it after the picture).
    case ChannelUI::UIShowGuide: Shoot("guide", 0.8); break;
    case ChannelUI::UIShowShare:
        if (msg.ISShow())
            Shoot("share", 0.8);
        break;
    default: break;
    }
}

void WindowTour::Shoot(const std::string& name, double delay)
{
    if (mTaken.count(name))
        return;
    mTaken.insert(name);
    Invoke([this, name] { Save(name); }, delay);
}

void WindowTour::Save(const std::string& name)
{
    auto picture = mGrab ? mGrab() : nullptr;
    const std::string file = name + ".png";
    if (!picture) {
        engine::Log::Error("tour: no picture of " + name);
        return;
    }
    if (auto saved = picture->SavePNG(mDir + "/" + file); !saved) {
        engine::Log::Error("tour: " + name + " not saved: " + saved.Error());
        return;
    }
    auto line = nlohmann::json::parse(Describe());
    line["name"] = name;
    line["file"] = file;
    line["size"] = { picture->Width(), picture->Height() };
    std::ofstream(mDir + "/tour.jsonl", std::ios::app) << line.dump() << "\n";
    std::printf("【截图】%s\n", file.c_str());
    std::fflush(stdout);
}

std::string WindowTour::Describe() const
{
    // What the last frame drew, in drawing order.
    const auto& items = engine::UISystem::Instance().DrawList();
    nlohmann::json labels = nlohmann::json::array();
    for (const auto& item : items) {
        auto* label = dynamic_cast<engine::Label*>(item.graphic);
        if (!label || item.tint.a < 0.5f || !HasChinese(label->Text()))
            continue;
        // A label scrolled almost out of its list shows a sliver, no text.
        engine::Rect r = item.screenBounds.Intersect(item.clip);
        if (r.width < kMinTextPixels || r.height < kMinTextPixels)
            continue;
        labels.push_back({ { "text", label->Text() }, { "rect", RectJson(r) }, { "node", PathOf(label->GetNode()) },
            { "screen", ScreenOf(label->GetNode()) } });
    }
    nlohmann::json out = { { "labels", labels }, { "opened", nlohmann::json::array() } };
    for (auto* panel : Displayed())
        out["opened"].push_back(panel->GetNode() ? panel->GetNode()->Name() : "?");
    engine::Node* panel = mRead && mRead->IsDisplayed() ? mRead->mPanelCont : nullptr;
    if (!panel || !panel->ActiveInHierarchy())
        return out.dump();
    const engine::Rect text = engine::UISystem::Instance().ScreenRectOf(panel);
    out["textPanel"] = RectJson(text);
    // Everything drawn after the panel that is not part of it and covers part of it.
    nlohmann::json over = nlohmann::json::array();
    bool after = false;
    for (const auto& item : items) {
        const engine::Node* node = item.graphic ? item.graphic->GetNode() : nullptr;
        if (IsUnder(node, panel)) {
            after = true;
            continue;
        }
        if (!after || item.tint.a < 0.1f)
            continue;
        engine::Rect r = item.screenBounds.Intersect(item.clip).Intersect(text);
        if (r.Area() >= 16)
            over.push_back({ { "node", PathOf(node) }, { "rect", RectJson(r) } });
    }
    out["overTextPanel"] = over;
    return out.dump();
}

std::vector<UIBase*> WindowTour::Displayed() const
{
    std::vector<UIBase*> all, out;
    engine::Engine::Instance().Root()->GetComponentsInChildren(all);
    // The reading screen and its parts stay; the screens opened over it count.
    for (auto* panel : all) {
        if (panel == this || panel == static_cast<UIBase*>(mRead) || panel == static_cast<UIBase*>(mOption) || !panel->ISDisplay())
            continue;
        if (mRead && IsUnder(panel->GetNode(), mRead->GetNode()))
            continue;
        out.push_back(panel);
    }
    return out;
}

void WindowTour::RunMenus()
{
    mMenu = 0;
    NextMenu();
}

void WindowTour::CloseOpened()
{
    // Whatever the screen opened is closed again, as its close button would.
    for (auto* panel : Displayed())
        if (std::find(mBefore.begin(), mBefore.end(), panel) == mBefore.end())
            panel->Hide();
}

void WindowTour::NextMenu()
{
    while (mMenu < mMenus.size() && mTaken.count(mMenus[mMenu].name))
        ++mMenu;
    if (mMenu >= mMenus.size()) {
        sHolding = false;
        return;
    }
    const Step& step = mMenus[mMenu];
    mBefore = Displayed();
    step.open();
    Invoke([this, name = step.name] {
        // The diary's second tab is its log.
        if (name == "log")
            if (auto* dialy = Find<UIDialy>(); dialy && dialy->ISDisplay())
                dialy->SelectTab(false);
        Invoke([this, name] {
            mTaken.insert(name);
            Save(name);
            CloseOpened();
            ++mMenu;
            Invoke([this] { NextMenu(); }, 0.6);
        }, name == "log" ? 0.6 : 0.0);
    }, kMenuSettleSeconds);
}
