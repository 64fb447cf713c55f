#include "tests/testkit/BusWatcher.h"

#include <algorithm>

namespace testkit {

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
}

} // namespace testkit
