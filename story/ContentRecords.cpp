/*
 * Chooses between a node's main and alternative texts and works out which files the node needs in
 * the chapter cache. Reads and writes of a variant go through the same rule, so an edit lands in
 * the field that is shown. CacheInfo gathers background, audio and rig paths, asking SpinePath for
 * each character, which in turn needs the game-data map to be loaded.
 */
#include "story/ContentRecords.h"

#include "story/Constant.h"
#include "story/JGameDataMaps.h"

namespace {
// The rule shared by every text that exists as a main and an alternative text.
const std::string& SelectVariant(const std::string& main, const std::string& alternative)
{
    if (StoryConfig::IsHarmonious() || alternative.empty())
        return main;
    return alternative;
}

void AssignVariant(std::string& main, std::string& alternative, std::string text)
{
    // The same test as in SelectVariant; if the two differed, a new text would be written to a
    // field that is not read back.
    if (StoryConfig::IsHarmonious() || alternative.empty())
        main = std::move(text);
    else
        alternative = std::move(text);
}

std::string WithoutSpineMarker(std::string path)
{
    static const std::string marker = "_spine";
    // The search resumes at the point of removal, so repeated markers go too: "a_spine_spine.x"
    // becomes "a.x".
    for (size_t at = path.find(marker); at != std::string::npos; at = path.find(marker, at))
        path.erase(at, marker.size());
    return path;
}

bool IsScreenWord(const std::string& s)
{
    return s == Constant::CLEAR || s == Constant::FOLLOW || s == Constant::BG_BLACK || s == Constant::BG_WHITE;
}
}

std::optional<std::string> JRoleInfo::SpinePath() const
{
    if (roleid <= 0)
        return std::nullopt;
    JGameDataMaps* maps = StoryConfig::GameData();
    if (!maps)
        return std::nullopt;
    const JRoleInfo* entry = maps->GetCharacterMapByID(roleid);
    if (!entry)
        return std::nullopt;
    return WithoutSpineMarker(entry->spinecover);
}

const std::string& JBginfo::BgFile() const { return SelectVariant(bgfile, bgfile2); }
void JBginfo::SetBgFile(std::string file) { AssignVariant(bgfile, bgfile2, std::move(file)); }

const std::string& JConInfo::Cont() const { return SelectVariant(cont, cont2); }
void JConInfo::SetCont(std::string text) { AssignVariant(cont, cont2, std::move(text)); }

const JContentToCacheInfo& JConInfo::CacheInfo() const
{
    // The list is built once and kept, so background, sounds, voices, music and roles must be
    // final before the first call; later changes to them do not reach it.
    if (cacheInfo)
        return *cacheInfo;
    JContentToCacheInfo info;
    const std::string& bg = bginfo.BgFile();
    // Screen words name a plain colour or an instruction, not a picture, so there is no file to
    // load for them.
    if (!bg.empty() && !IsScreenWord(bg))
        info.Texture2DPath.emplace_back(bg, bg);
    for (const auto& s : sounds)
        if (!s.empty())
            info.AudioPath.emplace_back(s, s);
    for (const auto& v : voices)
        if (!v.empty())
            info.AudioPath.emplace_back(v, v);
    if (!bgmfile.empty() && bgmfile != Constant::FOLLOW && bgmfile != Constant::CLEAR)
        info.AudioPath.emplace_back(bgmfile, bgmfile);
    if (roledata.IsNotNull()) {
        auto addRole = [&](const JRoleInfo& role) {
            // A character without a catalogue entry or with an empty path is left out rather than
            // cached under an empty path.
            if (auto path = role.SpinePath(); path && !path->empty())
                info.RoleIds.emplace_back(std::to_string(role.roleid), *path);
        };
        addRole(roledata.say);
        for (const auto& role : roledata.to)
            addRole(role);
    }
    cacheInfo = std::move(info);
    return *cacheInfo;
}
