/*
 * Builds paths from the writable root, the packaged-assets root and the language folder. The root
 * is cached after its first use, while the language and the game-data name are taken from
 * GlobalGameConfig on each call and so follow its changes. GetDataDirectoryPath and
 * GetDataDirectoryFilesCachePath also create their directory, as do the file paths built on them;
 * the packaged-assets forms only build text.
 */
#include "startup/GlobalPath.h"

#include <filesystem>

#include "engine/core/Log.h"
#include "engine/platform/Paths.h"
#include "startup/GlobalGameConfig.h"

namespace {
std::string sPersistentDataPath;

std::string Sep() { return std::string(1, engine::Paths::Separator()); }

// An existing directory is no error. A failure is logged rather than thrown, and the caller still
// gets its path, so the trouble shows when the file is opened.
void EnsureDirectory(const std::string& path)
{
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    if (ec)
        engine::Log::Error("创建目录失败:" + path + " " + ec.message());
}

// A language without a code gives empty text, so the paths built from it have no language folder.
std::string LanguageFolder() { return GlobalGameConfig::LanguageTxt(GlobalGameConfig::Instance().Language); }

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
}

std::string GlobalPath::ToFileUrl(const std::string& path)
{
    static const char* hex = "0123456789ABCDEF";
    std::string out = FILE_REQUEST_PRE;
    out.reserve(out.size() + path.size() * 3);
    // Unsigned matters: as a negative char, a byte above 127 would index outside the hex table. A
    // space (0x20) becomes "%20" and the byte 0xE6 becomes "%E6".
    for (unsigned char c : path) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
            || c == '_' || c == '~' || c == '/';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string GlobalPath::FromFileUrl(const std::string& url)
{
    const std::string prefix = FILE_REQUEST_PRE;
    if (url.rfind(prefix, 0) != 0)
        return url;
    std::string out;
    for (size_t i = prefix.size(); i < url.size(); ++i) {
        int hi = -1, lo = -1;
        // Decodes only a "%" followed by two hex digits: "%41" gives 4 * 16 + 1 = 65, "A". Any
        // other "%" is copied as it stands. The bound on i + 2 keeps both digits inside the text.
        if (url[i] == '%' && i + 2 < url.size() && (hi = HexValue(url[i + 1])) >= 0 && (lo = HexValue(url[i + 2])) >= 0) {
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else {
            out += url[i];
        }
    }
    return out;
}

void GlobalPath::InitPersistentDataPath() { sPersistentDataPath = engine::Paths::PersistentDataPath(); }

// Fetches the root on demand, so a path asked for before InitPersistentDataPath still works.
const std::string& GlobalPath::PersistentDataPath()
{
    if (sPersistentDataPath.empty())
        InitPersistentDataPath();
    return sPersistentDataPath;
}

std::string GlobalPath::GetDataDirectoryPath(bool isRequest)
{
    std::string path = PersistentDataPath() + Sep();
    EnsureDirectory(path);
    return isRequest ? ToFileUrl(path) : path;
}

std::string GlobalPath::DataLanguageDirectory() { return PersistentDataPath() + Sep() + LanguageFolder() + Sep(); }

std::string GlobalPath::GetDataDirectoryFilesCachePath(bool isRequest)
{
    std::string path = DataLanguageDirectory() + FilesCachePath + Sep();
    EnsureDirectory(path);
    return isRequest ? ToFileUrl(path) : path;
}

std::string GlobalPath::AeetsLanguageDirectory() { return engine::Paths::StreamingAssetsPath() + Sep() + LanguageFolder() + Sep(); }

std::string GlobalPath::GetAssetsFilesCachePath(bool) { return AeetsLanguageDirectory() + FilesCachePath + Sep(); }

std::string GlobalPath::GetAssetsPath(bool) { return engine::Paths::StreamingAssetsPath() + Sep(); }

std::string GlobalPath::GetLanguageFileCacheName() { return LanguageFolder() + Sep() + FilesCachePath + Sep(); }

std::string GlobalPath::PATH_CONFIG() { return GetDataDirectoryPath(false) + NAME_CONFIG; }

std::string GlobalPath::PATH_RESDATA()
{
    // The name comes from the stored configuration, so it is checked before it is joined to the
    // cache directory. A rejected name is treated like an empty one.
    std::string name = GlobalGameConfig::Instance().mConfigData.LocalResInfo.GetReadDataPath();
    if (!engine::Paths::IsContainedRelativePath(name))
        name.clear();
    return GetDataDirectoryFilesCachePath(false) + name;
}

std::string GlobalPath::ErrorLogDirectory() { return GetDataDirectoryPath(false) + "errorLog/"; }
