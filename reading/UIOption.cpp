/*
 * Shows a choice, collects the picks and sends them. UIShowOption clears the last choice, then
 * lists the options at once or, for a retry, when the server has answered; each toggle gets this
 * panel as its listener. A pick in the single kinds and the confirm button in the multiple kind
 * both lead to DOCommitOption, which locks the panel through mCommitted until a clear, an end or a
 * new choice. The builders at the end make the option and panel templates in code, and these must
 * be registered before they are instantiated.
 */
#include "reading/UIOption.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/media/AudioSource.h"
#include "engine/media/Sprite.h"
#include "engine/media/Texture.h"
#include "engine/ui/Button.h"
#include "engine/ui/HorizontalOrVerticalLayoutGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UISystem.h"
#include "framework/DwpoString.h"
#include "framework/MsgIds.h"
#include "framework/MsgRecords.h"
#include "framework/Prefabs.h"
#include "framework/StoryMsgRecords.h"
#include "framework/UIPictures.h"
#include "net/commands/NetCommands.h"
#include "reading/BtnTriggerHelper.h"
#include "reading/BtnTxtHelper.h"
#include "reading/OptionCountDown.h"
#include "story/ReadingPrefs.h"
#include "reading/ToggleImageHelper.h"
#include "reading/ToggleTriggerHelper.h"
#include "story/StoryEnums.h"

