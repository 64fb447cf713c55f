/*
 * Turns settings text into a checked AppSettings and makes it the one the process uses. Load reads
 * a file and passes its text to FromJson, which parses it, derives the XML form of the public key
 * and runs Validate. Apply is a separate step that does not validate; until it runs, Current
 * returns default settings.
 */
#include "startup/AppSettings.h"

#include <fstream>
#include <memory>
#include <sstream>

#include "net/payload/AesEncryptUtil.h"
#include "net/payload/RsaUtils.h"
#include "story/StoryConfig.h"

using engine::Result;
using engine::Status;

namespace {
// Starts with a default object rather than a null pointer, so Current can dereference the slot
// before the first Apply.
std::shared_ptr<const AppSettings>& CurrentSlot()
{
    static std::shared_ptr<const AppSettings> current = std::make_shared<const AppSettings>();
    return current;
}

bool IsAlnum(std::string_view s)
{
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')))
            return false;
    return true;
}

bool IsLowerHex(std::string_view s)
{
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}
}

Result<AppSettings> AppSettings::FromJson(std::string_view text)
{
    auto parsed = engine::json::Parse<AppSettings>(text);
    if (!parsed)
        return parsed;
    AppSettings& s = parsed.Value();
    // An XML key given in the settings wins; the conversion runs only when that field is empty.
    if (s.serverPublicKeyXml.empty() && !s.serverPublicKey.empty()) {
        auto xml = RsaUtils::PublicKeyToXml(s.serverPublicKey);
        if (!xml)
            return Result<AppSettings>::Fail("serverPublicKey: " + xml.Error());
        s.serverPublicKeyXml = std::move(xml.Value());
    }
    if (auto status = s.Validate(); !status)
        return Result<AppSettings>::Fail(status.Error());
    return parsed;
}

Result<AppSettings> AppSettings::Load(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return Result<AppSettings>::Fail("settings: cannot open " + path);
    std::ostringstream text;
    text << in.rdbuf();
    auto settings = FromJson(text.str());
    if (!settings)
        return Result<AppSettings>::Fail("settings " + path + ": " + settings.Error());
    return settings;
}

Status AppSettings::Validate() const
{
    // An empty key passes, as a setting left out. Otherwise both length and alphabet count: 15
    // letters fail, and so do 16 characters with a "-" among them.
    if (!payloadKey.empty() && (payloadKey.size() != 16 || !IsAlnum(payloadKey)))
        return Status::Fail("payloadKey must be 16 letters or digits");
    if (!appKey.empty() && (appKey.size() != 32 || !IsLowerHex(appKey)))
        return Status::Fail("appKey must be 32 lowercase hexadecimal characters");
    if (!serverPublicKey.empty()) {
        // Converted only to learn whether it works; the XML is dropped. This still catches a bad
        // serverPublicKey when serverPublicKeyXml was supplied and FromJson skipped its own
        // conversion.
        if (auto xml = RsaUtils::PublicKeyToXml(serverPublicKey); !xml)
            return Status::Fail("serverPublicKey: " + xml.Error());
    }
    return {};
}

void AppSettings::Apply() const
{
    AesEncryptUtil::SetPayloadKey(payloadKey);
    RsaUtils::SetPublicKey(serverPublicKeyXml.empty() ? serverPublicKey : serverPublicKeyXml);
    StoryConfig::SetRigPackageExtension(rigPackageExtension);
    // Stores a copy, so later changes to this object do not reach Current.
    CurrentSlot() = std::make_shared<const AppSettings>(*this);
}

const AppSettings& AppSettings::Current() { return *CurrentSlot(); }
