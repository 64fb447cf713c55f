#pragma once
#include <memory>
#include <vector>

#include "framework/MonoBase.h"
#include "story/ChapterRecords.h"
#include "story/ContentRecords.h"

class UIMap;
struct MsgNetHttp;

// The logic of the character map: opens it, asks the server for the
// characters and hands them to the row one every 0.1 s, the lead under the
// reader's name for them.
class LogicMap : public LogicBase {
public:
    static constexpr double ITEM_SECONDS = 0.1;

    UIMap* mUI = nullptr;
    std::vector<JRoleName> mRoleNameList;

    void Start() override;
    void AnalysisMsg(MsgBase& msg) override;
    // Sends the map request (again: the error state's retry).
    void RequestMap();
    // Stops handing characters to the row (the map hides).
    void StopShow();
    bool IsShowing() const { return mShowStep != 0; }
    // The name the map shows for a character: the lead is "我" unless the
    // reader named it.
    std::string ShownName(const JRoleInfo& role);

private:
    void DOShowMap(MsgBase& msg);
    void DOShowMapList(MsgBase& msg);
    engine::Task ShowRoles(std::vector<JRoleInfo> roles);

    std::shared_ptr<MsgNetHttp> mRequest;
    engine::CoroutineId mShowStep = 0;
};
