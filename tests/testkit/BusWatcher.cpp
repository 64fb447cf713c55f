#include "tests/testkit/BusWatcher.h"

#include <algorithm>

#include "framework/MonoBase.h"
#include "framework/MsgIds.h"

namespace testkit {

namespace {
// The bus announces the game's entry shortly after it starts. A test that
// does not put the real entry on the bus takes the announcement here, so that
// its output shows no "had not registed" for it.
class EntryStandIn : public LogicBase {
public:
    void Start() override
    {
        MsgIds = { ChannelLogic::GameEntry };
        RegistMsg(MsgIds);
    }
    void AnalysisMsg(MsgBase&) override { }
};
}

BusWatcher::BusWatcher()
{
    ManagerBase::Observer = [this](const MsgBase& msg) { mIds.push_back(msg.MsgId); };
}

BusWatcher::~BusWatcher() { ManagerBase::Observer = nullptr; }

int BusWatcher::Count(uint16_t id) const { return static_cast<int>(std::count(mIds.begin(), mIds.end(), id)); }

void BusTest::SetUp()
{
    EngineTest::SetUp();
    centerNode = engine::Node::Create("MsgCenter");
    center = centerNode->AddComponent<MsgCenter>();
    engine::Node::Create("EntryStandIn", centerNode)->AddComponent<EntryStandIn>();
}

} // namespace testkit
