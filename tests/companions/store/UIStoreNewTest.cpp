// The save slots: listing, saving, overwriting, loading and adding a slot,
// against a scripted server, and the slot items' looks.
#include <gtest/gtest.h>

#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Label.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RichText.h"
#include "engine/ui/VirtualList.h"
#include "framework/UITitleBase.h"
#include "net/RequestRecords.h"
#include "tests/companions/store/StoreFixture.h"

using namespace storetest;

namespace {

// Positions count from 0 and slot numbers from 1: position 1 is slot 2, the empty one. The two
// filled slots have a plain background and a picture, so both kinds of preview occur.
std::vector<JStoreinfo> ThreeSlots()
{
    return { Slot(1, 31, "雨夜", "black", "第一句。"), Slot(2, 0), Slot(3, 33, "书房", "bg/night.png", "{clue:2}灯灭了") };
}

} // namespace

// ---- the list ----

TEST_F(StoreTest, SaveModeListsTheSlotsAndOneAddEntryLoadModeNone)
{
    // One answer is enough for both openings, since the last one queued repeats.
    Script(50250, { List(ThreeSlots()) });
    Open(eStoreType::TYPE_SAVE_STORE, Place());
    ASSERT_TRUE(panel->ISDisplay());
    EXPECT_EQ(panel->mTitle->mCurrType, eBaseTitleUIType::TITLE_TYPE_SAVE_STORE);
    // Three slots from the server plus the add entry, which the client appends in save mode.
    ASSERT_EQ(logic->GetLogCount(), 4);
    EXPECT_TRUE(logic->GetStoreInfo(3)->AddPosition);
    EXPECT_EQ(logic->GetStoreInfo(3)->index, 0) << "the placeholder's slot number";
    // A position past the end gives null.
    EXPECT_EQ(logic->GetStoreInfo(4), nullptr);
    EXPECT_TRUE(log.Contains("获取存档列表成功，数量3"));
    ASSERT_NE(panel->ItemAt(3), nullptr);
    EXPECT_TRUE(panel->ItemAt(3)->mAdd->ActiveSelf());
    EXPECT_FALSE(panel->ItemAt(3)->mPanel->ActiveSelf());
    // An empty slot offers itself for saving; a filled one shows its save.
    EXPECT_TRUE(panel->ItemAt(1)->mPanel->ActiveSelf());
    // mAdd is active on the empty slot and on the add entry alike; mPanel tells them apart, being
    // active at position 1 and not at position 3.
    EXPECT_TRUE(panel->ItemAt(1)->mAdd->ActiveSelf());
    EXPECT_FALSE(panel->ItemAt(1)->mRIScene->GetNode()->ActiveSelf());
    EXPECT_FALSE(panel->ItemAt(0)->mAdd->ActiveSelf());
    EXPECT_EQ(panel->ItemAt(0)->mTVTitle->Text(), "雨夜");

    // Every opening loads the list afresh; load mode has no add entry.
    Open(eStoreType::TYPE_READ_STORE);
    EXPECT_EQ(panel->mTitle->mCurrType, eBaseTitleUIType::TITLE_TYPE_READ_STORE);
    EXPECT_EQ(Seen(50250).size(), 2u);
    ASSERT_EQ(logic->GetLogCount(), 3);
    // The same empty slot now shows the "no record" note, as there is nothing in it to load.
    EXPECT_TRUE(panel->ItemAt(1)->mNoRecord->ActiveSelf());
    EXPECT_FALSE(panel->ItemAt(1)->mPanel->ActiveSelf());

    // The back button hides the panel and empties the list.
    Tap(panel->mTitle->mBtnBack->GetNode());
    // Hiding takes time, so the panel's state is read only after half a second.
    RunFor(0.5);
    EXPECT_FALSE(panel->ISDisplay());
    EXPECT_EQ(logic->GetLogCount(), 0);
}

