#pragma once
#include "framework/MonoBase.h"

// The panel base: registers with and sends through the UI manager.
class UIBase : public MonoBase {
protected:
    ManagerBase* OwnManager() const override;
};
