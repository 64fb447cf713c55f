#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Result.h"
#include "engine/json/Json.h"

// Rewarded-advertisement settings: one placement id per use (nine-digit
// texts issued by the advertisement platform) and the SDK start-up values.
struct AdSettings {
    std::string dead;    // revive at an ending
    std::string ask;     // hint in a questioning scene
    std::string ana;     // reasoning hint
    std::string store;   // unlock a save slot
    std::string chapter; // continue a chapter from the diary
    std::string appId;
    std::string appName;
    std::string mediationConfig;
    // The advertisement service gets this long to answer before a request
    // ends as a failure: to load a video, and once one plays, between reports.
    double loadTimeoutSeconds = 30;
    double playTimeoutSeconds = 120;
    // The desktop's own rewarded clip: the packaged trailer (relative to the
    // packaged assets) and how long the reader watches it for the reward.
    std::string trailer = "RewardTrailer.mp4";
    double trailerSeconds = 15;
    DS_JSON(dead, ask, ana, store, chapter, appId, appName, mediationConfig, loadTimeoutSeconds, playTimeoutSeconds,
        trailer, trailerSeconds)
};

// The desktop's analytics file and the optional sending to the story server.
struct AnalyticsSinkSettings {
    int64_t maxFileBytes = 8 * 1024 * 1024; // per day's file; later events of the day are dropped
    int maxQueued = 10000;                  // events waiting for the main thread
    bool offerUpload = true;                // ask the reader once whether to send them
    double uploadSeconds = 60;              // between batches when idle or after a failure
    int batchEvents = 100;
    int batchBytes = 16384;
    DS_JSON(maxFileBytes, maxQueued, offerUpload, uploadSeconds, batchEvents, batchBytes)
};

// The two store pages of the main menu, for the "hykb" store and for TapTap.
struct StorePageSettings {
    std::string hykbFirst;
    std::string hykbSecond;
    std::string taptapFirst;
    std::string taptapSecond;
    DS_JSON(hykbFirst, hykbSecond, taptapFirst, taptapSecond)
};

// The client's "settings.json", shipped beside its packaged assets: every
// address, key and id that is supplied with the build rather than compiled in.
// Keys are secrets: nothing here is ever logged.
struct AppSettings {
    std::string bootstrapHost;               // resource host serving the bootstrap file
    std::string bootstrapFile;               // 32 hexadecimal characters + ".txt"
    std::vector<std::string> versionCheckUrls; // used when the directory has no address list
    std::string appKey;                      // mixed into request signatures, never sent
    std::string payloadKey;                  // 16 letters or digits
    std::string serverPublicKey;             // Base64 SubjectPublicKeyInfo
    std::string serverPublicKeyXml;          // derived from serverPublicKey when empty
    std::string channel = "hobev";
    int novelId = 3782;
    AdSettings ads;
    std::string analyticsId;
    AnalyticsSinkSettings analytics;
    std::string resourceHostOld;             // marker in close-up addresses to replace…
    std::string resourceHostNew;             // …by this one
    StorePageSettings storePages;
    std::string partnerBuildId;
    std::string rigPackageExtension;         // without the dot and the platform letter
    std::string caFile;                      // extra CA bundle for TLS; empty = the system's
    bool contentUpdate = true;               // fetch the content packages the version check offers
    // The desktop's QQ web pages ("https://host/wpa/qunwpa", "https://host/msgrd");
    // empty hides the buttons that would open them.
    std::string qqGroupPage;
    std::string qqChatPage;
    DS_JSON(bootstrapHost, bootstrapFile, versionCheckUrls, appKey, payloadKey, serverPublicKey, serverPublicKeyXml,
        channel, novelId, ads, analyticsId, analytics, resourceHostOld, resourceHostNew, storePages, partnerBuildId,
        rigPackageExtension, caFile, contentUpdate, qqGroupPage, qqChatPage)

    static engine::Result<AppSettings> FromJson(std::string_view text);
    // Reads and checks the file; the reason names the file, never a key.
    static engine::Result<AppSettings> Load(const std::string& path);

    // Checks the forms of the keys: the payload key, the public key, the application key.
    engine::Status Validate() const;

    // Hands the keys to the cipher utilities and the rig extension to the
    // story code, and makes these the settings of the process.
    void Apply() const;

    // The settings in force; empty settings before Apply.
    static const AppSettings& Current();
};