TEST_F(StoreTest, ListFailuresAndOddAnswers)
{
    // An empty `toast` together with a count of 0 means that some new toast must appear, whatever
    // its text. With a count above 0 toasts are not checked.
    struct Case {
        const char* name;
        std::string answer;
        int count;
        const char* toast;
    };
    const std::vector<Case> cases {
        { "empty", Ok("[]"), 0, "存档列表为空" },
        { "refused", Fail("登录已过期"), 0, "登录已过期" },
        { "no data", R"({"code":1,"msg":"","data":null})", 0, "" },
        // Unknown fields, nulls and a string number are read, not refused.
        { "odd fields",
            Ok(R"([{"storeid":"41","index":1,"title":null,"fatime":"2026-12-24","coninfo":null,"extra":{"a":[1]}},)"
               R"({"storeid":0,"index":2,"AddPosition":true}])"),
            2, "" },
    };
    // The cases run in one panel, each replacing the answer and opening again, so a count of 0
    // also shows that the previous list is not kept.
    for (const auto& c : cases) {
        Script(50250, { c.answer });
        // Earlier toasts stay recorded, so a new one shows only as growth in their number.
        size_t toasts = Toasts().size();
        Open(eStoreType::TYPE_READ_STORE);
        EXPECT_EQ(logic->GetLogCount(), c.count) << c.name;
        if (*c.toast) {
            EXPECT_EQ(LastToast(), c.toast) << c.name;
        } else if (c.count == 0) {
            EXPECT_GT(Toasts().size(), toasts) << c.name << ": a failure says so";
        }
    }
    // The list of the last case is still loaded: its storeid came as the string "41" and was read
    // as a number.
    EXPECT_EQ(logic->GetStoreInfo(0)->storeid, 41);
    EXPECT_FALSE(logic->GetStoreInfo(1)->AddPosition) << "only the client makes the add entry";
}

// ---- saving ----

TEST_F(StoreTest, SavingIntoAnEmptySlotAsksForANameAndSendsThePlace)
{
    Script(50250, { List(ThreeSlots()) });
    // The node on screen at the moment of saving, handed to the panel along with the place. It
    // becomes the slot's preview when the answer brings none.
    JConInfo node;
    node.conid = 12;
    node.cont = "窗外的灯";
    node.bginfo.bgfile = "bg/night.png";
    Open(eStoreType::TYPE_SAVE_STORE, Place(), node);
    JStoreinfo saved = Slot(2, 52, "我的存档");
    saved.coninfo = {}; // the server sends no preview: the panel's node is shown
    Script(50251, { Ok(engine::json::Write(saved)) });

    // Position 1 is slot 2, which is empty, so the tap goes straight to the naming panel.
    TapItem(1);
    ASSERT_TRUE(naming->ISDisplay());
    EXPECT_TRUE(log.Contains("显示名字弹窗"));
    EXPECT_EQ(naming->mIFInput->Text(), "窗外的灯一盏一盏") << "the line without markup, 8 characters";
    EXPECT_TRUE(Dialogs().empty()) << "an empty slot needs no confirmation";
    // Two spaces before the name and one after it, which must be gone from the title that is sent.
    Name("  我的存档 ");
    auto sent = Seen(50251);
    ASSERT_EQ(sent.size(), 1u);
    auto record = Decrypted<JReqStoreInfo>(sent[0], "storeinfo");
    EXPECT_EQ(record.title, "我的存档");
    // The index comes from the tapped slot, and storeid 0 says that no save is being replaced. The
    // fields checked below come from Place().
    EXPECT_EQ(record.index, 2);
    EXPECT_EQ(record.storeid, 0);
    EXPECT_EQ(record.chapterid, 1);
    EXPECT_EQ(record.conid, 12);
    EXPECT_EQ(record.conindex, 2);
    EXPECT_EQ(record.bgid, 5);
    EXPECT_EQ(record.skyid, 4);
    EXPECT_EQ(record.novelid, 3782);

    EXPECT_EQ(LastToast(), "存档成功");
    RunFor(0.5);
    EXPECT_FALSE(naming->ISDisplay());
    ASSERT_EQ(logic->GetStoreInfo(1)->storeid, 52);
    // The answer's coninfo was cleared above, so this 12 was filled in on the client's side.
    EXPECT_EQ(logic->GetStoreInfo(1)->coninfo.conid, 12);
    EXPECT_EQ(Seen(50250).size(), 1u) << "the slot came with the answer: no reload";
    // The logic already holds the new slot; the visible item needs frames to draw it.
    RunFrames(2);
    EXPECT_EQ(panel->ItemAt(1)->mTVTitle->Text(), "我的存档");
    EXPECT_EQ(loader->asked.back(), "bg/night.png");
}

