// The share panel and the desktop's share, on a headless bus.
#include "platform/share/UIShare.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "engine/core/Node.h"
#include "engine/core/Time.h"
#include "engine/media/Texture.h"
#include "engine/platform/Paths.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "framework/LogicBaseThread.h"
#include "framework/LogicBridgeBase.h"
#include "framework/Prefabs.h"
#include "framework/ResMsgRecords.h"
#include "platform/BridgeDwpo.h"
#include "platform/BridgePC.h"
#include "startup/GlobalPath.h"
#include "tests/startup/update/UpdateFixture.h"

namespace fs = std::filesystem;

namespace {

// Replaces share() alone and leaves the rest of BridgePC as it is. Each call's JSON is appended in
// call order, so a test can count the shares and parse a single one by its index.
class RecordingPlatform : public BridgePC {
public:
    std::vector<std::string> shares;
    void share(const std::string& json) override { shares.push_back(json); }
};

// Answers picture loads with a small texture, or with nothing.
class Loader : public ResBase {
public:
    // Read at each request, so a test can switch it between two shares. When false the callback
    // still runs, but with an empty result: the panel gets an answer and has to deal with the
    // missing picture rather than wait.
    bool answer = true;
    // Goes up before the answer is chosen, so refused loads count too. A count that stays the same
    // therefore proves that the panel did not ask for a picture.
    int loads = 0;
    void Start() override
    {
        MsgIds = { ChannelRes::GetSingleFiles };
        RegistMsg(MsgIds);
    }
    void AnalysisMsg(MsgBase& msg) override
    {
        auto& load = msg.As<MsgResSingleFileInfo>();
        ++loads;
        if (!answer) {
            load.SingleResCallBack({});
            return;
        }
        auto texture = engine::Texture::Create(8, 8);
        load.SingleResCallBack({ load.ReqInfo.first, ResObject(texture) });
    }
};

struct ShareListener : LogicBridgeBase {
    int shares = 0;
    // The comparison adds 1 or 0, so a report with another flag leaves the count unchanged.
    void ShareSuc(const PShareInfo& info) override { shares += info.flag == eBridgeFlag::FLAG_SHARE_DLC_UNLOCK; }
};

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Stand-ins for the desktop's helper programs in a folder of their own: each
// records its arguments (one a line) and its input, then ends with its code.
class FakeTools {
public:
    FakeTools() { fs::create_directories(Bin()); }
    std::string Bin() const { return dir.File("bin"); }
    // Writes a shell script that stands in for one program. It reads its input to the end first
    // and then writes its arguments to a .tmp file, which mv turns into .args in one step. A test
    // that polls for .args therefore never reads half a list, and once it is there the .in file is
    // complete as well.
    void Add(const std::string& name, int exitCode)
    {
        const std::string record = dir.File(name);
        const std::string script = Bin() + "/" + name;
        std::ofstream(script) << "#!/bin/sh\n"
                              << "cat > '" << record << ".in'\n"
                              << "printf '%s\\n' \"$@\" > '" << record << ".tmp'\n"
                              << "mv '" << record << ".tmp' '" << record << ".args'\n"
                              << "exit " << exitCode << "\n";
        ::chmod(script.c_str(), 0755);
    }
    // The arguments `name` was run with, or none when it did not run.
    std::optional<std::string> Args(const std::string& name) const
    {
        // The .args file is the script's last output before it exits, so its absence means the
        // program was not run or has not finished recording. A test that expects no run has to
        // allow some time before it asks.
        if (!fs::exists(dir.File(name) + ".args"))
            return std::nullopt;
        return ReadAll(dir.File(name) + ".args");
    }
    std::string Input(const std::string& name) const { return ReadAll(dir.File(name) + ".in"); }

private:
    testkit::TempDir dir;
};

class UIShareTest : public testkit::DataFolderTest {
protected:
    // The order matters: the base fixture sets up the data folder and the bridge state is reset
    // before the tool path is pointed at the empty fake folder. Nodes that use these are created
    // last. The machine's own Wayland setting is kept aside and removed, so a test starts as if
    // without Wayland and has to ask for it.
    void SetUp() override
    {
        DataFolderTest::SetUp();
        Bridge::ResetState();
        // No helper program of this machine runs in a test: only the fakes a test adds.
        BridgePC::ToolSearchPath = tools.Bin();
        if (const char* wayland = std::getenv("WAYLAND_DISPLAY"))
            savedWayland = wayland;
        ::unsetenv("WAYLAND_DISPLAY");
        engine::Node::Create("Thread")->AddComponent<LogicBaseThread>();
        UIShare::RegisterDefaultPrefab();
        panel = Prefabs::Instantiate(UIShare::PREFAB, nullptr)->GetComponent<UIShare>();
        loader = engine::Node::Create("Loader")->AddComponent<Loader>();
        toasts = engine::Node::Create("Toasts")->AddComponent<testkit::Catcher<UIBase>>(
            std::vector<uint16_t> { ChannelUI::UIShowToast, ChannelUI::UIShowDialogSure });
    }
    // Installs the recording bridge for tests that look at the JSON handed over. The tests of the
    // real desktop share install a BridgePC themselves and leave `platform` null.
    void Platform()
    {
        auto p = std::make_unique<RecordingPlatform>();
        // mBridge takes the ownership two lines down; this plain pointer is valid only as long as
        // mBridge holds the same object.
        platform = p.get();
        Bridge::mBridge = std::move(p);
        engine::Node::Create("Bridge")->AddComponent<BridgeDwpo>();
        RunFrames(2);
    }
    void TearDown() override
    {
        Bridge::ResetState();
        BridgePC::ToolSearchPath.clear();
        // The clipboard test installs a host that is a local of its own body. If a failed ASSERT
        // leaves that test early, the event system would keep a pointer to a dead object without
        // this reset.
        engine::EventSystem::Instance().SetTextInputHost(nullptr);
        if (savedWayland)
            ::setenv("WAYLAND_DISPLAY", savedWayland->c_str(), 1);
        DataFolderTest::TearDown();
    }
    // Sends the panel a share request through the message system, as the game does, and runs a
    // frame for it to arrive. Only the picture and the type vary. The title, text and address are
    // fixed, and the tests look for them in the JSON, the clipboard and the dialog.
    void Open(const std::string& img, int type = 1)
    {
        MsgShare msg;
        msg.ShowText = "分享解锁";
        msg.ShareInfo.type = type;
        msg.ShareInfo.title = "雾港钟声 · 番外";
        msg.ShareInfo.intro = "守钟人的那一夜";
        msg.ShareInfo.img = img;
        msg.ShareInfo.url = "https://example.invalid/fog";
        loader->SendMsg(msg);
        RunFrames(1);
    }
    // The picture is written on a worker: waits (real time) for what it leads to.
    template <class Pred>
    bool Until(Pred done) { return backend.RunUntil(done, 60, 0.005); }
    std::vector<std::string> Toasts() const
    {
        std::vector<std::string> out;
        for (auto* t : toasts->All<MsgUIToast>(ChannelUI::UIShowToast))
            out.push_back(t->Text);
        return out;
    }
    FakeTools tools;
    std::optional<std::string> savedWayland;
    UIShare* panel = nullptr;
    Loader* loader = nullptr;
    RecordingPlatform* platform = nullptr;
    testkit::Catcher<UIBase>* toasts = nullptr;
};

TEST_F(UIShareTest, PicturesStayInTheDataFilesCache)
{
    const std::string root = GlobalPath::GetDataDirectoryFilesCachePath(false);
    EXPECT_EQ(UIShare::PicturePath("share/side.png"), (fs::path(root) / "share/side.png").lexically_normal().string());
    // One rejected path per way out of the folder: a leading "..", a ".." that first enters a
    // folder, an absolute path, backslashes and an empty path. The answer is an empty string in
    // each case, so callers must check for it before using the path.
    for (const char* bad : { "../side.png", "share/../../side.png", "/etc/passwd", "share\\\\side.png", "" })
        EXPECT_EQ(UIShare::PicturePath(bad), "") << bad;
}

TEST_F(UIShareTest, APackagedPictureIsWrittenOnceThenSharedFromTheDataFolder)
{
    Platform();
    Open("share/side.png");
    panel->StartShare(eSharePlat::QQ);
    // Writing takes place on a worker, so the share arrives some frames after StartShare returns.
    // The exact count is asserted separately, because this wait is content with one or more.
    ASSERT_TRUE(Until([&] { return !platform->shares.empty(); }));
    ASSERT_EQ(platform->shares.size(), 1u);
    auto shared = engine::json::Parse<ShareInfoQzn>(platform->shares[0]);
    ASSERT_TRUE(shared);
    EXPECT_EQ(shared->plat, 1);
    EXPECT_EQ(shared->type, 1);
    EXPECT_EQ(shared->title, "雾港钟声 · 番外");
    EXPECT_EQ(shared->desc, "守钟人的那一夜");
    EXPECT_EQ(shared->url, UIShare::PicturePath("share/side.png"));
    EXPECT_TRUE(fs::is_regular_file(shared->url));
    // The picture is written under a .part name and renamed when complete, so a reader never finds
    // half a picture under the final name. No .part file may remain beside it afterwards.
    for (const auto& entry : fs::directory_iterator(fs::path(shared->url).parent_path()))
        EXPECT_NE(entry.path().extension(), ".part") << "written beside and renamed: " << entry.path();
    EXPECT_EQ(Bridge::Flag, eBridgeFlag::FLAG_SHARE_DLC_UNLOCK);

    // The file exists now, so one frame is enough: neither the loader nor the worker is needed.
    // Another target is used because the same one would still be inside its guard time.
    panel->StartShare(eSharePlat::Weibo);
    RunFrames(1);
    EXPECT_EQ(loader->loads, 1) << "the second share takes the written file";
    EXPECT_EQ(platform->shares.size(), 2u);
}

TEST_F(UIShareTest, WebPicturesAndMissingPicturesAreRefused)
{
    Platform();
    Open("https://example.invalid/side.png");
    panel->StartShare(eSharePlat::QQ);
    Open("share/none.png");
    loader->answer = false;
    panel->StartShare(eSharePlat::QQ);
    Open("../outside.png");
    panel->StartShare(eSharePlat::QQ);
    RunFrames(1);
    // One toast per attempt, in order: the web address has a text of its own, while the failed
    // load and the path that leaves the folder share one. Only share/none.png reaches the loader,
    // which gives the load count of 1 below.
    EXPECT_EQ(Toasts(), (std::vector<std::string> { "暂不支持网络图片", "获取分享图片失败", "获取分享图片失败" }));
    EXPECT_TRUE(platform->shares.empty());
    EXPECT_EQ(loader->loads, 1) << "a path leaving the folder is never loaded";
}

TEST_F(UIShareTest, APictureThatCannotBeWrittenIsToastedAndNotShared)
{
    Platform();
    // A file where the picture's folder should be: the folder cannot be made.
    const std::string path = UIShare::PicturePath("blocked/side.png");
    std::ofstream(fs::path(path).parent_path()) << "not a folder";
    Open("blocked/side.png");
    panel->StartShare(eSharePlat::QQ);
    ASSERT_TRUE(Until([&] { return !Toasts().empty(); }));
    ASSERT_EQ(Toasts().size(), 1u);
    // rfind with position 0 matches only at the start, so this is a test for the prefix. The size
    // check after it makes sure that a reason follows the comma.
    EXPECT_EQ(Toasts()[0].rfind("获取分享图片失败,", 0), 0u) << Toasts()[0];
    EXPECT_GT(Toasts()[0].size(), std::string("获取分享图片失败,").size()) << "with the reason";
    RunFrames(2);
    EXPECT_TRUE(platform->shares.empty());
}

TEST_F(UIShareTest, EachButtonHasItsOwnTwoSecondGuard)
{
    Platform();
    Open("share/side.png");
    // Three clicks give two shares: the second click on QQ falls into the guard the first one
    // started, while Wechat has its own guard and goes through.
    panel->mBtnQQ->onClick.Invoke();
    panel->mBtnQQ->onClick.Invoke();
    panel->mBtnWechat->onClick.Invoke();
    ASSERT_TRUE(Until([&] { return platform->shares.size() >= 2; }));
    // The wait above ends at the second share; these frames give a wrongly accepted third one the
    // time to show up.
    RunFrames(5);
    EXPECT_EQ(platform->shares.size(), 2u);
}

TEST_F(UIShareTest, TheDesktopReportsAShareOnlyAfterTheReaderConfirms)
{
    Bridge::mBridge = std::make_unique<BridgePC>();
    engine::Node::Create("Bridge")->AddComponent<BridgeDwpo>();
    auto* listener = engine::Node::Create("Listener")->AddComponent<ShareListener>();
    RunFrames(2);
    Open("share/side.png");
    panel->StartShare(eSharePlat::Wechat);
    ASSERT_TRUE(Until([&] { return !toasts->All<MsgUIDialog>(ChannelUI::UIShowDialogSure).empty(); }));
    auto clip = engine::EventSystem::Instance().TextInputHost().GetClipboardText();
    EXPECT_NE(clip.find("雾港钟声 · 番外"), std::string::npos);
    EXPECT_NE(clip.find(UIShare::PicturePath("share/side.png")), std::string::npos);
    auto dialogs = toasts->All<MsgUIDialog>(ChannelUI::UIShowDialogSure);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_NE(dialogs[0]->ShowText.find("分享完成后点击确定"), std::string::npos);
    // Time alone must not count as a confirmation. The listener stays at 0 until FunSure is
    // called, which stands for the reader pressing the button.
    RunFor(5);
    EXPECT_EQ(listener->shares, 0) << "nothing is reported before the confirmation";
    dialogs[0]->FunSure();
    RunFrames(1);
    EXPECT_EQ(listener->shares, 1);
}

TEST_F(UIShareTest, TheDesktopCopiesThePictureWhereAProgramCanElseTheText)
{
    // One row per set of installed programs. An exit code other than 0 means the program ran but
    // did not take the picture, so "xclip refusing" expects the same text fallback as a desktop
    // without any copier. An empty `copier` marks these rows.
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, int>> tools; // program, exit code
        bool wayland;
        const char* copier;    // the program that put the picture on the clipboard, or ""
        bool folderOpened;
        bool clipboard = true; // the system has a clipboard that takes text
    };
    const std::vector<Case> cases = {
        { "xclip", { { "xclip", 0 }, { "xdg-open", 0 } }, false, "xclip", true },
        { "wl-copy under Wayland", { { "wl-copy", 0 }, { "xclip", 0 }, { "xdg-open", 0 } }, true, "wl-copy", true },
        { "wl-copy missing under Wayland", { { "xclip", 0 } }, true, "xclip", false },
        { "xclip refusing", { { "xclip", 1 }, { "xdg-open", 0 } }, false, "", true },
        { "no programs at all", {}, false, "", false },
        { "no programs and no clipboard", {}, false, "", false, false },
    };
    // A system without a clipboard: text handed to it is lost.
    struct NoClipboard : engine::ITextInputHost {
        void StartTextInput(engine::Rect) override { }
        void StopTextInput() override { }
        std::string GetClipboardText() override { return {}; }
        void SetClipboardText(const std::string&) override { }
    } noClipboard;
    Bridge::mBridge = std::make_unique<BridgePC>();
    engine::Node::Create("Bridge")->AddComponent<BridgeDwpo>();
    RunFrames(2);
    Open("share/side.png");
    const std::string picture = UIShare::PicturePath("share/side.png");
    // A reference to the default host, taken before any replacement. It goes on pointing there
    // while a row installs noClipboard, so the default clipboard can be prepared and read
    // whichever host is active.
    auto& clipboard = engine::EventSystem::Instance().TextInputHost();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each row: records of an earlier row cannot be taken for runs of this
        // one, and a program missing from the row is really missing from the search path.
        FakeTools fakes;
        for (auto [tool, code] : c.tools)
            fakes.Add(tool, code);
        BridgePC::ToolSearchPath = fakes.Bin();
        if (c.wayland)
            ::setenv("WAYLAND_DISPLAY", "wayland-test", 1);
        else
            ::unsetenv("WAYLAND_DISPLAY");
        // A known value, which later tells "the text was copied" from "the clipboard was left
        // alone".
        clipboard.SetClipboardText("before");
        engine::EventSystem::Instance().SetTextInputHost(c.clipboard ? nullptr : &noClipboard);
        toasts->got.clear();

