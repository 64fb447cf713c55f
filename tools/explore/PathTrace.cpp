/*
 * Turns a client's JSON trace into a PathTrace and replays it against the story, giving each fork
 * a string for the state it was met in and a list of its alternatives. A StateModel is built once
 * from the script, its compiled ids and the graph; Forks is const and can then serve trace after
 * trace. The constructor works backwards through the graph to find what still matters from each
 * node on, and Forks leaves everything else out of the state. The model holds pointers into the
 * StoryScript, so the script must outlive it unchanged.
 */
#include "tools/explore/PathTrace.h"

#include <algorithm>

#include "app/AutoplayCombinations.h"

namespace explore {

// A missing field takes its default, but one of the wrong type makes value() throw and ends in the
// malformed error. Forks, deductions and endings are appended, so pass an empty PathTrace; after a
// false return it may be partly filled.
bool PathTrace::Parse(const std::string& text, PathTrace& out, std::string& error)
{
    // With exceptions turned off, text that cannot be parsed gives a discarded value, which is no
    // object and so fails the test below.
    auto j = nlohmann::json::parse(text, nullptr, false);
    if (!j.is_object()) {
        error = "the trace is not JSON";
        return false;
    }
    try {
        out.outcome = j.value("outcome", "");
        out.detail = j.value("detail", "");
        out.seconds = j.value("seconds", 0.0);
        for (const auto& f : j.value("forks", nlohmann::json::array())) {
            TraceFork fork;
            fork.key = f.value("key", "");
            fork.count = f.value("count", 0);
            fork.took = f.value("took", 0);
            fork.at = f.value("at", size_t { 0 });
            fork.opids = f.value("opids", std::vector<int> {});
            out.forks.push_back(std::move(fork));
        }
        out.shown = j.value("shown", std::vector<int> {});
        out.chapters = j.value("chapters", std::vector<int> {});
        out.committed = j.value("committed", std::vector<std::vector<int>> {});
        out.clues = j.value("clues", std::vector<int> {});
        for (const auto& d : j.value("deductions", nlohmann::json::array()))
            out.deductions.emplace_back(d.value("conid", 0), d.value("right", false));
        for (const auto& e : j.value("endings", nlohmann::json::array()))
            out.endings.push_back({ e.value("kind", ""), e.value("title", ""), e.value("chapterid", 0) });
        out.notes = j.value("notes", std::vector<std::string> {});
    } catch (const nlohmann::json::exception& e) {
        error = std::string("the trace is malformed: ") + e.what();
        return false;
    }
    return true;
}

StateModel::StateModel(const storyc::StoryScript& story, const storyc::CompiledStory& compiled, const storyc::StoryGraph& graph)
{
    // Serves as a set: only its keys are looked up.
    std::map<int, std::set<int>> deadly; // skuid of attributes that can kill
    for (const auto& attr : story.attributes) {
        mAttrBounds[attr.skuid] = { attr.initial, attr.maxvalue };
        if (attr.deathat)
            deadly[attr.skuid];
    }
    std::map<int, Live> uses; // conid → what its own line uses
    // Only op 1 subtracts (see Apply), so no other effect makes an attribute matter here.
    auto lowers = [&](const std::vector<storyc::ScriptEffect>& effects, Live& use) {
        for (const auto& e : effects)
            if (e.op == 1 && deadly.count(e.skuid))
                use.attrs.insert(e.skuid);
    };
    auto tests = [&](const std::vector<storyc::ScriptConditionTerm>& when, Live& use) {
        for (const auto& t : when) {
            if (t.kind == "attr")
                use.attrs.insert(t.value);
            if (t.kind == "chose" || t.kind == "notchose")
                if (auto it = compiled.optionIds.find(t.node + "." + t.option); it != compiled.optionIds.end())
                    use.opids.insert(it->second);
        }
    };
    for (const auto& chapter : story.chapters) {
        auto id = compiled.chapterIds.find(chapter.label);
        if (id == compiled.chapterIds.end())
            continue;
        auto contents = compiled.contents.find(id->second);
        if (contents == compiled.contents.end())
            continue;
        // Script nodes and compiled contents are paired by index, so both must list a chapter's
        // nodes in the same order.
        for (size_t i = 0; i < chapter.nodes.size() && i < contents->second.size(); ++i) {
            const storyc::ScriptNode& node = chapter.nodes[i];
            const JConInfo& con = contents->second[i];
            mNodes[con.conid] = &node;
            mNodeChapter[con.conid] = id->second;
            if (i == 0)
                mChapterStarts.insert(con.conid);
            Live& use = uses[con.conid];
            lowers(node.effects, use);
            for (const auto& b : node.branches)
                tests(b.when, use);
            // What the exits test is booked on the last node; the backward pass below carries it
            // to the earlier ones.
            if (i + 1 == chapter.nodes.size())
                for (const auto& exit : chapter.exits)
                    tests(exit.when, use);
            if (node.choice) {
                Choice c { &*node.choice, {} };
                // Kept in option order, since Alternatives and ResultOf use a position here as an
                // index into the script's options.
                for (const auto& o : con.optionlist)
                    c.opids.push_back(o.opid);
                mChoices[con.conid] = std::move(c);
                for (const auto& o : node.choice->options)
                    lowers(o.result.effects, use);
                for (const auto& r : node.choice->combinations)
                    lowers(r.effects, use);
            }
        }
    }
    // What matters from a node on: its own uses and everything after it.
    const auto& nodes = graph.Nodes();
    std::vector<Live> live(nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i)
        live[i] = uses[nodes[i].conid];
    // Repeats until no set grows, because loops in the graph may need several passes. Going down
    // from the last index settles a chain 0, 1, 2 quickly: if node 2 tests attribute 7, node 1
    // takes it and then node 0 in the same pass, and the next pass finds nothing new. Sets only
    // gain members, so comparing sizes is enough.
    for (bool grew = true; grew;) {
        grew = false;
        for (size_t i = nodes.size(); i-- > 0;)
            for (int j : nodes[i].next) {
                size_t before = live[i].attrs.size() + live[i].opids.size();
                live[i].attrs.insert(live[static_cast<size_t>(j)].attrs.begin(), live[static_cast<size_t>(j)].attrs.end());
                live[i].opids.insert(live[static_cast<size_t>(j)].opids.begin(), live[static_cast<size_t>(j)].opids.end());
                grew = grew || live[i].attrs.size() + live[i].opids.size() != before;
            }
    }
    for (size_t i = 0; i < nodes.size(); ++i)
        mLive[nodes[i].conid] = std::move(live[i]);
}

// Each effect is clamped before the next, so their order counts: from 3 with a maximum of 5, minus
// 4 and then plus 2 gives 0 and then 2, not 1. Attributes the story does not declare are skipped.
void StateModel::Apply(const std::vector<storyc::ScriptEffect>& effects, std::map<int, int>& attrs) const
{
    for (const auto& e : effects) {
        auto bounds = mAttrBounds.find(e.skuid);
        if (bounds == mAttrBounds.end())
            continue;
        int& v = attrs.try_emplace(e.skuid, bounds->second.first).first->second;
        v += e.op == 1 ? -e.num : e.num;
        // std::clamp needs an upper bound that is not below the lower one, hence the max with 0.
        v = std::clamp(v, 0, std::max(0, bounds->second.second));
    }
}

// Finds the script result the picked options lead to; null when none fits or an opid does not
// belong to this choice.
const storyc::ScriptResult* StateModel::ResultOf(const Choice& c, const std::vector<int>& opids) const
{
    std::vector<std::string> labels;
    for (int opid : opids) {
        auto it = std::find(c.opids.begin(), c.opids.end(), opid);
        if (it == c.opids.end())
            return nullptr;
        size_t index = static_cast<size_t>(it - c.opids.begin());
        if (index < c.choice->options.size())
            labels.push_back(c.choice->options[index].label);
    }
    // Without combinations the first picked option alone decides.
    if (c.choice->combinations.empty()) {
        for (size_t i = 0; i < c.choice->options.size() && i < c.opids.size(); ++i)
            if (!opids.empty() && c.opids[i] == opids.front())
                return &c.choice->options[i].result;
        return nullptr;
    }
    const storyc::ScriptResult* fallback = nullptr;
    // An exact match wins wherever the fallback stands in the list, so the fallback is only
    // remembered here. Picks b, a match a result for a, b unless that result is ordered.
    for (const auto& r : c.choice->combinations) {
        if (r.fallback) {
            fallback = fallback ? fallback : &r;
            continue;
        }
        if (r.options.size() != labels.size())
            continue;
        bool same = r.ordered ? r.options == labels
                              : std::is_permutation(r.options.begin(), r.options.end(), labels.begin(), labels.end());
        if (same)
            return &r;
    }
    return fallback;
}

namespace {
// atoi stops at the first character that is no digit, so a fork met again, "choice:12#2", still
// gives 12.
int IdOf(const std::string& key) { return std::atoi(key.c_str() + key.find(':') + 1); }
bool Kind(const std::string& key, const char* kind) { return key.rfind(kind, 0) == 0; }
}

// Gives one entry per alternative number, in order. A choice without combinations, and a kind not
// handled below, keeps that number as its class, so its alternatives stay apart.
std::vector<ForkAlternative> StateModel::Alternatives(const TraceFork& fork) const
{
    std::vector<ForkAlternative> out;
    auto c = mChoices.find(IdOf(fork.key));
    for (int a = 0; a < fork.count; ++a) {
        ForkAlternative alt { std::to_string(a), {} };
        if (c != mChoices.end() && Kind(fork.key, "choice:")) {
            const Choice& choice = c->second;
            if (!choice.choice->combinations.empty()) {
                // The alternative's number indexes this list, whose entries hold option indexes; a
                // number past its end leaves opids empty.
                auto combos = AutoplayCombinations(choice.opids.size());
                if (static_cast<size_t>(a) < combos.size())
                    for (size_t index : combos[static_cast<size_t>(a)])
                        alt.opids.push_back(choice.opids[index]);
                // Combinations that come to the same result read on the same way.
                const storyc::ScriptResult* r = ResultOf(choice, alt.opids);
                alt.what = r ? "result@" + std::to_string(r->at.line) + (r->fallback ? "*" : "") : "none";
            } else if (static_cast<size_t>(a) < choice.opids.size()) {
                alt.opids.push_back(choice.opids[static_cast<size_t>(a)]);
            }
        } else if (c != mChoices.end() && Kind(fork.key, "ask:")) {
            const auto& options = c->second.choice->options;
            if (static_cast<size_t>(a) < c->second.opids.size())
                alt.opids.push_back(c->second.opids[static_cast<size_t>(a)]);
            alt.what = static_cast<size_t>(a) < options.size() && options[static_cast<size_t>(a)].result.right ? "right" : "wrong";
        } else if (Kind(fork.key, "reason:")) {
            alt.what = a == 0 ? "right" : "wrong first";
        }
        out.push_back(std::move(alt));
    }
    return out;
}

// Returns one entry per fork, in the trace's order. A state is taken before the fork's own choice
// is applied, so it holds for each of its alternatives.
std::vector<ForkInfo> StateModel::Forks(const PathTrace& trace) const
{
    std::map<int, int> attrs;
    for (const auto& [skuid, bounds] : mAttrBounds)
        attrs[skuid] = bounds.first;
    std::set<int> chosen;
    int chapter = 0, right = 0, wrong = 0;
    std::vector<ForkInfo> out;
    size_t fork = 0;
    // With attribute 7 at 3, option 41 chosen and one right answer, all still live, this reads
    // "7=3,|41,|1/0". A conid missing from mLive filters nothing, which keeps states apart instead
    // of merging them. Both containers are sorted, so equal states give equal strings.
    auto state = [&](int conid) {
        auto live = mLive.find(conid);
        std::string s;
        for (const auto& [skuid, value] : attrs)
            if (live == mLive.end() || live->second.attrs.count(skuid))
                s += std::to_string(skuid) + "=" + std::to_string(value) + ",";
        s += "|";
        for (int o : chosen)
            if (live == mLive.end() || live->second.opids.count(o))
                s += std::to_string(o) + ",";
        return s + "|" + std::to_string(right) + "/" + std::to_string(wrong);
    };
    // The cursor is shared between calls and only moves on, so no fork is handled twice. A fork
    // with at 2 waits until the second node's effects are applied.
    auto forksAt = [&](size_t shown) {
        for (; fork < trace.forks.size() && trace.forks[fork].at <= shown; ++fork) {
            const TraceFork& f = trace.forks[fork];
            const int at = shown > 0 && shown <= trace.shown.size() ? trace.shown[shown - 1] : 0;
            // A wrong deduction changes nothing the story remembers: one try covers it.
            out.push_back({ Kind(f.key, "reason:") ? std::string("any") : state(at), Alternatives(f) });
            auto c = mChoices.find(IdOf(f.key));
            if (Kind(f.key, "choice:") && c != mChoices.end()) {
                if (const storyc::ScriptResult* r = ResultOf(c->second, f.opids))
                    Apply(r->effects, attrs);
                chosen.insert(f.opids.begin(), f.opids.end());
            } else if (Kind(f.key, "ask:") && c != mChoices.end()) {
                const auto& options = c->second.choice->options;
                // An answer number outside the options counts as wrong.
                bool isRight = f.took >= 0 && static_cast<size_t>(f.took) < options.size() && options[static_cast<size_t>(f.took)].result.right;
                ++(isRight ? right : wrong);
            }
        }
    };
    forksAt(0);
    for (size_t k = 0; k < trace.shown.size(); ++k) {
        const int conid = trace.shown[k];
        // A questioning counts its answers from the chapter's start (again after a lost one).
        auto ch = mNodeChapter.find(conid);
        // The first-node test catches the same chapter begun again, which comparing chapter ids
        // would miss.
        if ((ch != mNodeChapter.end() && ch->second != chapter) || mChapterStarts.count(conid)) {
            chapter = ch != mNodeChapter.end() ? ch->second : chapter;
            right = wrong = 0;
        }
        if (auto n = mNodes.find(conid); n != mNodes.end())
            Apply(n->second->effects, attrs);
        forksAt(k + 1);
    }
    forksAt(trace.shown.size() + 1);
    // out has one entry per fork handled, so its size is the index of the next one. This covers
    // forks the replay did not get to and keeps the result as long as trace.forks.
    while (out.size() < trace.forks.size())
        out.push_back({ state(0), Alternatives(trace.forks[out.size()]) });
    return out;
}

} // namespace explore