TEST_F(StoreTest, OverwritingAsksFirstAndCancellingChangesNothing)
{
    Script(50250, { List(ThreeSlots()) });
    Open(eStoreType::TYPE_SAVE_STORE, Place());
    // Slot 1 already holds save 31, so the tap must lead to a dialog and not to the naming panel.
    TapItem(0);
    auto dialogs = Dialogs();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0]->ShowText, "要覆盖原来的存档，覆盖后无法撤销，请确认。");
    EXPECT_FALSE(naming->ISDisplay());
    // Cancelling needs no action, so the dialog may carry no callback for it.
    if (dialogs[0]->FunCancle)
        dialogs[0]->FunCancle();
    RunFrames(2);
    EXPECT_FALSE(naming->ISDisplay());
    EXPECT_TRUE(Seen(50251).empty());
    EXPECT_EQ(logic->GetStoreInfo(0)->title, "雨夜");

    // The answer gives the slot a new storeid, 61, so the old 31 in the request and the new one in
    // the list can be told apart.
    Script(50251, { Ok(engine::json::Write(Slot(1, 61, "覆盖", "white", "新的一句"))) });
    TapItem(0);
    // The cancelled dialog is still recorded, so the one this tap opened is the last.
    Dialogs().back()->FunSure();
    RunFrames(1);
    ASSERT_TRUE(naming->ISDisplay());
    Name("覆盖");
    auto sent = Seen(50251);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Decrypted<JReqStoreInfo>(sent[0], "storeinfo").storeid, 31) << "an overwrite names the slot's save";
    EXPECT_EQ(logic->GetStoreInfo(0)->storeid, 61);
}

TEST_F(StoreTest, AFailedSaveKeepsTheNameAndASaveWithoutItsSlotReloadsTheList)
{
    Script(50250, { List(ThreeSlots()) });
    Open(eStoreType::TYPE_SAVE_STORE, Place());
    // The second answer reports success but carries an empty slot (storeid 0), which cannot be
    // placed in the list.
    Script(50251, { Fail("存档已变化，请重新打开存档列表"), Ok(engine::json::Write(Slot(2, 0))) });
    TapItem(1);
    Name("第一次");
    // The toast is a fixed prefix followed by the server's own message.
    EXPECT_EQ(LastToast(), "存档失败:存档已变化，请重新打开存档列表");
    EXPECT_TRUE(log.Contains(engine::eLogLevel::Error, "存档已变化，请重新打开存档列表"));
    // Because the panel stays open, the second attempt below types a new name without tapping the
    // slot again.
    EXPECT_TRUE(naming->ISDisplay()) << "the reader may try again";
    EXPECT_EQ(logic->GetStoreInfo(1)->storeid, 0);

    // Saved, but the answer holds no filled slot: the list is asked for again.
    Name("第二次");
    EXPECT_EQ(LastToast(), "存档成功");
    // One request from opening the panel and one from the reload.
    EXPECT_EQ(Seen(50250).size(), 2u);
}

