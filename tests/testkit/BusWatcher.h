#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/ManagerBase.h"
#include "framework/MsgCenter.h"
#include "tests/testkit/TestApp.h"

namespace testkit {

// Records every message a manager receives, in arrival order.
class BusWatcher {
public:
    BusWatcher();
    ~BusWatcher();
    const std::vector<uint16_t>& Ids() const { return mIds; }
    int Count(uint16_t id) const;
    void Clear() { mIds.clear(); }

private:
    std::vector<uint16_t> mIds;
};

// An engine test with the message bus: a root node carrying MsgCenter, and a
// quiet stand-in for the game's entry (the real one may be added beside it).
class BusTest : public EngineTest {
protected:
    void SetUp() override;
    engine::Node* centerNode = nullptr;
    MsgCenter* center = nullptr;
};

} // namespace testkit