        panel->StartShare(eSharePlat::QQ);
        ASSERT_TRUE(Until([&] { return !toasts->All<MsgUIDialog>(ChannelUI::UIShowDialogSure).empty(); }));
        auto dialogs = toasts->All<MsgUIDialog>(ChannelUI::UIShowDialogSure);
        ASSERT_EQ(dialogs.size(), 1u);
        const std::string& shown = dialogs[0]->ShowText;
        EXPECT_NE(shown.find("分享完成后点击确定"), std::string::npos) << shown;
        const std::string copier = c.copier;
        if (copier == "xclip") {
            EXPECT_EQ(fakes.Args("xclip"), "-selection\nclipboard\n-t\nimage/png\n-i\n" + picture + "\n");
        } else if (copier == "wl-copy") {
            // wl-copy is told only the type and gets the picture's bytes on its input, whereas
            // xclip is given the path as an argument. When wl-copy succeeds, xclip is not tried.
            EXPECT_EQ(fakes.Args("wl-copy"), "--type\nimage/png\n");
            EXPECT_EQ(fakes.Input("wl-copy"), ReadAll(picture)) << "the picture itself goes in";
            EXPECT_FALSE(fakes.Args("xclip"));
        }
        if (!c.clipboard) {
            EXPECT_EQ(shown.rfind("剪贴板不可用，请手动分享：\n", 0), 0u) << shown;
            EXPECT_NE(shown.find("雾港钟声 · 番外"), std::string::npos) << "the text to share by hand: " << shown;
            EXPECT_NE(shown.find(picture), std::string::npos) << shown;
        } else if (!copier.empty()) {
            // A clipboard holds one thing at a time: copying the text after the picture would
            // throw the picture away. The text is therefore shown in the dialog and the
            // clipboard's text stays "before".
            EXPECT_EQ(clipboard.GetClipboardText(), "before") << "the picture holds the clipboard";
            EXPECT_NE(shown.find("分享图片已复制到剪贴板"), std::string::npos) << shown;
            EXPECT_NE(shown.find("雾港钟声 · 番外"), std::string::npos) << "the text shows instead: " << shown;
        } else {
            const std::string text = clipboard.GetClipboardText();
            EXPECT_NE(text.find("雾港钟声 · 番外"), std::string::npos) << text;
            EXPECT_NE(text.find(picture), std::string::npos) << text;
            EXPECT_NE(shown.find("分享内容已复制到剪贴板"), std::string::npos) << shown;
            EXPECT_NE(shown.find("wl-copy 或 xclip"), std::string::npos) << "says why the picture is not copied: " << shown;
        }
        if (c.folderOpened) {
            // The folder is opened by a program of its own, whose record can appear later than the
            // dialog, so the test waits for the record before it compares the arguments.
            ASSERT_TRUE(backend.RunUntil([&] { return fakes.Args("xdg-open").has_value(); }, 60, 0.005));
            EXPECT_EQ(fakes.Args("xdg-open"), fs::path(picture).parent_path().string() + "\n");
            EXPECT_NE(shown.find("图片所在的文件夹已打开"), std::string::npos) << shown;
        } else {
            EXPECT_EQ(shown.find("文件夹已打开"), std::string::npos) << shown;
        }
        engine::EventSystem::Instance().SetTextInputHost(nullptr);
        // The guard lasts two seconds per button and each row shares to QQ, so without this pause
        // the next row's share would be swallowed.
        RunFor(2.5); // past the panel's guard for the next share
    }

    // A web record hands over its address: copied as text, no program runs.
    FakeTools fakes;
    fakes.Add("xclip", 0);
    fakes.Add("xdg-open", 0);
    BridgePC::ToolSearchPath = fakes.Bin();
    ::unsetenv("WAYLAND_DISPLAY");
    toasts->got.clear();
    Open("", 0);
    panel->StartShare(eSharePlat::Weibo);
    RunFrames(1);
    EXPECT_NE(clipboard.GetClipboardText().find("https://example.invalid/fog"), std::string::npos);
    EXPECT_FALSE(fakes.Args("xclip"));
    // An xdg-open started by mistake would need a moment to leave its record; asking at once could
    // miss it.
    RunFor(1);
    EXPECT_FALSE(fakes.Args("xdg-open"));
    ASSERT_EQ(toasts->All<MsgUIDialog>(ChannelUI::UIShowDialogSure).size(), 1u);
    EXPECT_EQ(toasts->All<MsgUIDialog>(ChannelUI::UIShowDialogSure)[0]->ShowText, "分享内容已复制到剪贴板，分享完成后点击确定");
}

} // namespace