TEST_F(StoreTest, TwoTapsSaveOnceAndASaveWithoutAPlaceDoesNothing)
{
    Script(50250, { List(ThreeSlots()) });
    Open(eStoreType::TYPE_SAVE_STORE, Place());
    Script(50251, { Ok(engine::json::Write(Slot(2, 52, "一次"))) });
    TapItem(1);
    naming->mIFInput->SetText("一次");
    // Gets past the click guard first; otherwise the first click could be swallowed too and the
    // count below would mean nothing.
    RunFor(1.1);
    // The second tap comes while the first save is on its way.
    naming->OnSureClick();
    // Called directly, because Tap runs a frame and the two clicks must come with nothing in
    // between.
    naming->OnSureClick();
    Settle();
    EXPECT_EQ(Seen(50251).size(), 1u);

    // Opened for loading, the panel has no place to save.
    Open(eStoreType::TYPE_READ_STORE);
    // Calls the panel's save entry point itself, with a valid empty slot, so the missing place is
    // the only reason left for not asking for a name.
    panel->OnSaveStore(1, Slot(2, 0), false);
    RunFrames(1);
    // Both messages come from the first save: one showed the naming panel and one hid it.
    EXPECT_EQ(ui->All<MsgUIInputName>(ChannelUI::UIShowInputName).size(), 2u) << "the one naming and its hiding only";
}

// ---- loading ----

TEST_F(StoreTest, LoadingConfirmsThenRestartsReadingAtTheSlot)
{
    std::vector<JStoreinfo> slots = ThreeSlots();
    // Read as markup, this title would close the dialog's size tag and turn the rest red.
    slots[0].title = "</size><color=#ff0000>红";
    Script(50250, { List(slots) });
    Open(eStoreType::TYPE_READ_STORE);
    JStartRead start;
    // Chapter 1 is the one in the test configuration, so the load is accepted.
    start.chapterinfo.chapterid = 1;
    start.showinfo.conid = 11;
    start.storeinfo = slots[0];
    Script(50252, { Ok(engine::json::Write(start)) });

    // Position 1 is the empty slot: an error is logged and no dialog opens.
    TapItem(1);
    EXPECT_TRUE(Dialogs().empty()) << "an empty slot loads nothing";
    EXPECT_TRUE(log.Contains(engine::eLogLevel::Error, "读档没内容"));

    TapItem(0);
    ASSERT_EQ(Dialogs().size(), 1u);
    MsgUIDialog* dialog = Dialogs()[0];
    EXPECT_TRUE(dialog->CanClickDismiss);
    // The reader's title shows as typed, inside the dialog's own markup.
    EXPECT_EQ(engine::RichText::StripTags(dialog->ShowText), "</size><color=#ff0000>红\n2026-12-24 21:01\n要读取整个存档，请确认");
    // Parse splits the text into styled runs and the first holds the start of the title, so a
    // colour there would mean that the title's tag had taken effect.
    auto styled = engine::RichText::Parse(dialog->ShowText);
    EXPECT_FALSE(styled.front().hasColor) << "the title opened no colour";
    dialog->FunSure();
    Settle();
    RunFrames(1);
    auto sent = Seen(50252);
    ASSERT_EQ(sent.size(), 1u);
    // The id travels as a plain parameter, unlike the encrypted records sent when saving.
    EXPECT_EQ(sent[0].Param("storeid"), "31");

    auto shows = reading->All<MsgData<JStartRead>>(ChannelLogic::ShowRead);
    ASSERT_EQ(shows.size(), 1u);
    // The answer above does not set this flag; the client marks the start as coming from a save.
    EXPECT_TRUE(shows[0]->data.IsReadStore);
    EXPECT_EQ(shows[0]->data.showinfo.conid, 11);
    // True if a hiding message was caught for the channel; showing messages on the same channel do
    // not count.
    auto closed = [&](uint16_t id) {
        for (auto& m : ui->got)
            if (m->MsgId == id && !m->ISShow())
                return true;
        return false;
    };
    for (uint16_t id : { ChannelUI::UIShowOption, ChannelUI::UIShowStore, ChannelUI::UISystemState, ChannelUI::UIFinishState })
        EXPECT_TRUE(closed(id)) << id;
    EXPECT_EQ(CountOf(ChannelUI::UIEndOptionSelect), 1);
    EXPECT_EQ(CountOf(ChannelUI::UIStopAsk), 1);
    // Messages of many channels are caught, so the whole record is searched for one that shows the
    // reading screen.
    bool shown = false;
    for (auto& m : ui->got)
        shown |= m->MsgId == ChannelUI::UIShowRead && m->ISShow();
    EXPECT_TRUE(shown);
    RunFor(0.5);
    EXPECT_FALSE(panel->ISDisplay());
}

