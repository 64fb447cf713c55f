#pragma once
#include "framework/MonoBase.h"

// Kept in the scene for the Steam build; it does nothing here.
class SteamScript : public LogicBase {
public:
    void Start() override
    {
        MsgIds = {};
        RegistMsg(MsgIds);
    }
};
