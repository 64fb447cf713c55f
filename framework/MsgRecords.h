/*
 * Defines payload records that add fields and callbacks to the id held by MsgBase. Those derived
 * from MsgBaseUI also carry the Show flag that ISShow reports, while those derived from MsgBase
 * directly keep ISShow false. A listener picks its handling by MsgId and then reads the fields
 * through As or TryAs, so the id and the record type must agree between sender and listener.
 */
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/MsgBase.h"

// Generic message records and the records of the framework's own panels.

enum class eToastIconType : int {
    TYPE_RIGHT = 0,
    TYPE_WRONG = 1,
};

// A UI message with a payload: `data`, a sub-kind `Type`, a second argument
// `OtherMsg` and a completion callback `Func`.
template <class T>
struct MsgData : MsgBaseUI {
    // The payload type is part of the record's type: reading a MsgData<int> as
    // MsgData<std::string> makes As throw std::bad_cast and TryAs return null.
    T data {};
    int Type = 0;
    std::string OtherMsg;
    // Empty unless the sender sets it, and calling an empty std::function throws
    // std::bad_function_call, so test it first.
    std::function<void()> Func;

    MsgData() = default;
    MsgData(uint16_t id, T bean)
        : MsgBaseUI(id), data(std::move(bean))
    {
    }
    static std::shared_ptr<MsgData<T>> Create(uint16_t id, T bean) { return std::make_shared<MsgData<T>>(id, std::move(bean)); }
};

// A request with a text argument, answered through `Func`.
template <class T>
struct MsgAction : MsgBase {
    std::string data;
    std::function<void(T)> Func;
    MsgAction() = default;
    explicit MsgAction(uint16_t id)
        : MsgBase(id)
    {
    }
};

// A read of a packaged file, answered through one of the two actions.
template <class T>
struct MsgStreamFile : MsgBase {
    std::function<void(T)> ActionSuc;
    std::function<void(std::string)> ActionFail;
    std::string Name;
};

struct MsgUI : MsgBase {
    float Progress = 0;
    std::string Reversion;
    MsgUI() = default;
    explicit MsgUI(uint16_t id)
        : MsgBase(id)
    {
    }
    static std::shared_ptr<MsgUI> create(uint16_t id) { return std::make_shared<MsgUI>(id); }
};

struct MsgUIToast : MsgBase {
    int IconType = static_cast<int>(eToastIconType::TYPE_WRONG);
    std::string Text;
    int ShowTime = 2;
    MsgUIToast()
        : MsgBase(ChannelUI::UIShowToast)
    {
    }
};

struct MsgUIDialog : MsgBaseUI {
    bool ShowSure = true;
    bool ShowFalse = true;
    std::string ShowText;
    // The default captions mean "OK" and "Cancel".
    std::string LeftText = "确定";
    std::string RightText = "取消";
    std::function<void()> FunSure;
    std::function<void()> FunCancle;
    std::function<void()> FunDismiss;
    // PanelStack::Close reads this when the cancel button is not usable: true lets it close the
    // dialog through OnMaskClick, false keeps the dialog open.
    bool CanClickDismiss = true;
    MsgUIDialog()
        : MsgBaseUI(ChannelUI::UIShowDialogSure)
    {
    }
    static std::shared_ptr<MsgUIDialog> Hide()
    {
        auto msg = std::make_shared<MsgUIDialog>();
        // Same id as a request to show the dialog; only the cleared flag marks it as a hide.
        msg->Show = false;
        return msg;
    }
};

struct MsgUISetDebris : MsgBase {
    // -1 lies outside the range of a count, so an unset number differs from a real 0.
    int CurrNum = -1;
    int AllNum = -1;
    MsgUISetDebris()
        : MsgBase(ChannelUI::UISetDebris)
    {
    }
};

struct MsgUITopMenuPoint : MsgBase {
    int Type = 0;
    // This is a field of its own, not the flag of MsgBaseUI, so ISShow stays false even when it is
    // set.
    bool Show = false;
    bool ClearAll = false;
    MsgUITopMenuPoint()
        : MsgBase(ChannelUI::UIShowReadPoint)
    {
    }
};

struct MsgUIState : MsgBase {
    int State = 0;
    MsgUIState()
        : MsgBase(ChannelUI::UIReadingState)
    {
    }
};

struct MsgUIEffect : MsgBase {
    std::function<void()> CanNextAction;
    int Type = 0;
    int AddOnType = 0;
    MsgUIEffect() = default;
    explicit MsgUIEffect(uint16_t id)
        : MsgBase(id)
    {
    }
};

struct MsgUIInputName : MsgBaseUI {
    int Type = 0;
    std::string Text;
    std::function<void()> ActionClose;
    std::function<void(std::string)> ActionSure;
    MsgUIInputName()
        : MsgBaseUI(ChannelUI::UIShowInputName)
    {
    }
    static std::shared_ptr<MsgUIInputName> Hide()
    {
        auto msg = std::make_shared<MsgUIInputName>();
        msg->Show = false;
        return msg;
    }
};
