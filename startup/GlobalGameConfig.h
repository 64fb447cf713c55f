#pragma once
#include <functional>
#include <string>

#include "engine/core/Result.h"
#include "startup/ConfigData.h"
#include "story/JGameDataMaps.h"

enum class eLanguage {
    English = 0,
    ChineseSimplified = 1,
    ChineseTraditional = 2,
    Japanese = 3,
};

// The process-wide configuration: "config.json", the game-data maps, the
// language and the extra-episode flag. Loaded and written by start-up
// workers and by the main thread, never both at once, so it has no lock.
class GlobalGameConfig {
public:
    static GlobalGameConfig& Instance();

    static constexpr const char* NAME_CONFIG = "config.json";

    ConfigData mConfigData;
    JGameDataMaps mResData;
    bool IsDlc = false;
    // The reader stays logged in across starts: the stored login is kept
    // until the server refuses its token or the reader logs out (the
    // desktop's scene sets it). Off, a run starts logged out.
    static inline bool KeepLogin = false;
    eLanguage Language = eLanguage::ChineseSimplified;

    // "EN", "CS", "CT"; an unknown language logs and yields empty text.
    static std::string LanguageTxt(eLanguage language);

    // Loads "config.json" (or writes a new one), starts logged out unless the
    // login is kept, then loads
    // the game data. A configuration that is not JSON is put aside as
    // "config.json.damaged" and replaced by a new one, so start-up goes on
    // and takes the packaged versions again.
    engine::Status InitData();
    // Loads the game-data maps from PATH_RESDATA; keeps the old maps on failure.
    bool InitResData();
    // Replaces "config.json" atomically: a crash leaves the old or the new file.
    engine::Status WriteConfig();
    void Logout();

    bool IsLogin() const;
    std::string GetUserId() const;
    bool ISAppleCheck() const;
    bool ISAndroidCheck() const;
    bool IsHarmonious() const;
    JGameDataMaps& CurrResData() { return mResData; }

    // Clears the analytics user on logout; set by the analytics component.
    std::function<void()> OnLogout;

    // Back to a new configuration and empty maps, for tests.
    void Reset();

private:
    GlobalGameConfig();
};
