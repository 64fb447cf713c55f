#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

// How a run that reads by itself (--autoplay) decides at each fork of the
// story: a choice's options, a questioning round's answers, a reasoning
// node's deduction (the right one, or a wrong one first), a death's revive.
// "first" takes the first alternative everywhere; "random" a seeded random
// one; "explore" follows a given path (the alternative to take at each fork
// in the order the forks come), takes the first alternative past its end,
// and writes down what it read: the forks with their alternatives, the nodes,
// options, clues, chapters and endings, and how the run ended. The explorer
// (tools/explore) reads the story path after path that way.
class AutoplayPolicy {
public:
    enum class eMode { First, Random, Explore };

    static AutoplayPolicy& Instance();
    // Back to "first" with nothing recorded.
    void Reset();
    void Configure(eMode mode, uint64_t seed, std::vector<int> path);
    static std::optional<eMode> ModeNamed(const std::string& name);

    eMode Mode() const { return mMode; }
    bool Exploring() const { return mMode == eMode::Explore; }

    // The alternative (0 … count-1) to take at this fork; `kind` says what
    // the fork is ("choice", "ask", "reason", "death"), `id` the node or chapter.
    // A fork met again on the same path (a questioning asked again) does not
    // repeat what it took last time unless the path says so.
    int Pick(const std::string& kind, int id, int count);

    // The verdict on the alternative last taken at this fork (a questioning
    // answer): met again, a right one is kept and a wrong one not.
    void Verdict(const std::string& kind, int id, bool right);

    // What was read.
    void Shown(int conid, int chapterid);
    // The options committed at the choice just decided.
    void Committed(const std::vector<int>& opids);
    void Clue(int clueid);
    // A deduction made at a reasoning node, and whether it was the right one
    // (progress, as a line shown is).
    void Deduction(int conid, bool right);
    void Ending(const std::string& kind, const std::string& title, int chapterid);
    void Note(const std::string& text);
    // How the run ended: "ending", "stall", "error" … with a line about it.
    void Finish(const std::string& outcome, const std::string& detail, double simSeconds);
    bool Finished() const { return !mOutcome.empty(); }
    // Seconds (of the run's clock) since the path last read something new.
    double LastProgress() const { return mLastProgress; }
    void Progress(double now) { mLastProgress = now; }
    int LastShown() const { return mShown.empty() ? 0 : mShown.back(); }

    // The record of the run as JSON text.
    std::string TraceJson() const;
    bool WriteTrace(const std::string& path) const;

    // Parses "0,2,1" into a path; false for anything else.
    static bool ParsePath(const std::string& text, std::vector<int>& path);

private:
    struct Fork {
        std::string key;
        int count = 0;
        int took = 0;
        size_t at = 0; // nodes shown before it
        std::vector<int> opids; // a choice: the options committed
    };
    eMode mMode = eMode::First;
    std::mt19937_64 mRandom;
    std::vector<int> mPath;
    std::vector<Fork> mForks;
    std::map<std::string, int> mSeen; // fork key → times met
    std::map<std::string, int> mLastTook;
    std::set<std::string> mRight; // forks whose last pick was judged right
    std::vector<int> mShown;
    std::set<int> mShownSet;
    std::vector<int> mChapters;
    std::vector<std::vector<int>> mCommitted;
    std::vector<int> mClues;
    std::vector<std::pair<int, bool>> mDeductions;
    struct EndingSeen {
        std::string kind, title;
        int chapterid = 0;
    };
    std::vector<EndingSeen> mEndings;
    std::vector<std::string> mNotes;
    std::string mOutcome, mDetail;
    double mSimSeconds = 0;
    double mLastProgress = 0;
};