namespace {
bool ContainsId(const std::vector<int>& ids, int id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

// Records carry the option type as a plain int, so the enum values are converted once here for the
// comparisons below.
constexpr int kSingle = static_cast<int>(eOptionType::OPT_TYPE_SINGLE);
constexpr int kPartner = static_cast<int>(eOptionType::OPT_TYPE_PARTNER);
constexpr int kMulti = static_cast<int>(eOptionType::OPT_TYPE_MULTI);
constexpr int kRetry = static_cast<int>(eOptionType::OPT_TYPE_RETRY);
}

void UIOption::Start()
{
    MsgIds = { ChannelUI::UIShowOption, ChannelUI::UIEndOptionSelect, ChannelUI::UIClearOptionSelect };
    RegistMsg(MsgIds);
    // The template built below leaves this field unset, so it is looked up among the children. If
    // none is found, choices run without a clock.
    if (!mCountDownHelper)
        mCountDownHelper = GetNode()->GetComponentInChildren<OptionCountDown>();
    // mWired is set only once there is a button to listen to, so a Start without one does not use
    // up the wiring, and a later one does not add a second listener.
    if (!mWired && mBtnSure) {
        mWired = true;
        mBtnSure->onClick.AddListener([this] { OnSureClick(); });
    }
}

void UIOption::AnalysisMsg(MsgBase& msg)
{
    switch (msg.MsgId) {
    case ChannelUI::UIShowOption: {
        auto& show = msg.As<MsgUIOption>();
        if (show.Show)
            DOFirstShowOption(show.Con);
        else
            HideNow();
        break;
    }
    case ChannelUI::UIEndOptionSelect:
        Hide();
        DOClearOption();
        break;
    case ChannelUI::UIClearOptionSelect: UnSelectOption(); break;
    default: LogUnhandled(msg); break;
    }
}

void UIOption::DOFirstShowOption(const JConInfo& con)
{
    Display();
    // Must come before the retry request: clearing raises mShowSerial, and the request remembers
    // the value it finds.
    DOClearOption();
    mConInfo = con;
    mOptype = con.optype;
    if (mOptype == kRetry)
        DOGetRetryOption();
    else
        DOShowOption({});
}

void UIOption::DOGetRetryOption()
{
    int serial = mShowSerial;
    auto alive = AliveToken();
    // The token is tested first because the serial is a member and may be read only while the
    // panel lives. If the request went out at serial 3 and another choice has raised it to 4, the
    // answer is dropped.
    auto stillShown = [this, serial, alive] { return !alive.expired() && serial == mShowSerial; };
    NetCommands::RetryOption(mConInfo.rootchapterid, mConInfo.chapterid, mConInfo.conid)
        .OnSuccess([this, stillShown](ResponseInfo<std::vector<int>>& r) {
            if (stillShown())
                DOShowOption(r.data ? *r.data : std::vector<int> {});
        })
        .OnFail([this, stillShown](const std::string& error) {
            if (!stillShown())
                return;
            ShowToast(error, eToastIconType::TYPE_WRONG, 2);
            // A failed request still lists the options, with none greyed, so the reader is not
            // left before an empty panel.
            DOShowOption({});
        })
        .Send(this);
}

void UIOption::DOShowOption(const std::vector<int>& greyedIds)
{
    mGreyedIds = greyedIds;
    for (const auto& option : mConInfo.optionlist) {
        engine::Node* item = mPanelOption ? Prefabs::Instantiate(mPreOption, mPanelOption) : nullptr;
        auto* helper = item ? item->GetComponent<ToggleImageHelper>() : nullptr;
        if (!helper) {
            // A row without the helper could not report a pick, so it is removed again and
            // mOptions holds only usable helpers.
            if (item)
                engine::Node::Destroy(item);
            continue;
        }
        item->SetActive(true);
        helper->setType(mOptype);
        helper->setOption(option, this);
        helper->OpenClickEffect(false);
        if (std::find(greyedIds.begin(), greyedIds.end(), option.opid) != greyedIds.end())
            helper->SetEnable(false);
        mOptions.push_back(helper);
    }
    // The id is cleared before the work, so DOClearOption never stops a step that has already run.
    mOpenClickStep = Invoke([this] { mOpenClickStep = 0; OpenOptionClicks(); }, OPEN_CLICK_DELAY);
    engine::Node::MarkSceneDirty();
    engine::UISystem::Instance().UpdateLayout();

    // A partner choice (who goes with the lead) is a single choice.
    if (mOptype == kSingle || mOptype == kPartner || mOptype == kRetry) {
        // The reader may ask for more time on timed choices, or none at all.
        const float seconds = mConInfo.optime > 0 ? ReadingPrefs::ChoiceSeconds(static_cast<float>(mConInfo.optime)) : 0.0f;
        if (seconds <= 0) {
            if (mPanelCountDown)
                mPanelCountDown->SetActive(false);
        } else {
            if (mPanelCountDown)
                mPanelCountDown->SetActive(true);
            // The clock starts together with the click delay, so a choice of 10 s leaves about 9 s
            // in which an option can be tapped.
            if (mCountDownHelper)
                mCountDownHelper->StartCountDown(seconds, [this] { DOCountDownFinish(); });
        }
        // The single kinds commit on the pick itself and have nothing to confirm.
        if (mBtnSure)
            mBtnSure->GetNode()->SetActive(false);
    } else if (mOptype == kMulti) {
        if (mPanelCountDown)
            mPanelCountDown->SetActive(false);
        if (mBtnSure)
            mBtnSure->GetNode()->SetActive(true);
    }
}

void UIOption::OpenOptionClicks()
{
    // Options greyed by the retry answer stay closed when the others open.
    for (auto* helper : mOptions)
        if (std::find(mGreyedIds.begin(), mGreyedIds.end(), helper->mOption.opid) == mGreyedIds.end())
            helper->OpenClickEffect(true);
}

void UIOption::DOClearOption()
{
    ++mShowSerial;
    if (mOpenClickStep) {
        // A step left over from the old choice would open the new options too early: with a new
        // choice shown 0.4 s after the old one, they would open after 0.6 s instead of 1 s.
        StopCoroutine(mOpenClickStep);
        mOpenClickStep = 0;
    }
    // A choice that is gone must not pick itself later.
    if (mCountDownHelper)
        mCountDownHelper->StopCountDown();
    for (auto* helper : mOptions) {
        // Destruction waits for the end of the frame; until then the old
        // toggles must neither report to the panel nor count as options.
        helper->mSelectListener = nullptr;
        helper->GetNode()->SetActive(false);
        engine::Node::Destroy(helper->GetNode());
    }
    // The nodes are on their way out, so no pointer to their helpers may stay behind.
    mOptions.clear();
    mGreyedIds.clear();
    mSelectOptionList.clear();
    mCommitted = false;
}

void UIOption::UnSelectOption()
{
    for (auto* helper : mOptions)
        helper->ChangeImag(false);
    // After a refused commit the reader chooses again from nothing: a toggle
    // left on would need two taps to pick again, and an id left in the list
    // would travel with the next pick.
    mSelectOptionList.clear();
    mCommitted = false;
    for (auto* helper : mOptions)
        if (helper->mToggle)
            helper->mToggle->SetIsOnWithoutNotify(false);
    if (mOptype == kMulti)
        SetNumber();
}

void UIOption::DOCountDownFinish()
{
    // Goes through the toggle with its notification rather than straight to OnOptionSelect, so
    // running out of time takes the same path as a tap.
    if (!mOptions.empty() && mOptions.front()->mToggle)
        mOptions.front()->mToggle->SetIsOn(true);
}

void UIOption::OnOptionSelect(const JOption& option)
{
    // A choice already sent waits for the controller's answer: a second pick
    // (a double tap, a tap on the other option) would travel with the first
    // and the server refuses two ids for one single choice.
    if (mCommitted) {
        engine::Log::Info("选项已提交，等待结果，忽略选择：" + std::to_string(option.opid));
        for (auto* helper : mOptions) {
            // Only the toggle just tapped is put back, and only if it was not sent. With 5 sent, a
            // tap on 7 turns 7 off again, while a second report of 5 leaves its mark alone.
            if (helper->mOption.opid != option.opid || ContainsId(mSelectOptionList, option.opid))
                continue;
            helper->ChangeImag(false);
            if (helper->mToggle)
                helper->mToggle->SetIsOnWithoutNotify(false);
        }
        return;
    }
    // An id goes in once and at the end, because its place in the list is the rank that SetNumber
    // shows.
    if (std::find(mSelectOptionList.begin(), mSelectOptionList.end(), option.opid) == mSelectOptionList.end())
        mSelectOptionList.push_back(option.opid);
    if (mOptype == kMulti) {
        SetNumber();
        return;
    }
    // The time must not run out while the answer is awaited. UnSelectOption does not start the
    // clock again, so after a refused commit the reader picks without one.
    if (mConInfo.optime > 0 && mCountDownHelper)
        mCountDownHelper->StopCountDown();
    // One option per single choice: only the one picked now is sent.
    mSelectOptionList = { option.opid };
    DOCommitOption();
}

void UIOption::OnOptionUnSelect(const JOption& option)
{
    // What was sent stays as it was sent.
    if (mOptype != kMulti || mCommitted)
        return;
    // Later picks move up a rank: taking 3 out of {7, 3, 5} leaves {7, 5}, and the badge of 5
    // changes from three to two.
    std::erase(mSelectOptionList, option.opid);
    SetNumber();
}

void UIOption::SetNumber()
{
    for (auto* helper : mOptions) {
        // There are badges for three ranks only; a fourth pick stays in the list and is sent, but
        // gets no number here. Options outside the list are not touched.
        for (size_t k = 0; k < mSelectOptionList.size() && k < 3; ++k) {
            if (mSelectOptionList[k] != helper->mOption.opid)
                continue;
            helper->SetNumberSprite(k == 0 ? helper->mBGNumberOne : k == 1 ? helper->mBGNumberTwo : helper->mBGNumberThree);
        }
    }
}

void UIOption::OnSureClick()
{
    if (mCommitted)
        return;
    // A multiple choice needs at least two picks; with none or one the reader gets the hint and
    // the panel stays open.
    if (mSelectOptionList.size() > 1)
        DOCommitOption();
    else
        ShowToast(DwpoString::MULTI_OPTION_LESS_SELECT_TIP, eToastIconType::TYPE_WRONG, 2);
}

void UIOption::DOCommitOption()
{
    // Set before sending: if the controller answers within SendMsg, its clear must be the last to
    // write the flag, or the panel would stay locked.
    mCommitted = true;
    auto msg = MsgData<std::vector<int>>::Create(ChannelLogic::CommitOption, mSelectOptionList);
    msg->Type = 0;
    SendMsg(std::static_pointer_cast<MsgBase>(msg));
}

namespace {
constexpr float kOptionWidth = 860, kOptionHeight = 120;
constexpr float kOptionsRaise = 128;
// The clock of a timed choice, and the room between it and the options.
constexpr float kCountDownSize = 200, kCountDownGap = 60;

engine::Image* MakeImage(engine::Node* parent, const char* name, std::shared_ptr<engine::Sprite> sprite, engine::Vec2 size)
{
    auto* node = engine::Node::Create(name, parent);
    node->Rect().sizeDelta = size;
    auto* image = node->AddComponent<engine::Image>();
    image->SetSprite(std::move(sprite));
    // These pictures are decoration and must not take taps from the toggle they lie on.
    image->raycastTarget = false;
    return image;
}

engine::Node* BuildOptionItem(engine::Node* parent)
{
    auto* node = engine::Node::Create("Option", parent);
    node->Rect().sizeDelta = { kOptionWidth, kOptionHeight };
    auto* back = node->AddComponent<engine::Image>();
    back->SetSprite(UIPictures::Get("Common/option_bg_normal"));
    back->SetType(engine::eImageType::Sliced);
    auto* toggle = node->AddComponent<engine::Toggle>();
    toggle->targetGraphic = back;

    auto* check = MakeImage(node, "IVCheck", UIPictures::Get("Common/check_off"), { 56, 56 });
    // Anchored to the middle of the row's left edge. The mark is 56 wide and centred at 64, so it
    // spans 36 to 92 and ends before the text, which starts at 110. The text keeps the same margin
    // on the right, so it stays centred in the row.
    check->GetNode()->Rect().anchorMin = check->GetNode()->Rect().anchorMax = { 0, 0.5f };
    check->GetNode()->Rect().anchoredPosition = { 64, 0 };

    auto* text = engine::Node::Create("TVCont", node);
    text->Rect().Stretch();
    text->Rect().SetOffsets({ 110, 10 }, { -110, -10 });
    auto* label = text->AddComponent<engine::Label>();
    label->SetFontSize(36);
    label->SetAlignment(engine::eAlignment::MiddleCenter);
    label->raycastTarget = false;

    // Added after the label: the colour helper takes the first label below it when it wakes.
    auto* txtHelper = node->AddComponent<BtnTxtHelper>();
    node->AddComponent<ToggleTriggerHelper>();

    auto* helper = node->AddComponent<ToggleImageHelper>();
    helper->mBGSpriteNor = UIPictures::Get("Common/option_bg_normal");
    helper->mBGSpriteSel = UIPictures::Get("Common/option_bg_selected");
    helper->mBGNumberNor = UIPictures::Get("Common/check_off");
    helper->mBGNumberOne = UIPictures::Get(std::string(UIPictures::ASK_DIGIT_PREFIX) + "1");
    helper->mBGNumberTwo = UIPictures::Get(std::string(UIPictures::ASK_DIGIT_PREFIX) + "2");
    helper->mBGNumberThree = UIPictures::Get(std::string(UIPictures::ASK_DIGIT_PREFIX) + "3");
    helper->mIVBack = back;
    helper->mIVCheck = check;
    helper->mTVCont = label;
    helper->mToggle = toggle;
    helper->mTxtColorHelper = txtHelper;
    return node;
}

// A white disc with a soft edge, drawn once: the clock's face and its sweep
// are tinted discs, so the sweep never leaves the round face.
std::shared_ptr<engine::Sprite> Disc()
{
    // Built on first use and then shared by the clock's three discs and by later panels.
    static std::shared_ptr<engine::Sprite> disc = [] {
        constexpr int size = 128;
        auto texture = engine::Texture::Create(size, size);
        const float c = (size - 1) / 2.0f, r = size / 2.0f - 1;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                float d = std::sqrt((x - c) * (x - c) + (y - c) * (y - c));
                // The edge is one pixel soft. With c = 63.5 and r = 63, a pixel 62.5 or nearer to
                // the centre is solid, one at 63 gets 0.5, stored as 127, and from 63.5 on it is
                // clear, so the disc fades out before the texture's border.
                float a = std::clamp(r - d + 0.5f, 0.0f, 1.0f);
                texture->SetPixel(x, y, { 255, 255, 255, static_cast<uint8_t>(a * 255) });
            }
        texture->Apply();
        texture->name = "option_countdown_disc";
        return engine::Sprite::FromTexture(texture);
    }();
    return disc;
}

OptionCountDown* BuildCountDown(engine::Node* parent)
{
    // Left of the options' column, level with its middle, so no option covers it.
    auto* node = engine::Node::Create("PanelCountDown", parent);
    // The centre lies at -(430 + 60 + 100) = -590, which puts the clock's right edge at -490, 60
    // away from the options' left edge at -430.
    node->Rect().anchoredPosition = { -(kOptionWidth / 2 + kCountDownGap + kCountDownSize / 2), kOptionsRaise };
    node->Rect().sizeDelta = { kCountDownSize, kCountDownSize + 70 };
    // Later children are drawn over earlier ones, so the order is rim, face, red. Diameters of
    // 200, 188 and 172 leave 6 of the rim and 8 of the face showing around the red.
    auto* rim = MakeImage(node, "IVRim", Disc(), { kCountDownSize, kCountDownSize });
    rim->SetColor({ 0.78f, 0.62f, 0.35f, 1 });
    auto* face = MakeImage(node, "IVFace", Disc(), { kCountDownSize - 12, kCountDownSize - 12 });
    face->SetColor({ 0.08f, 0.07f, 0.07f, 0.92f });
    auto* red = MakeImage(node, "IVRedBack", Disc(), { kCountDownSize - 28, kCountDownSize - 28 });
    red->SetColor({ 0.86f, 0.0f, 0.0f, 0.6f });
    red->SetType(engine::eImageType::Filled);
    red->SetFillMethod(engine::eFillMethod::Radial360);
    // The hand turns clockwise; the red that is left runs from it back to twelve.
    red->SetFillClockwise(false);
    auto* pointer = MakeImage(node, "IVPointer", nullptr, { 6, kCountDownSize / 2 - 24 });
    // The pivot sits at the hand's lower end, so it turns about the clock's centre. Its length of
    // 100 - 24 = 76 stays inside the red disc's radius of 86.
    pointer->GetNode()->Rect().pivot = { 0.5f, 0 };
    pointer->SetColor({ 0.9f, 0.9f, 0.9f, 0.8f });
    auto* seconds = engine::Node::Create("TVSeconds", node);
    seconds->Rect().sizeDelta = { kCountDownSize, kCountDownSize };
    auto* secondsLabel = seconds->AddComponent<engine::Label>();
    secondsLabel->SetFontSize(72);
    secondsLabel->SetAlignment(engine::eAlignment::MiddleCenter);
    secondsLabel->SetColor({ 1, 0.9f, 0.7f, 1 });
    secondsLabel->raycastTarget = false;
    // The title above the clock; it pulses while the time runs.
    auto* title = MakeImage(node, "IVTitle", nullptr, { kCountDownSize, 56 });
    // The image itself stays invisible and only carries the label, which follows its node when
    // that is scaled.
    title->SetColor(engine::Color::Clear());
    title->GetNode()->Rect().anchoredPosition = { 0, kCountDownSize / 2 + 36 };
    auto* titleText = engine::Node::Create("TVTitle", title->GetNode());
    titleText->Rect().Stretch();
    auto* titleLabel = titleText->AddComponent<engine::Label>();
    titleLabel->SetFontSize(34);
    titleLabel->SetAlignment(engine::eAlignment::MiddleCenter);
    titleLabel->SetColor({ 1, 0.9f, 0.7f, 1 });
    titleLabel->SetText("限时选择");
    titleLabel->raycastTarget = false;
    auto* countDown = node->AddComponent<OptionCountDown>();
    countDown->mIVTitle = title;
    countDown->mIVRedBack = red;
    countDown->mIVPointer = pointer;
    countDown->mTVSeconds = secondsLabel;
    // Its tick is one of the interface's stock sounds, set when they load.
    countDown->mASCountDown = node->AddComponent<engine::AudioSource>();
    countDown->mASCountDown->SetLoop(true);
    return countDown;
}
}