TEST_F(StoreTest, AFailedOrForeignLoadLeavesTheReaderWhereTheyAre)
{
    Script(50250, { List(ThreeSlots()) });
    Open(eStoreType::TYPE_READ_STORE);
    JStartRead foreign;
    // Only chapter 1 is configured, so the answer is well formed and still cannot be used.
    foreign.chapterinfo.chapterid = 999; // not in this story
    // Three ways to fail, one for each round below: refused by the server, an unknown chapter, and
    // a success without data. The last has an empty message, so its toast is the bare prefix.
    Script(50252, { Fail("存档不存在"), Ok(engine::json::Write(foreign)), R"({"code":1,"msg":"","data":null})" });
    for (const char* toast : { "读档失败:存档不存在", "读档失败:存档的章节不存在", "读档失败:" }) {
        // The panel stays open after each failure, so the same slot can be tapped again; the
        // newest dialog belongs to the current round.
        TapItem(0);
        Dialogs().back()->FunSure();
        Settle();
        RunFrames(1);
        EXPECT_EQ(LastToast(), toast);
    }
    // No start message was sent, so the current reading was not disturbed.
    EXPECT_TRUE(reading->got.empty());
    EXPECT_TRUE(panel->ISDisplay());
}

// ---- adding a slot ----

TEST_F(StoreTest, AddingAFreeSlotPutsItBeforeTheAddEntryAndScrollsToTheEnd)
{
    Script(50250, { List(ThreeSlots()) });
    Open(eStoreType::TYPE_SAVE_STORE, Place());
    // payinfo is left unset, which means that the slot is free.
    JUnlockStoreInfo added;
    added.storeinfo = Slot(4, 0);
    Script(60112, { Ok(engine::json::Write(added)) });
    // Position 3 is the add entry, after the three slots.
    TapItem(3);
    Settle();
    auto sent = Seen(60112);
    ASSERT_EQ(sent.size(), 1u);
    auto req = Decrypted<ReqUnlockStore>(sent[0], "data");
    EXPECT_EQ(req.actype, 1);
    // The add entry has slot number 0, so the server picks the new number, here 4.
    EXPECT_EQ(req.index, 0);
    EXPECT_EQ(LastToast(), "添加存档位置成功");
    // Three slots, the new one and the add entry. The new slot takes position 3 and the add entry
    // moves to 4.
    ASSERT_EQ(logic->GetLogCount(), 5);
    EXPECT_EQ(logic->GetStoreInfo(3)->index, 4);
    EXPECT_FALSE(logic->GetStoreInfo(3)->AddPosition);
    EXPECT_TRUE(logic->GetStoreInfo(4)->AddPosition);
    RunFor(0.5);
    // A normalized position of 0 is the bottom of the list; the half second before lets the glide
    // finish.
    EXPECT_LE(panel->mScroll->VerticalNormalizedPosition(), 0.01f) << "the list glides to its end";
}

