/*
 * Reads the server's settings from a JSON file into one record and checks the values. Load only
 * reads and parses; it does not call Validate, so the caller has to run Validate before relying on
 * any range or format. Validate changes nothing and stops at the first broken rule, so several
 * mistakes come out one message at a time.
 */
#include "server/ServerSettings.h"

#include <fstream>
#include <sstream>
#include <utility>

namespace server {

namespace {
// An empty string passes here and in IsAlnum, so callers check the length as well.
bool IsLowerHex(const std::string& s)
{
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}
bool IsAlnum(const std::string& s)
{
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')))
            return false;
    return true;
}
}

engine::Result<ServerSettings> ServerSettings::Load(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return engine::Result<ServerSettings>::Fail("cannot read settings file " + path);
    std::stringstream text;
    text << in.rdbuf();
    auto parsed = engine::json::Parse<ServerSettings>(text.str());
    if (!parsed)
        return engine::Result<ServerSettings>::Fail("settings file " + path + ": " + parsed.Error());
    return parsed;
}

engine::Status ServerSettings::Validate() const
{
    if (appkey.size() != 32 || !IsLowerHex(appkey))
        return engine::Status::Fail("appkey must be 32 lowercase hexadecimal characters");
    if (payloadkey.size() != 16 || !IsAlnum(payloadkey))
        return engine::Status::Fail("payloadkey must be 16 letters or digits");
    if (rsaprivatekey.find("PRIVATE KEY") == std::string::npos)
        return engine::Status::Fail("rsaprivatekey must hold a PEM private key");
    // Both empty or both set passes; one without the other fails.
    if (tlscert.empty() != tlskey.empty())
        return engine::Status::Fail("tlscert and tlskey go together");
    if (signwindowseconds <= 0 || tokendays <= 0 || maxbodybytes <= 0 || threads <= 0 || databasepool <= 0)
        return engine::Status::Fail("signwindowseconds, tokendays, maxbodybytes, threads and databasepool must be positive");
    // Each value travels with its name so that the message can say which setting is wrong.
    for (auto [name, value] : { std::pair { "headerseconds", headerseconds }, { "bodyseconds", bodyseconds }, { "keepaliveseconds", keepaliveseconds },
             { "maxconnections", maxconnections }, { "maxconnsperaddress", maxconnsperaddress }, { "reportsperminute", reportsperminute },
             { "reportbytes", reportbytes }, { "reportskept", reportskept } })
        if (value <= 0)
            return engine::Status::Fail(std::string(name) + " must be positive");
    // The empty test has to come first, because front() needs at least one character.
    if (resourcepath.empty() || resourcepath.front() != '/' || resourcepath == "/api/v2")
        return engine::Status::Fail("resourcepath must start with / and differ from /api/v2");
    // An empty name is accepted, while one such as "a/b.txt" is refused.
    if (!bootstrapfile.empty() && bootstrapfile.find('/') != std::string::npos)
        return engine::Status::Fail("bootstrapfile is a file name, not a path");
    return {};
}

} // namespace server
