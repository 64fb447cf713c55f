/*
 * Sets up a bus on which a test can drive a full-screen panel and see its answers. Send puts a
 * message on the bus through the sender; a texture the panel then asks for comes from the loader's
 * map, and toasts and NextContent requests collect in the catchers. SetUp adds the helpers but
 * doesn't start them itself, and the loader registers only in Start, so that must run before a
 * panel's first request. Pictures have to be in the map before they are asked for.
 */
#pragma once
// The full-screen panels around the reading screen on a headless bus with
// the UI installed: a sender for their messages, a loader answering picture
// loads (9001) from memory, and catchers for what they send back.
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/media/Texture.h"
#include "engine/platform/Paths.h"
#include "framework/MsgRecords.h"
#include "framework/ResMsgRecords.h"
#include "framework/StoryMsgRecords.h"
#include "reading/UIRead.h"
#include "startup/GlobalPath.h"
#include "tests/framework/PanelTest.h"
#include "tests/startup/update/UpdateFixture.h"

namespace effecttest {

class Sender : public LogicBase { };

// Answers texture loads for the paths in `pictures`, a failed load otherwise.
class PictureLoader : public ResBase {
public:
    std::map<std::string, std::shared_ptr<engine::Texture>> pictures;
    // Every requested path in order, with repeats, failed loads and requests that carry no
    // callback.
    std::vector<std::string> asked;

    void Start() override
    {
        MsgIds = { ChannelRes::GetSingleFiles };
        RegistMsg(MsgIds);
    }
    void AnalysisMsg(MsgBase& msg) override
    {
        auto& load = msg.As<MsgResSingleFileInfo>();
        asked.push_back(load.ReqInfo.second);
        if (!load.SingleResCallBack)
            return;
        // The answer is given inside the handler, so the requester's callback runs before
        // AnalysisMsg returns. An unknown path or another file type gets an empty result.
        auto it = pictures.find(load.ReqInfo.second);
        if (load.FileType != eFileType::Texture || it == pictures.end())
            load.SingleResCallBack({});
        else
            load.SingleResCallBack({ load.ReqInfo.first, ResObject(it->second) });
    }
};

class SceneEffectsTest : public paneltest::PanelTest {
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
#ifndef DS_UI_ASSETS
        // Tests run in the build folder, where the picture generator writes.
        engine::BuiltinPictures::SetAssetsFolder((std::filesystem::current_path() / "assets").string());
#endif
        UIRead::mReadState = eReadingState::Normal;
        engine::Paths::SetPersistentDataPath(data.Path());
        engine::Paths::SetStreamingAssetsPath(assets.Path());
        // Runs after the engine's paths are set, and again in TearDown after their reset, so that
        // GlobalPath follows them both times.
        GlobalPath::InitPersistentDataPath();
        auto* node = engine::Node::Create("Helpers");
        sender = node->AddComponent<Sender>();
        loader = node->AddComponent<PictureLoader>();
        logic = node->AddComponent<testkit::Catcher<LogicBase>>(std::vector<uint16_t> { ChannelLogic::NextContent });
        toasts = node->AddComponent<testkit::Catcher<UIShowBase>>(std::vector<uint16_t> { ChannelUI::UIShowToast });
    }
    void TearDown() override
    {
        UIRead::mReadState = eReadingState::Normal;
        PanelTest::TearDown();
        engine::Paths::Reset();
        GlobalPath::InitPersistentDataPath();
    }

    void Send(std::shared_ptr<MsgBase> msg) { sender->SendMsg(std::move(msg)); }
    // Takes a message by value and keeps its full type behind the shared pointer. The constraint
    // rejects shared pointers, which therefore go to the overload above.
    template <class T>
        requires(std::is_base_of_v<MsgBase, T>)
    void Send(T msg)
    {
        sender->SendMsg(std::static_pointer_cast<MsgBase>(std::make_shared<T>(std::move(msg))));
    }
    std::vector<std::string> Toasts() const
    {
        std::vector<std::string> out;
        for (auto* t : toasts->All<MsgUIToast>(ChannelUI::UIShowToast))
            out.push_back(t->Text);
        return out;
    }
    // The catcher listens to NextContent alone, so the size of `got` is the count.
    int NextContents() const { return static_cast<int>(logic->got.size()); }

    testkit::TempDir data;
    testkit::TempDir assets;
    // Components of the Helpers node, null until SetUp has run.
    Sender* sender = nullptr;
    PictureLoader* loader = nullptr;
    testkit::Catcher<LogicBase>* logic = nullptr;
    testkit::Catcher<UIShowBase>* toasts = nullptr;
};

} // namespace effecttest
