#include "app/WindowTour.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/media/Texture.h"
#include "framework/MsgRecords.h"
#include "framework/StoryMsgRecords.h"
#include "reading/ReadEnums.h"
#include "reading/UIRead.h"

void WindowTour::Start()
{
    MsgIds = { ChannelUI::UIShowLogin, ChannelUI::UIShowMenuControl, ChannelUI::UISpine, ChannelUI::UIShowOption,
        ChannelUI::UIShowAsk, ChannelUI::UIShowCollectDebris, ChannelUI::UIShowAttrChange, ChannelUI::UIDialyState,
        ChannelUI::UIFinishState, ChannelUI::UIShowMaker, ChannelUI::UIShowShare, ChannelUI::UIShowGuide };
    RegistMsg(MsgIds);
    std::error_code ec;
    std::filesystem::create_directories(mDir, ec);
    std::ofstream(mDir + "/tour.txt", std::ios::trunc);
    mMenus = {
        { "attributes", [this] { SendMsg(MsgData<eReadTopMenuType>(ChannelLogic::TopMenuClick, eReadTopMenuType::TYPE_ATTR)); } },
        { "notes", [this] { SendMsg(MsgBaseUI(ChannelUI::UIShowReasonNote, true)); } },
        { "clues", [this] { SendMsg(MsgData<eReadTopMenuType>(ChannelLogic::TopMenuClick, eReadTopMenuType::TYPE_DEBRIS)); } },
        { "diary-and-log", [this] { SendMsg(MsgData<eReadTopMenuType>(ChannelLogic::TopMenuClick, eReadTopMenuType::TYPE_DIALY)); } },
        { "map", [this] { SendMsg(MsgData<eReadTopMenuType>(ChannelLogic::TopMenuClick, eReadTopMenuType::TYPE_MAP)); } },
        { "save-slots", [this] { SendMsg(MsgUIStore()); } },
        { "settings", [this] { SendMsg(MsgSetting()); } },
        { "system-menu", [this] { SendMsg(MsgData<eReadTopMenuType>(ChannelLogic::TopMenuClick, eReadTopMenuType::TYPE_SYSTEM)); } },
    };
}

void WindowTour::Update()
{
    // Fast reading brings the tour through the story in a minute or two.
    if (!mFastSet && mRead && mRead->IsDisplayed()) {
        mFastSet = true;
        mRead->ChangeReadState(eReadingState::Fast);
    }
}

void WindowTour::AnalysisMsg(MsgBase& msg)
{
    switch (msg.MsgId) {
    case ChannelUI::UIShowLogin:
        if (msg.ISShow())
            Shoot("login", 0.6);
        break;
    case ChannelUI::UIShowMenuControl: Shoot("menu"); break;
    case ChannelUI::UISpine: Shoot("reading-with-characters", 2.0); break;
    case ChannelUI::UIShowOption:
        if (msg.ISShow()) {
            Shoot("choice", 0.8);
            if (!mMenusDone) {
                mMenusDone = true;
                sHolding = true;
                Invoke([this] { RunMenus(); }, 2.0);
            }
        }
        break;
    case ChannelUI::UIShowAsk: Shoot("questioning", 1.5); break;
    case ChannelUI::UIShowCollectDebris:
        if (msg.ISShow())
            Shoot("clue", 0.5);
        break;
    case ChannelUI::UIShowAttrChange: Shoot("attribute-change", 0.5); break;
    case ChannelUI::UIDialyState:
        if (msg.As<MsgData<bool>>().data && !sHolding)
            Shoot("diary-at-a-sections-end");
        break;
    case ChannelUI::UIFinishState: {
        auto& finish = msg.As<MsgUIFinish>();
        if (finish.Show)
            Shoot(!finish.IsFinish && finish.Type == 4 ? "death-and-revive" : "ending");
        break;
    }
    case ChannelUI::UIShowMaker: Shoot("credits"); break;
    case ChannelUI::UIShowGuide: {
        // A guide waits for the reader's tap: its picture, then it is closed.
        Shoot("guide", 0.8);
        Invoke([this] {
            for (auto* panel : Displayed())
                if (panel->GetNode() && panel->GetNode()->Name().find("Guide") != std::string::npos)
                    panel->Hide();
        }, 1.5);
        break;
    }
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
    char file[160];
    std::snprintf(file, sizeof file, "%02d-%s.png", ++mCount, name.c_str());
    if (!picture) {
        engine::Log::Error("tour: no picture of " + name);
        return;
    }
    if (auto saved = picture->SavePNG(mDir + "/" + file); !saved) {
        engine::Log::Error("tour: " + name + " not saved: " + saved.Error());
        return;
    }
    std::ofstream(mDir + "/tour.txt", std::ios::app) << file << " " << name << "\n";
}

std::vector<UIBase*> WindowTour::Displayed() const
{
    std::vector<UIBase*> all, out;
    engine::Engine::Instance().Root()->GetComponentsInChildren(all);
    // The reading screen and its parts stay; the screens opened over it go.
    for (auto* panel : all)
        if (panel != this && panel != static_cast<UIBase*>(mRead) && panel->ISDisplay())
            out.push_back(panel);
    return out;
}

void WindowTour::RunMenus()
{
    mMenu = 0;
    NextMenu();
}

void WindowTour::NextMenu()
{
    if (mMenu >= mMenus.size()) {
        sHolding = false;
        return;
    }
    const Step& step = mMenus[mMenu];
    mBefore = Displayed();
    step.open();
    Invoke([this, name = step.name] {
        Save(name);
        // Whatever the screen opened is closed again, as its close button would.
        for (auto* panel : Displayed())
            if (std::find(mBefore.begin(), mBefore.end(), panel) == mBefore.end())
                panel->Hide();
        ++mMenu;
        Invoke([this] { NextMenu(); }, 0.6);
    }, kSettleSeconds + 0.3);
}
