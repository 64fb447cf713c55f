#pragma once
#include <string>
#include <vector>

#include "story/UpdateRecords.h"

// The local content versions and a few ids, read from the configuration.
class DwpoUtils {
public:
    static std::string GetLocalResVersion();
    static std::string GetLocalDataVersion();
    static int GetLocalResVersionInt();
    static int GetLocalDataVersionInt();
    static void SetLocalResVersion(int version);
    static void SetLocalDataVersion(int version);
    static void SetLocalDataFiles(std::vector<UpdateFile> dataFiles);
    static int GetUserID();
    static int GetLeadRoleID();
};
