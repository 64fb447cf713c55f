/*
 * Turns story markup into displayable or plain text, adapts a node to the chosen names, and
 * supplies clock, delay and network helpers. Text passes through Convert, where the caller's
 * rewrites decide what becomes of the {big} and {clue:id} spans. ReplaceLeadName has to run before
 * PrepareShowText, which derives ShowText and TextLength from the node's current text.
 * SetServiceGapTime stores the difference between the local and server clocks in GamePrefs, and
 * GetReqTime applies it.
 */
#include "story/QznUtils.h"

#include <re2/re2.h>

#include <atomic>
#include <charconv>
#include <chrono>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Task.h"
#include "engine/platform/Network.h"
#include "story/GamePrefs.h"
#include "story/StoryConfig.h"

using engine::Log;

namespace {
// Braces are escaped: they are the story's own characters, not repetition.
// RE2's "." stops at "\n", so no span crosses a line.
const RE2& BigPattern()
{
    // The lazy .*? stops at the nearest closing tag, so {big}a{/big}b{big}c{/big} gives two spans,
    // not one. Being static, the pattern is compiled once, on first use.
    static const RE2 re(R"((?i)\{big\}(.*?)\{/big\})");
    return re;
}
const RE2& CluePattern()
{
    static const RE2 re(R"((?i)\{clue:(\d*?)\}(.*?)\{/clue\})");
    return re;
}
const RE2& ClueIdPattern()
{
    static const RE2 re(R"(\{clue:(\d*?)\})");
    return re;
}

std::string Convert(std::string_view origin, const char* bigRewrite, const char* clueRewrite)
{
    std::string text(origin);
    // Most lines carry no markup at all.
    if (text.find('{') == std::string::npos)
        return text;
    // The big rewrite keeps the inner text, so a clue inside {big} is still there for the second
    // pass.
    RE2::GlobalReplace(&text, BigPattern(), bigRewrite);
    RE2::GlobalReplace(&text, CluePattern(), clueRewrite);
    return text;
}

int Utf16Length(std::string_view s)
{
    int n = 0;
    for (unsigned char c : s) {
        if ((c & 0xC0) == 0x80)
            continue; // continuation byte
        // Gives the length in UTF-16 units, not bytes: a Latin letter or a common Chinese
        // character counts 1, an emoji stored in four bytes counts 2.
        n += (c >= 0xF0 && c <= 0xF7) ? 2 : 1; // four-byte sequences are surrogate pairs
    }
    return n;
}

int64_t ParseInt64(std::string_view s, int64_t fallback)
{
    int64_t v = 0;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // Accepts the text only if all of it is a number in range; an empty text, "12a" or an overflow
    // gives the fallback.
    return (!s.empty() && ec == std::errc() && ptr == s.data() + s.size()) ? v : fallback;
}

void ReplaceAll(std::string& text, std::string_view from, std::string_view to)
{
    if (from.empty())
        return;
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// The parameters are taken by value because the coroutine outlives the call that starts it; a
// reference could dangle after the wait.
engine::Task DelayStep(double seconds, std::function<void()> action, bool ignoreTimeScale)
{
    if (ignoreTimeScale)
        co_await engine::WaitRealtime(seconds);
    else
        co_await engine::WaitSeconds(seconds);
    if (action)
        action();
}
}

std::string QznUtils::ConverRichText(std::string_view origin)
{
    // In the clue pattern group 1 is the id and group 2 the words, so \2 drops the id:
    // {clue:7}key{/clue} shows a red "key".
    return Convert(origin, "<color=#FFD800><size=45>\\1</size></color>", "<color=#ff0000>\\2</color>");
}

std::string QznUtils::ConverNormalText(std::string_view origin) { return Convert(origin, "\\1", "\\2"); }

std::string QznUtils::PlainText(std::string_view shown)
{
    static const RE2 richTag(R"((?i)</?(?:color|size|b|i|u|s)(?:=[^<>]*)?>)");
    static const RE2 pageBreak(R"((?i)\{split\})");
    std::string text = ConverNormalText(shown);
    // ConverNormalText removes only big and clue tags; rich-text tags and page breaks are left for
    // the two steps here. Thus "<b>Hi</b>{split}{big}you{/big}" becomes "Hiyou".
    if (text.find('<') != std::string::npos)
        RE2::GlobalReplace(&text, richTag, "");
    if (text.find('{') != std::string::npos)
        RE2::GlobalReplace(&text, pageBreak, "");
    return text;
}

int QznUtils::CaculateDilogLength(std::string_view dialog) { return Utf16Length(ConverNormalText(dialog)); }

int QznUtils::HasDebris(std::string_view origin)
{
    re2::StringPiece found;
    // The first clue tag decides: "{clue:12}" gives 12. An empty id, as in "{clue:}", still
    // matches but gives 0, the same as no clue or an id too large for int.
    if (!RE2::PartialMatch(re2::StringPiece(origin.data(), origin.size()), ClueIdPattern(), &found))
        return 0;
    std::string_view digits(found.data(), found.size());
    int v = 0;
    auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
    return (!digits.empty() && ec == std::errc() && ptr == digits.data() + digits.size()) ? v : 0;
}

std::string QznUtils::FormatTextColorSize(std::string_view text, std::string_view color, int textSize)
{
    return "<size=" + std::to_string(textSize) + "><color=" + std::string(color) + ">" + std::string(text) + "</color></size>";
}

void QznUtils::PrepareShowText(JConInfo& con)
{
    const std::string& text = con.Cont();
    // The length comes from the text without big and clue tags, not from ShowText, whose colour
    // and size tags would be counted as characters.
    con.TextLength = CaculateDilogLength(text);
    con.ShowText = ConverRichText(text);
}

void QznUtils::ReplaceLeadName(JConInfo& con, const JRoleName& lead, const std::vector<JRoleName>& chosenNames)
{
    // Leaves early when the name does not occur, so the node's text is rewritten only where
    // needed.
    if (lead.rolename.empty() || chosenNames.empty() || con.Cont().find(lead.rolename) == std::string::npos)
        return;
    for (const auto& chosen : chosenNames) {
        if (chosen.roleid != lead.roleid)
            continue;
        // Works on a copy, since Cont() returns a const reference to the node's own field; SetCont
        // then writes the result back.
        std::string text = con.Cont();
        ReplaceAll(text, lead.rolename, chosen.rolename);
        con.SetCont(std::move(text));
        return;
    }
}

void QznUtils::ApplyRevealedName(JConInfo& con, const std::vector<JRoleName>& revealedNames)
{
    if (con.roledata.say.roleid <= 0)
        return;
    for (const auto& revealed : revealedNames) {
        // Changes the speaker's name in this node only; the first entry with the same role id
        // wins.
        if (revealed.roleid == con.roledata.say.roleid) {
            con.roledata.say.name = revealed.rolename;
            return;
        }
    }
}

int64_t QznUtils::GetCurrTimeLong()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::string QznUtils::GetCurrTime() { return std::to_string(GetCurrTimeLong()); }

void QznUtils::SetServiceGapTime(std::string_view time)
{
    if (time.empty())
        return;
    // INT64_MIN marks an unreadable time, since 0 would be a valid number.
    int64_t server = ParseInt64(time, INT64_MIN);
    if (server == INT64_MIN) {
        Log::Warning("服务器时间无法读取:" + std::string(time));
        return;
    }
    // With local time 10000 and server time 9400 the stored gap is 600; at local time 12000
    // GetReqTime then gives 11400, the server's time.
    GamePrefs::SetConfigTime(std::to_string(GetCurrTimeLong() - server));
}

std::string QznUtils::GetReqTime()
{
    return std::to_string(GetCurrTimeLong() - ParseInt64(GamePrefs::GetConfigTime(), 0));
}

int64_t QznUtils::GetStartReadTime(std::string_view uid) { return ParseInt64(GamePrefs::GetStartTime(uid), 0); }

int64_t QznUtils::GetCurrReadTimeLong()
{
    int64_t start = GetStartReadTime(StoryConfig::CurrentUserId());
    // Without a start time the subtraction would give the whole time since 1970, so 0 is returned
    // instead.
    return start <= 0 ? 0 : GetCurrTimeLong() - start;
}

std::string QznUtils::GetCurrReadTime()
{
    int64_t start = GetStartReadTime(StoryConfig::CurrentUserId());
    if (start <= 0)
        return "0";
    return StoryConfig::FormatElapsed(GetCurrTimeLong() - start);
}

engine::CoroutineId QznUtils::DelayToDo(engine::Component* component, double seconds, std::function<void()> action, bool ignoreTimeScale)
{
    // Without a component there is nothing to run the coroutine: the action is dropped and 0 is
    // returned.
    if (!component)
        return 0;
    return component->StartCoroutine(DelayStep(seconds, std::move(action), ignoreTimeScale));
}

std::string QznUtils::getSpineSuffix(bool hasPoint)
{
#if defined(_WIN32)
    const char* platform = "w";
#elif defined(__ANDROID__)
    const char* platform = "a";
#else
    const char* platform = "i";
#endif
    return (hasPoint ? "." : "") + StoryConfig::RigPackageExtension() + platform;
}

bool QznUtils::HasNetwork()
{
    // Asked before many requests; the kind of network is logged when it changes.
    static std::atomic<int> logged { -1 };
    const auto reach = engine::Network::Reachability();
    // exchange stores the new kind and returns the previous one in a single step, so of several
    // threads seeing the same change only one logs it.
    const bool changed = logged.exchange(static_cast<int>(reach)) != static_cast<int>(reach);
    switch (reach) {
    case engine::eNetworkReachability::ReachableViaCarrierDataNetwork:
        if (changed)
            Log::Info("当前使用的是移动网络");
        return true;
    case engine::eNetworkReachability::ReachableViaLocalAreaNetwork:
        if (changed)
            Log::Info("当前使用的是：WiFi");
        return true;
    default:
        // Logged on each call while offline, unlike the two connected cases. The state was still
        // recorded above, so reconnecting is logged as a change.
        Log::Error("当前没有联网");
        return false;
    }
}

void QznUtils::ExitApp() { engine::Engine::Instance().Quit(); }
