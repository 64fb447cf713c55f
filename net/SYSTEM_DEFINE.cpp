#include "net/SYSTEM_DEFINE.h"

#include "net/NetEnvironment.h"

// Before the bootstrap there is no directory; the empty base makes a request
// fail in transport, which its caller handles like any other network failure.
std::string SYSTEM_DEFINE::GetGameUrl() { return (ServerUrlInfo ? ServerUrlInfo->game : std::string()) + API_PATH; }

std::string SYSTEM_DEFINE::GetLoginUrl() { return (ServerUrlInfo ? ServerUrlInfo->login : std::string()) + API_PATH; }

std::string SYSTEM_DEFINE::STORE_CHL() { return NetEnvironment::Instance().GetSubChannel(); }
