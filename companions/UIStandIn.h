#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "framework/UIBase.h"

namespace engine {
class Button;
class Image;
class InputField;
class Label;
}

// What a stand-in card shows and what its buttons do.
struct StandInCard {
    StandInCard() = default;
    explicit StandInCard(std::string title, std::vector<std::string> lines = {}, std::string button = "关闭")
        : title(std::move(title)), lines(std::move(lines)), button(std::move(button))
    {
    }

    std::string title;
    std::vector<std::string> lines;
    // The button's text; empty for no button. A card with neither button,
    // choices nor input is a note that blocks nothing.
    std::string button = "关闭";
    // What the button does; unset, it closes the card.
    std::function<void()> onButton;
    // Runs once when the card is closed (button, Close(), closeAfter), never
    // when a newer card replaces it.
    std::function<void()> onClose;
    // Choice buttons above the main one; a tap on choice i calls onChoice(i).
    std::vector<std::string> choices;
    std::function<void(int)> onChoice;
    // An input field prefilled with inputText.
    bool input = false;
    std::string inputText;
    std::string inputHint;
    // Closes itself after this many seconds (0: stays).
    double closeAfter = 0;
    // What a headless run does in place of the reader, one frame after the
    // card came; unset, it closes the card.
    std::function<void()> headless;
    // A headless run prints nothing for it (the answer given prints itself).
    bool quiet = false;
};

// The panel behind every companion screen that is not built yet: a dimmed
// full-screen card with a title, a few lines about the message it got and a
// button that hands control back where the real screen would. A new card
// replaces the shown one without running its close action. Headless it
// draws nothing: it prints the card as one line and acts for the reader.
class UIStandIn : public UIBase {
public:
    static constexpr const char* PREFAB = "Prefabs/UIStandIn";
    static constexpr int MAX_CHOICES = 6;
    static constexpr float CARD_WIDTH = 1200, CARD_HEIGHT = 900, NOTE_LINE_HEIGHT = 44;

    engine::Image* mIVMask = nullptr;
    engine::Label* mTVTitle = nullptr;
    engine::Label* mTVLines = nullptr;
    engine::InputField* mIFInput = nullptr;
    engine::Button* mBtnMain = nullptr;
    std::vector<engine::Button*> mBtnChoices;
    bool mHeadless = false;

    bool OpenFadeTranlate() const override { return false; }
    void Start() override;

    void ShowCard(StandInCard card);
    // Hides the card and runs its close action once.
    void Close();
    // Hides the card without running anything.
    void HideCard();
    const std::optional<StandInCard>& Card() const { return mCard; }
    // The input field's text, trimmed.
    std::string InputText() const;

    // Builds the card under `parent` with a component T on it, hidden.
    template <class T>
    static T* Create(engine::Node* parent, const std::string& name, bool headless)
    {
        engine::Node* node = BuildCard(parent, name);
        auto* panel = node->AddComponent<T>();
        static_cast<UIStandIn*>(panel)->Wire(node);
        panel->mHeadless = headless;
        panel->HideNow();
        return panel;
    }

private:
    static engine::Node* BuildCard(engine::Node* parent, const std::string& name);
    void Wire(engine::Node* node);
    void OnMainClick();
    void OnChoiceClick(int index);
    void Print(const StandInCard& card) const;

    std::optional<StandInCard> mCard;
    // Bumped by every new card, so a late step of an older one does nothing.
    int mCardSerial = 0;
    engine::CoroutineId mCloseTimer = 0;
    bool mWired = false;
};
