#include "app/HeadlessReader.h"

#include "engine/platform/Preferences.h"

#include <cstdio>
#include <fstream>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "frontend/menu/UILogin.h"
#include "frontend/menu/UIMainPanel.h"
#include "frontend/menu/UIMainTopMenu.h"
#include "story/ChapterRecords.h"

void HeadlessReader::Start()
{
    MsgIds = { ChannelUI::UIShowLogin, ChannelUI::UIShowMenuControl };
    RegistMsg(MsgIds);
}

void HeadlessReader::AnalysisMsg(MsgBase& msg)
{
    switch (msg.MsgId) {
    case ChannelUI::UIShowLogin:
        // At a window the account is used once, for the first start; after
        // the reader logs out the panel is theirs.
        if (msg.ISShow() && !mAccountFile.empty() && (mAutoplay || !mLoggedInOnce)) {
            mLoggedInOnce = true;
            DelayOneFrame([this] { LogIn(); });
        }
        break;
    case ChannelUI::UIShowMenuControl: {
        const auto& novel = msg.As<MsgData<JNovelInfo>>().data;
        std::printf("【小说】%s（%s）\n", novel.title.c_str(), novel.isreading == 1 ? "继续阅读" : "开始阅读");
        std::fflush(stdout);
        if (mAutoplay) {
            const bool continuing = novel.isreading == 1 || mContinueReading;
            StartReadingAfter(mStartDelay, continuing);
        } else if (mContinueReading) {
            // Once: a reader who goes back to the menu stays there.
            mContinueReading = false;
            StartReadingAfter(mStartDelay / 2, true);
        }
        mContinueReading = false;
        break;
    }
    default: LogUnhandled(msg); break;
    }
}

void HeadlessReader::LogIn()
{
    std::ifstream in(mAccountFile);
    std::string line, account, password;
    while (std::getline(in, line)) {
        if (line.rfind("account: ", 0) == 0)
            account = line.substr(9);
        else if (line.rfind("password: ", 0) == 0)
            password = line.substr(10);
    }
    auto* login = engine::Engine::Instance().Root()->GetComponentInChildren<UILogin>();
    if (!login || !login->mIFNumber || !login->mIFPass) {
        engine::Log::Error("no account panel to log in with");
        return;
    }
    login->mIFNumber->SetText(account);
    login->mIFPass->SetText(password);
    std::printf("【登录】%s\n", account.c_str());
    std::fflush(stdout);
    login->DoLogin();
}

void HeadlessReader::StartReadingAfter(double seconds, bool continuing)
{
    // Without a wait the request goes out now, not a frame later: starting
    // only sends it, and its answer comes in a later frame, when everyone
    // has seen the novel.
    if (seconds <= 0)
        StartReading(continuing);
    else
        Invoke([this, continuing] { StartReading(continuing); }, seconds);
}

void HeadlessReader::StartReading(bool continuing)
{
    if (mLine > 0) {
        // The side story, from the start, as its menu button reads it.
        if (auto* top = engine::Engine::Instance().Root()->GetComponentInChildren<UIMainTopMenu>())
            top->StartRead(1);
        else
            engine::Log::Error("no menu to read the side story from");
        return;
    }
    // "继续阅读" continues with the counters the server keeps; only a run that
    // ended the story starts it over, so it does not end at that ending again.
    auto& prefs = engine::Preferences::Instance();
    const bool ended = prefs.GetInt(SP_AUTOPLAY_ENDED, 0) == 1;
    if (ended)
        prefs.SetInt(SP_AUTOPLAY_ENDED, 0);
    const bool replay = !continuing || ended;
    std::printf("【%s】\n", replay ? "从头阅读" : "继续阅读");
    std::fflush(stdout);
    auto* panel = engine::Engine::Instance().Root()->GetComponentInChildren<UIMainPanel>();
    if (panel)
        panel->StartRead(replay ? 1 : 0);
}
