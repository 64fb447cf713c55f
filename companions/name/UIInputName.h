#pragma once
#include <memory>
#include <string>

#include "framework/UIBase.h"

namespace engine {
class Button;
class InputField;
class Label;
}
struct MsgUIInputName;

enum class eInputType {
    TYPE_SETROLENAME = 0,
    TYPE_SETSTORENAME = 1,
};

// The naming panel (message 27): the lead character's name at a naming node,
// or a save slot's title. The reader types (IME included) up to 8
// characters, counted in code points; the sure button hands the trimmed
// name to the sender, which closes the panel once the name is taken. A
// lead's name must be given: that panel has no close button.
class UIInputName : public UIBase {
public:
    static constexpr const char* PREFAB = "Prefabs/UIInputName";
    static constexpr size_t MAX_NAME_CHARS = 8;
    static constexpr const char* HINT_ROLE_NAME = "请输入你的名字";
    static constexpr const char* HINT_STORE_NAME = "请输入存档名称";
    static constexpr const char* EMPTY_NAME = "请输入内容";

    engine::Label* mTVTitle = nullptr;
    engine::InputField* mIFInput = nullptr;
    engine::Label* mTVPlaceholder = nullptr;
    engine::Button* mBtnClose = nullptr;
    engine::Button* mBtnSure = nullptr;
    // A run without a reader (headless, automatic reading) names the lead
    // with the proposed name at once; save names never come up there.
    bool mAutoAnswer = false;

    void Start() override;
    void AnalysisMsg(MsgBase& msg) override;
    void OnApplicationPause(bool paused) override;

    void OnCloseClick();
    void OnSureClick();
    const std::shared_ptr<MsgUIInputName>& Msg() const { return mMsg; }

    // `text` without blanks around it (full-width ones too), cut to its
    // first MAX_NAME_CHARS characters.
    static std::string CutName(const std::string& text);

    static void RegisterDefaultPrefab();

private:
    void DoShowInputName(std::shared_ptr<MsgUIInputName> msg);
    void OnValueChanged(const std::string& text);
    void OnEndEdit(const std::string& text);

    std::shared_ptr<MsgUIInputName> mMsg;
    bool mWired = false;
};
