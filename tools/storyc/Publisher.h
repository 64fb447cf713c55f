#pragma once
#include <string>
#include <vector>

#include "engine/core/Result.h"

namespace storyc {

// What `storyc publish` ships: the content packages that bring readers who
// installed one build of a story up to a newer build, without a reinstall.
struct PublishRequest {
    std::string oldAssets; // the packaged-assets folder readers have (what was shipped)
    std::string newAssets; // the packaged-assets folder of the new build
    std::string outFolder; // the server's packages folder (its resource folder + "/packages")
    std::string remark;
};

struct PublishedFile {
    std::string resname;
    int ptype = 0;
    int fromversion = 0;
    int resversion = 0;
    size_t files = 0;
    long long bytes = 0;
    std::string md5;
};

class Publisher {
public:
    // Compares the two builds, writes a data package (the game-data file and
    // chapter files that changed or are new) and a resource package (every
    // other changed or new file) as zips into the folder, and adds them to its
    // "packages.json". Fails when files of a kind changed but its version in
    // the script's "@version" did not grow; publishes nothing when nothing changed.
    static engine::Result<std::vector<PublishedFile>> Publish(const PublishRequest& request);
};

} // namespace storyc