void UIOption::RegisterDefaultPrefab()
{
    // Each template is checked on its own, so one registered earlier is kept and the other is
    // still added.
    if (!Prefabs::Has(PREFAB_ITEM))
        Prefabs::Register(PREFAB_ITEM, [](engine::Node* parent) { return BuildOptionItem(parent); });
    if (Prefabs::Has(PREFAB))
        return;
    Prefabs::Register(PREFAB, [](engine::Node* parent) {
        auto* node = engine::Node::Create("UIOption", parent);
        node->Rect().Stretch();

        auto* countDown = BuildCountDown(node);

        auto* options = engine::Node::Create("PanelOption", node);
        options->Rect().sizeDelta = { kOptionWidth, 720 };
        // Centred in the room between the top menu and the text panel (its
        // top 380 above the bottom), so no option covers the line asked.
        options->Rect().anchoredPosition = { 0, kOptionsRaise };
        auto* layout = options->AddComponent<engine::VerticalLayoutGroup>();
        // Four options take 4 * 120 + 3 * 36 = 588 of the panel's height of 720.
        layout->spacing = 36;
        layout->childAlignment = engine::eAlignment::MiddleCenter;

        auto* sureNode = engine::Node::Create("BtnSure", node);
        // Right of the options' column, level with its middle, clear of the text panel.
        sureNode->Rect().anchoredPosition = { kOptionWidth / 2 + kCountDownGap + 150, kOptionsRaise };
        // Centred at 430 + 60 + 150 = 640, the button begins at 490, as far from the options as
        // the clock on the other side.
        sureNode->Rect().sizeDelta = { 300, 96 };
        auto* sureImage = sureNode->AddComponent<engine::Image>();
        sureImage->SetSprite(UIPictures::Get(UIPictures::BTN_SURE));
        sureImage->SetType(engine::eImageType::Sliced);
        auto* sure = sureNode->AddComponent<engine::Button>();
        sure->targetGraphic = sureImage;
        auto* sureText = engine::Node::Create("Text", sureNode);
        sureText->Rect().Stretch();
        auto* sureLabel = sureText->AddComponent<engine::Label>();
        sureLabel->SetFontSize(36);
        sureLabel->SetAlignment(engine::eAlignment::MiddleCenter);
        sureLabel->SetText("确定");
        sureLabel->raycastTarget = false;
        sureNode->AddComponent<BtnTriggerHelper>();
        sureNode->SetActive(false);

        auto* panel = node->AddComponent<UIOption>();
        // Start wires the confirm button only if this is set by the time it runs.
        panel->mBtnSure = sure;
        panel->mPanelOption = options;
        panel->mPanelCountDown = countDown->GetNode();
        panel->mPanelCountDown->SetActive(false);
        // Hidden below the screen until the first choice.
        panel->HideNow();
        return node;
    });
}
