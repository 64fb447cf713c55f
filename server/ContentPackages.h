#pragma once
#include <filesystem>
#include <mutex>
#include <string>

#include "story/PublishedPackages.h"

namespace server {

// The content packages the server offers in the version check: the list in
// "packages.json" of its packages folder, read again whenever a publish has
// changed it, so a new chapter ships without a restart.
class ContentPackages {
public:
    // `folder` holds the packages and their list; `baseUrl` is the address
    // the folder is served under.
    ContentPackages(std::string folder, std::string baseUrl);

    // What a client at these versions should fetch (empty packages when none).
    Resinfo Offer(int resversion, int datversion);
    // The address the folder is served under, once the server knows its own.
    void SetBaseUrl(std::string baseUrl);

private:
    void Reload();

    std::string mFolder;
    std::string mBaseUrl;
    std::mutex mMutex;
    std::filesystem::file_time_type mStamp {};
    PublishedPackageList mList;
};

} // namespace server