TEST_F(StoreTest, ASlotBehindAnAdvertisementComesAfterTheConfirmedReward)
{
    Script(50250, { List(ThreeSlots()) });
    Open(eStoreType::TYPE_SAVE_STORE, Place());
    JUnlockStoreInfo gated;
    // The second number is the advertisement count, so this answer holds the slot back until a
    // video has been watched.
    gated.payinfo = JPayInfo { 0, 1, 0 };
    JUnlockStoreInfo added;
    added.storeinfo = Slot(4, 0);
    // The same command is sent twice: the first answer asks for an advertisement, the second
    // delivers the slot.
    Script(60112, { Ok(engine::json::Write(gated)), Ok(engine::json::Write(added)) });
    TapItem(3);
    Settle();
    // Frames carry the advertisement's callbacks onward, and the second Settle waits for the
    // requests they lead to.
    RunFrames(3);
    Settle();
    ASSERT_EQ(sdk->placements, std::vector<std::string> { "100000004" }) << "the slot placement";
    // Command 60111 has no script here, so it gets the default success with an empty object, which
    // counts as a confirmed reward.
    auto confirms = Seen(60111);
    ASSERT_EQ(confirms.size(), 1u);
    auto sure = Decrypted<ReqSureShareInfo>(confirms[0], "data");
    EXPECT_EQ(sure.type, eSureShareType::TYPE_UNLOCK_STORE);
    EXPECT_EQ(sure.actype, eActionType::TYPE_AD);
    EXPECT_EQ(Seen(60112).size(), 2u) << "asked again after the reward";
    ASSERT_EQ(logic->GetLogCount(), 5);
    EXPECT_EQ(logic->GetStoreInfo(3)->index, 4);
    EXPECT_EQ(LastToast(), "添加存档位置成功");
}

TEST_F(StoreTest, AddingASlotFailsClearly)
{
    Script(50250, { List(ThreeSlots()) });
    Open(eStoreType::TYPE_SAVE_STORE, Place());
    JUnlockStoreInfo share;
    // The first number asks for sharing, which ends the attempt with a toast.
    share.payinfo = JPayInfo { 1, 0, 0 };
    JUnlockStoreInfo gated;
    gated.payinfo = JPayInfo { 0, 2, 0 }; // any count above 0 means an advertisement
    // One answer for each of the three taps, in this order: refused, sharing needed, advertisement
    // needed.
    Script(60112, { Fail("存档位置已经达到上限"), Ok(engine::json::Write(share)), Ok(engine::json::Write(gated)) });
    // The video is watched to its end, yet the server turns the reward down.
    Script(60111, { Fail("奖励无效") });
    TapItem(3);
    Settle();
    EXPECT_EQ(LastToast(), "存档位置已经达到上限");
    TapItem(3);
    Settle();
    EXPECT_EQ(LastToast(), "解锁失败，需要分享");
    TapItem(3);
    Settle();
    RunFrames(3);
    Settle();
    // The refusal and the sharing case load no video; only the third tap does.
    EXPECT_EQ(sdk->placements.size(), 1u) << "showad 2 counts as asking for one";
    EXPECT_EQ(LastToast(), "解锁存档失败奖励无效");
    // Still the three slots and the add entry.
    EXPECT_EQ(logic->GetLogCount(), 4) << "no slot without the confirmation";
}

TEST_F(StoreTest, TheGateCountsAnyPositiveNumber)
{
    struct Case {
        std::optional<JPayInfo> pay;
        bool set;
    };
    // The gate is set when the first or second number is above 0, or when the third is 0: {0, 0,
    // 1} is free, {0, 0, 0} is not, and {0, 3, 1} is held back by its 3. Without payinfo there is
    // no gate.
    for (auto [pay, set] : std::initializer_list<Case> { { std::nullopt, false }, { JPayInfo { 0, 0, 1 }, false },
             { JPayInfo { 0, 0, 0 }, true }, { JPayInfo { 0, 3, 1 }, true }, { JPayInfo { 2, 0, 1 }, true } }) {
        JUnlockStoreInfo info;
        info.payinfo = pay;
        EXPECT_EQ(LogicStoreNew::IsGateSet(info), set) << (pay ? engine::json::Write(*pay) : "none");
    }
}

// ---- the items ----

