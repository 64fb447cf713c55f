/*
 * Reads and changes content versions and ids directly in GlobalGameConfig's mConfigData, keeping
 * no copy of its own. The setters change memory only: the new values reach the disk when
 * GlobalGameConfig::WriteConfig next runs.
 */
#include "startup/DwpoUtils.h"

#include <charconv>

#include "startup/GlobalGameConfig.h"

namespace {
// The whole text must be a number that fits an int: "12" gives 12, while "12a", "+5", empty text
// and an overflowing number all give 0.
int ToInt(const std::string& s)
{
    int v = 0;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return (ec == std::errc() && ptr == s.data() + s.size()) ? v : 0;
}
ConfigData& Config() { return GlobalGameConfig::Instance().mConfigData; }
std::string OrZero(const std::string& s) { return s.empty() ? "0" : s; }
}

std::string DwpoUtils::GetLocalResVersion() { return OrZero(Config().LocalResInfo.ResVersion); }
std::string DwpoUtils::GetLocalDataVersion() { return OrZero(Config().LocalResInfo.DatVersion); }
int DwpoUtils::GetLocalResVersionInt() { return ToInt(GetLocalResVersion()); }
int DwpoUtils::GetLocalDataVersionInt() { return ToInt(GetLocalDataVersion()); }
void DwpoUtils::SetLocalResVersion(int version) { Config().LocalResInfo.ResVersion = std::to_string(version); }
void DwpoUtils::SetLocalDataVersion(int version) { Config().LocalResInfo.DatVersion = std::to_string(version); }
void DwpoUtils::SetLocalDataFiles(std::vector<UpdateFile> dataFiles) { Config().LocalResInfo.DataFiles = std::move(dataFiles); }

int DwpoUtils::GetUserID()
{
    // No stored user gives 0, and GetLeadRoleID does the same for a missing novel record.
    const auto& user = Config().UserInfo;
    return user ? user->uid : 0;
}

int DwpoUtils::GetLeadRoleID()
{
    const auto& novel = Config().NovelInfo;
    return novel ? novel->leadrole.roleid : 0;
}
