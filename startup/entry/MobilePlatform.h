#pragma once
#include <cstdint>

#include "startup/entry/InitPlatform.h"

struct PackResConfigData;

// The phone initialisers' shared part: configuration steps on workers and the
// first-run extraction with its free-space check.
class MobilePlatform : public InitPlatform {
public:
    void InitConfig(const std::string& configInfo) override;

    // Whether the device has room for `fileSize` bytes and 10 MiB more; shows
    // the exit dialog when it has not. An unknown free space (-1) passes.
    bool EnoughSpace(int64_t fileSize);
    // Sends the first-run extraction of the packaged archive.
    void DoUnZipRes(const PackResConfigData& configInfo);

    static constexpr int64_t kSpareBytes = 10485760;
};
