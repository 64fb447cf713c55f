/*
 * Decides which alternative a self-reading run takes at each fork and records what it read.
 * Configure clears the one shared instance and sets mode, seed and path; Pick then uses up one
 * path entry per recorded fork, while Verdict steers what a repeat of the same fork gets. The
 * recording calls fill the lists that TraceJson turns into text, and some also move mLastProgress,
 * which the explorer compares with the clock to detect a stall.
 */
#include "app/AutoplayPolicy.h"

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/Time.h"

AutoplayPolicy& AutoplayPolicy::Instance()
{
    static AutoplayPolicy policy;
    return policy;
}

void AutoplayPolicy::Reset() { *this = AutoplayPolicy(); }

void AutoplayPolicy::Configure(eMode mode, uint64_t seed, std::vector<int> path)
{
    // Clears everything, settings included, so it has to come before the new ones are stored.
    Reset();
    mMode = mode;
    mRandom.seed(seed);
    mPath = std::move(path);
}

std::optional<AutoplayPolicy::eMode> AutoplayPolicy::ModeNamed(const std::string& name)
{
    if (name == "first")
        return eMode::First;
    if (name == "random")
        return eMode::Random;
    if (name == "explore")
        return eMode::Explore;
    return std::nullopt;
}

bool AutoplayPolicy::ParsePath(const std::string& text, std::vector<int>& path)
{
    path.clear();
    if (text.empty())
        return true;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        // Four digits at most keep std::stoi within int range. Signs, spaces and empty items fail:
        // 0,,1 is refused after 0 has already gone into path.
        if (item.empty() || item.size() > 4 || item.find_first_not_of("0123456789") != std::string::npos)
            return false;
        path.push_back(std::stoi(item));
    }
    return true;
}

int AutoplayPolicy::Pick(const std::string& kind, int id, int count)
{
    // Nothing is recorded here, so no path entry is used up.
    if (count <= 0)
        return 0;
    std::string base = kind + ":" + std::to_string(id);
    int met = mSeen[base]++;
    // The first meeting of ask 12 is keyed ask:12 and the second ask:12#1; both share the history
    // kept under base.
    std::string key = met == 0 ? base : base + "#" + std::to_string(met);
    int took = 0;
    const size_t index = mForks.size();
    if (index < mPath.size()) {
        // The remainder keeps the entry in range: 5 at a fork of 3 takes 5 % 3 = 2.
        took = mPath[index] % count;
    } else if (mMode == eMode::Random) {
        took = static_cast<int>(std::uniform_int_distribution<int>(0, count - 1)(mRandom));
    } else if (met > 0) {
        // Asked again (a questioning retried, a choice refused): keep what
        // was right, try the next one after what was not.
        took = mRight.count(base) ? mLastTook[base] % count : (mLastTook[base] + 1) % count;
    }
    mLastTook[base] = took;
    // A verdict serves one repeat only. Where neither path nor random decides, 2 taken last out of
    // 3 gives 2 again if judged right, otherwise (2 + 1) % 3 = 0.
    mRight.erase(base);
    mForks.push_back({ key, count, took, mShown.size(), {} });
    // A fork met again is no progress: a loop of retries stalls like any loop.
    if (met == 0)
        mLastProgress = engine::Time::time;
    return took;
}

void AutoplayPolicy::Verdict(const std::string& kind, int id, bool right)
{
    const std::string base = kind + ":" + std::to_string(id);
    if (right)
        mRight.insert(base);
    else
        mRight.erase(base);
}

void AutoplayPolicy::Shown(int conid, int chapterid)
{
    mShown.push_back(conid);
    // Only a node new to this run counts as progress, so circling through known nodes still
    // stalls.
    if (mShownSet.insert(conid).second)
        mLastProgress = engine::Time::time;
    // Chapters 1, 1, 2, 1 are kept as 1, 2, 1.
    if (mChapters.empty() || mChapters.back() != chapterid)
        mChapters.push_back(chapterid);
}

void AutoplayPolicy::Committed(const std::vector<int>& opids)
{
    mCommitted.push_back(opids);
    // Only the latest fork can receive the options, and only a choice that has none yet; the
    // prefix test also matches repeats such as choice:7#1.
    if (!mForks.empty() && mForks.back().key.rfind("choice:", 0) == 0 && mForks.back().opids.empty())
        mForks.back().opids = opids;
}

void AutoplayPolicy::Clue(int clueid) { mClues.push_back(clueid); }

void AutoplayPolicy::Deduction(int conid, bool right)
{
    // Each deduction tried is the reader at work, not a stall: a search
    // through many combinations on a slow machine takes minutes (it gives
    // up by itself after a bounded number).
    mLastProgress = engine::Time::time;
    // A search through the combinations makes many wrong ones in a row: one is said.
    if (mDeductions.empty() || mDeductions.back() != std::make_pair(conid, right))
        mDeductions.emplace_back(conid, right);
}

void AutoplayPolicy::Ending(const std::string& kind, const std::string& title, int chapterid)
{
    mEndings.push_back({ kind, title, chapterid });
    mLastProgress = engine::Time::time;
}

void AutoplayPolicy::Note(const std::string& text) { mNotes.push_back(text); }

void AutoplayPolicy::Finish(const std::string& outcome, const std::string& detail, double simSeconds)
{
    // The first outcome stays, since the explorer's quit handler calls this again after a path has
    // ended.
    if (Finished())
        return;
    mOutcome = outcome;
    mDetail = detail;
    mSimSeconds = simSeconds;
}

std::string AutoplayPolicy::TraceJson() const
{
    nlohmann::ordered_json out;
    out["outcome"] = mOutcome.empty() ? "quit" : mOutcome;
    out["detail"] = mDetail;
    out["seconds"] = mSimSeconds;
    nlohmann::ordered_json forks = nlohmann::ordered_json::array();
    for (const auto& f : mForks) {
        nlohmann::ordered_json fork = { { "key", f.key }, { "count", f.count }, { "took", f.took }, { "at", f.at } };
        if (!f.opids.empty())
            fork["opids"] = f.opids;
        forks.push_back(fork);
    }
    out["forks"] = forks;
    out["shown"] = mShown;
    out["chapters"] = mChapters;
    out["committed"] = mCommitted;
    out["clues"] = mClues;
    nlohmann::ordered_json deductions = nlohmann::ordered_json::array();
    for (const auto& [conid, right] : mDeductions)
        deductions.push_back({ { "conid", conid }, { "right", right } });
    out["deductions"] = deductions;
    nlohmann::ordered_json endings = nlohmann::ordered_json::array();
    for (const auto& e : mEndings)
        endings.push_back({ { "kind", e.kind }, { "title", e.title }, { "chapterid", e.chapterid } });
    out["endings"] = endings;
    out["notes"] = mNotes;
    return out.dump(1);
}

bool AutoplayPolicy::WriteTrace(const std::string& path) const
{
    // The text goes to a neighbouring file that is renamed once complete, so path does not hold a
    // half-written trace. The inner block closes the stream before the rename.
    std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out)
            return false;
        out << TraceJson() << "\n";
        if (!out.flush())
            return false;
    }
    return std::rename(tmp.c_str(), path.c_str()) == 0;
}
