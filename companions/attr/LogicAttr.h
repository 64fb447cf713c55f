#pragma once
#include <memory>
#include <optional>
#include <vector>

#include "framework/MonoBase.h"
#include "story/ChapterRecords.h"

class UIAttr;
struct MsgNetHttp;

// The logic of the attribute page: opens it, remembers the lead's name, asks
// the server for the attributes and fills the cards.
class LogicAttr : public LogicBase {
public:
    UIAttr* mUI = nullptr;
    // The novel's lead as the reader named it, from the last entry that had it.
    std::optional<JRoleName> mLeadRole;

    void Start() override;
    void AnalysisMsg(MsgBase& msg) override;

private:
    void DOShowAttr(const std::vector<JRoleName>& names);
    void DOShowAttrList(MsgBase& msg);

    std::shared_ptr<MsgNetHttp> mRequest;
};
