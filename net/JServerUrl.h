#pragma once
#include <string>
#include <vector>

#include "engine/json/Json.h"

// The server directory named by the bootstrap file.
struct JServerUrl {
    std::string login;              // base address of the login server
    std::string game;               // base address of the game server
    std::vector<std::string> clist; // base addresses for the version check
    DS_JSON(login, game, clist)
};