TEST_F(StoreTest, PreviewsShowTheSceneTheSlotWasSavedIn)
{
    // One slot for each kind of background: the words "black", "white" and "follow", and a picture
    // file.
    std::vector<JStoreinfo> slots { Slot(1, 31, "黑", "black", "黑底的一句"), Slot(2, 32, "白", "white", "白底的一句"),
        Slot(3, 33, "画", "bg/night.png", "{big}夜{/big}色"), Slot(4, 34, "跟随", "follow", "跟着上一句") };
    Script(50250, { List(slots) });
    Open(eStoreType::TYPE_READ_STORE);
    RunFrames(2);
    auto* black = panel->ItemAt(0);
    // Black and white use the inset with text in the opposite colour; the other two slots use the
    // scene image.
    ASSERT_TRUE(black->mIVInset->GetNode()->ActiveSelf());
    EXPECT_FALSE(black->mRIScene->GetNode()->ActiveSelf());
    EXPECT_EQ(black->mIVInset->GetColor(), engine::Color::Black());
    EXPECT_EQ(black->mTVInset->GetColor(), engine::Color::White());
    auto* white = panel->ItemAt(1);
    EXPECT_EQ(white->mIVInset->GetColor(), engine::Color::White());
    EXPECT_EQ(white->mTVInset->GetColor(), engine::Color::Black());

    auto* picture = panel->ItemAt(2);
    ASSERT_TRUE(picture->mRIScene->GetNode()->ActiveSelf());
    EXPECT_FALSE(picture->mIVInset->GetNode()->ActiveSelf());
    ASSERT_NE(picture->mRIScene->GetTexture(), nullptr);
    EXPECT_EQ(picture->mRIScene->GetTexture()->wrapMode, engine::eWrapMode::Clamp);
    // Only two frames have passed, so the fade has barely begun; after another 0.6 seconds it must
    // be complete.
    EXPECT_LT(picture->mRIScene->GetColor().a, 0.5f) << "the picture fades in";
    RunFor(0.6);
    EXPECT_FLOAT_EQ(picture->mRIScene->GetColor().a, 1.0f);
    // The {big} markup of the story becomes colour and size tags around the one character it
    // encloses.
    EXPECT_NE(picture->mTVScene->Text().find("<color=#FFD800><size=45>夜</size></color>"), std::string::npos);

    auto* follow = panel->ItemAt(3);
    // "follow" names no file, so the scene stays without a texture and is filled with black.
    EXPECT_EQ(follow->mRIScene->GetTexture(), nullptr);
    EXPECT_EQ(follow->mRIScene->GetColor(), engine::Color::Black());
    EXPECT_EQ(loader->asked, std::vector<std::string> { "bg/night.png" }) << "only a real picture is loaded";
}

TEST_F(StoreTest, APictureOutsideTheDataFoldersIsNeverAskedFor)
{
    // One path climbs out with "..", the other is absolute; both are dropped before a load request
    // is sent.
    Script(50250, { List({ Slot(1, 31, "外", "../../etc/passwd", "一句"), Slot(2, 32, "外", "/abs/bg.png", "一句") }) });
    Open(eStoreType::TYPE_READ_STORE);
    RunFrames(2);
    EXPECT_TRUE(loader->asked.empty());
    // Without a usable picture the slot looks like the "follow" one: a black scene.
    EXPECT_EQ(panel->ItemAt(0)->mRIScene->GetColor(), engine::Color::Black());
}

TEST(UIStoreNewMarkupTest, ReaderTextCannotOpenOrCloseTags)
{
    struct Case {
        const char* in;
    };
    for (auto [in] : std::initializer_list<Case> { { "</size>" }, { "<color=red>红</color>" }, { "<b><i>a" }, { "<<>>" },
             { "a<size=99>b" }, { "普通标题" } }) {
        // Wraps the escaped text in a size tag of its own, as a dialog does with a title.
        std::string wrapped = "<size=24>" + UIStoreNew::EscapeMarkup(in) + "</size>";
        // Getting the input back unchanged shows that each bracket was kept as text. The size
        // check below covers the rest: if "a<size=99>b" were read as a tag, a run of size 99 would
        // appear.
        EXPECT_EQ(engine::RichText::StripTags(wrapped), in) << in;
        for (auto& c : engine::RichText::Parse(wrapped))
            EXPECT_FLOAT_EQ(c.size, 24) << in;
    }
}
