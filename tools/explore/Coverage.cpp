/*
 * Measures a set of finished paths against the story graph and reports the result as text and as
 * JSON. Coverage::Of first gathers the ids and endings seen on the paths, then walks the graph and
 * sorts what it holds into reached, unreached and statically unreachable. What the graph calls
 * unreachable stays out of the totals, so a story with dead script can still be complete. Stalled
 * paths are kept as indices, so both report functions must get the same paths in the same order as
 * Of did.
 */
#include "tools/explore/Coverage.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>

namespace explore {

namespace {

using ojson = nlohmann::ordered_json;

std::string Where(const storyc::ScriptLocation& at) { return at.file + ":" + std::to_string(at.line); }

// The number after "kind:" in a fork key ("ask:123#1" → 123).
int IdOfKey(const std::string& key)
{
    // A key without a colon gives 0. atoi stops at the '#', so what follows it needs no cutting
    // off.
    size_t colon = key.find(':');
    return colon == std::string::npos ? 0 : std::atoi(key.c_str() + colon + 1);
}

// Kind and chapter must agree, while titles are compared only when both sides have one. One traced
// ending can therefore match several graph endings: without a title it matches each ending of its
// kind in its chapter.
bool Matches(const storyc::GraphEnding& e, const TraceEnding& t)
{
    if (e.kind != t.kind || e.chapterid != t.chapterid)
        return false;
    return e.title.empty() || t.title.empty() || e.title == t.title;
}

ojson NodeJson(const storyc::GraphNode& n)
{
    ojson j = { { "conid", n.conid }, { "at", Where(n.at) }, { "chapter", n.chapter }, { "text", n.text } };
    if (!n.label.empty())
        j["label"] = n.label;
    return j;
}

} // namespace

// Joins the numbers with commas, so { 0, 2 } reads "0,2". An empty path is spelled out in words so
// that the report has no blank there.
std::string PathResult::PathText() const
{
    std::string text;
    for (int p : path)
        text += (text.empty() ? "" : ",") + std::to_string(p);
    return text.empty() ? "(first everywhere)" : text;
}

// The sets filled from the paths must come first, since the counts below look things up in them.
// An item adds to `of` and then either to `reached` or to an unreached list, so the list is as
// long as the gap between the two counts. Choices are the exception and have no list: a missed one
// shows up among the nodes.
Coverage Coverage::Of(const storyc::StoryGraph& graph, const std::vector<PathResult>& paths)
{
    Coverage c;
    std::set<int> shown, chapters, opids, clues;
    std::set<std::pair<int, bool>> deductions;
    // These point into `paths`, which outlives the call.
    std::vector<const TraceEnding*> endings;
    std::map<int, std::vector<int>> optionsOf; // conid → opids in order
    for (const auto& o : graph.Options())
        optionsOf[o.conid].push_back(o.opid);
    for (size_t i = 0; i < paths.size(); ++i) {
        const PathResult& p = paths[i];
        shown.insert(p.trace.shown.begin(), p.trace.shown.end());
        chapters.insert(p.trace.chapters.begin(), p.trace.chapters.end());
        clues.insert(p.trace.clues.begin(), p.trace.clues.end());
        deductions.insert(p.trace.deductions.begin(), p.trace.deductions.end());
        for (const auto& committed : p.trace.committed)
            opids.insert(committed.begin(), committed.end());
        for (const auto& f : p.trace.forks) {
            opids.insert(f.opids.begin(), f.opids.end());
            // Here the option is found by its position among the node's options. With options 501
            // and 502 at node 123, the key "ask:123#1" and took 1 give 502. This relies on the
            // graph listing options in the order the alternatives are numbered. The range test
            // drops a negative or too large position.
            if (f.key.rfind("ask:", 0) == 0) {
                const auto& options = optionsOf[IdOfKey(f.key)];
                if (f.took >= 0 && static_cast<size_t>(f.took) < options.size())
                    opids.insert(options[static_cast<size_t>(f.took)]);
            }
        }
        for (const auto& e : p.trace.endings)
            endings.push_back(&e);
        // Such a path gets no entry in `why`, so the reports fall back on the outcome in its
        // trace. The `continue` keeps it from being added to `stalled` a second time below.
        if (!p.Ended()) {
            c.stalled.push_back(i);
            continue;
        }
        // The server ends a chapter with no way on as "to be continued": not an ending of the story.
        const TraceEnding* last = p.trace.endings.empty() ? nullptr : &p.trace.endings.back();
        // A path may record several endings; the last one decides. An "ending" outcome with no
        // recorded ending is a dead end too, with an empty title in the message.
        bool known = last && std::any_of(graph.Endings().begin(), graph.Endings().end(),
            [&](const storyc::GraphEnding& e) { return Matches(e, *last); });
        if (!known) {
            c.stalled.push_back(i);
            c.why[i] = "dead end — the reading stopped at \"" + (last ? last->title : std::string()) + "\", which is no ending of the story";
        }
    }
    std::set<int> reachableNodes;
    for (const auto& n : graph.Nodes()) {
        // Leaves before anything is counted, so an unreachable node adds no choice and no
        // deductions to the totals either.
        if (!n.reachable) {
            ojson j = NodeJson(n);
            j["what"] = "node";
            c.staticallyUnreachable.push_back(j);
            continue;
        }
        reachableNodes.insert(n.conid);
        ++c.nodes.of;
        if (shown.count(n.conid))
            ++c.nodes.reached;
        else
            c.unreachedNodes.push_back(NodeJson(n));
        if (n.optype) {
            ++c.choices.of;
            if (shown.count(n.conid))
                ++c.choices.reached;
        }
        // A reasoning node counts twice, once for each verdict. If paths only ever got it right,
        // it adds 1 reached of 2 and one "wrong" entry to the unreached list.
        if (n.anaid)
            for (bool right : { true, false }) {
                ++c.deductions.of;
                if (deductions.count({ n.conid, right })) {
                    ++c.deductions.reached;
                } else {
                    ojson j = NodeJson(n);
                    j["deduction"] = right ? "right" : "wrong";
                    c.unreachedDeductions.push_back(j);
                }
            }
    }
    for (const auto& o : graph.Options()) {
        // An option is judged by its node. An unreachable node is already listed, and its options
        // would only repeat that.
        if (!reachableNodes.count(o.conid))
            continue;
        ++c.options.of;
        if (opids.count(o.opid))
            ++c.options.reached;
        else
            c.unreachedOptions.push_back({ { "opid", o.opid }, { "conid", o.conid }, { "label", o.label }, { "title", o.title }, { "at", Where(o.at) } });
    }
    for (const auto& ch : graph.Chapters()) {
        // A chapter with a negative `first` goes into neither the totals nor a list.
        if (ch.first < 0)
            continue;
        if (!ch.reachable) {
            c.staticallyUnreachable.push_back({ { "what", "chapter" }, { "label", ch.label }, { "at", Where(ch.at) } });
            continue;
        }
        ++c.chapters.of;
        if (chapters.count(ch.chapterid))
            ++c.chapters.reached;
        else
            c.unreachedChapters.push_back({ { "label", ch.label }, { "title", ch.title }, { "at", Where(ch.at) } });
    }
    for (const auto& e : graph.Endings()) {
        ojson j = { { "kind", e.kind }, { "title", e.title }, { "chapter", e.chapter }, { "at", Where(e.at) } };
        if (!e.reachable) {
            j["what"] = "ending";
            j["whynot"] = e.whyNot;
            c.staticallyUnreachable.push_back(j);
            continue;
        }
        ++c.endings.of;
        bool hit = false;
        // Compares with the endings of all paths, not just the last of each, so an ending passed
        // on the way to a stall still counts as reached.
        for (const auto* t : endings)
            hit = hit || Matches(e, *t);
        if (hit)
            ++c.endings.reached;
        else
            c.unreachedEndings.push_back(j);
    }
    // There is no reachable test for clues: each one the graph lists counts towards the total.
    for (const auto& [id, text] : graph.Clues()) {
        ++c.clues.of;
        if (clues.count(id))
            ++c.clues.reached;
        else
            c.unreachedClues.push_back({ { "clueid", id }, { "text", text } });
    }
    return c;
}

// Choices need no test of their own: they are reachable nodes too, so full nodes mean full
// choices. A count of nothing is full (0 >= 0), so a story without clues can be complete. One
// stalled path is enough to make this false.
bool Coverage::Complete() const
{
    return nodes.Full() && options.Full() && endings.Full() && chapters.Full() && clues.Full() && deductions.Full() && stalled.empty();
}

namespace {

// Searches the graph for the last id the path showed. An id that has no node there is printed as a
// bare number.
std::string LastNodeText(const storyc::StoryGraph& graph, const PathResult& p)
{
    if (p.trace.shown.empty())
        return "before the first line";
    int last = p.trace.shown.back();
    for (const auto& n : graph.Nodes())
        if (n.conid == last)
            return "last line " + Where(n.at) + " \"" + n.text + "\" (chapter " + n.chapter + ")";
    return "last line " + std::to_string(last) + " (a reply)";
}

} // namespace

std::string CoverageTable(const Coverage& c, const std::vector<PathResult>& paths, const ExploreTimes& times,
    const storyc::StoryGraph& graph)
{
    std::ostringstream out;
    // Cannot drop below zero, because Of adds a path to `stalled` at most once: 10 paths with 3
    // stalled leave 7.
    size_t ended = paths.size() - c.stalled.size();
    out << "Explored " << paths.size() << " paths (" << ended << " ended at an ending, " << c.stalled.size()
        << " without one) with " << times.jobs << " at a time" << (times.cut ? ", cut at the path limit" : "") << "\n\n";
    // snprintf cuts a row off at the buffer size. The column widths here and in the loop below
    // must stay equal, or the numbers no longer line up with their headings.
    char row[160];
    std::snprintf(row, sizeof row, "%-10s %8s %10s\n", "", "reached", "reachable");
    out << row;
    for (auto [name, count] : std::initializer_list<std::pair<const char*, const CoverageCount*>> { { "chapters", &c.chapters },
             { "nodes", &c.nodes }, { "choices", &c.choices }, { "options", &c.options }, { "clues", &c.clues },
             { "deductions", &c.deductions }, { "endings", &c.endings } }) {
        std::snprintf(row, sizeof row, "%-10s %8zu %10zu%s\n", name, count->reached, count->of, count->Full() ? "" : "  ← missing");
        out << row;
    }
    // 3600 simulated seconds read in 120 s of wall time print as 60.0 minutes and 0.50 per second.
    // A wall time of zero prints 0 instead of dividing by it.
    const double minutes = times.simulatedSeconds / 60;
    std::snprintf(row, sizeof row, "\nwall time %.1f s; %.1f simulated minutes read (%.2f per wall-clock second)\n",
        times.wallSeconds, minutes, times.wallSeconds > 0 ? minutes / times.wallSeconds : 0.0);
    out << row;
    // Prints just the fields an item has, so it can serve lists of different shapes. With an empty
    // title it takes the item's own `what`, which the statically unreachable list needs because it
    // mixes nodes, chapters and endings.
    auto list = [&](const char* title, const std::vector<ojson>& items) {
        for (const auto& i : items) {
            out << "  " << (*title ? std::string(title) : i.value("what", std::string())) << " " << i.value("at", "");
            if (i.contains("label"))
                out << " " << i["label"].get<std::string>();
            if (i.contains("title") && !i["title"].get<std::string>().empty())
                out << " \"" << i["title"].get<std::string>() << "\"";
            if (i.contains("text"))
                out << " \"" << i["text"].get<std::string>() << "\"";
            if (i.contains("whynot"))
                out << ": " << i["whynot"].get<std::string>();
            out << "\n";
        }
    };
    if (!c.unreachedNodes.empty() || !c.unreachedOptions.empty() || !c.unreachedEndings.empty() || !c.unreachedChapters.empty()
        || !c.unreachedClues.empty() || !c.unreachedDeductions.empty()) {
        out << "\nNever reached:\n";
        list("chapter", c.unreachedChapters);
        list("node", c.unreachedNodes);
        list("option", c.unreachedOptions);
        list("ending", c.unreachedEndings);
        // Deductions and clues are printed by hand: `list` would not say right or wrong, and a
        // clue has an id and a text but no place in the script.
        for (const auto& i : c.unreachedDeductions)
            out << "  " << i["deduction"].get<std::string>() << " deduction at " << i["at"].get<std::string>() << " \""
                << i["text"].get<std::string>() << "\"\n";
        for (const auto& i : c.unreachedClues)
            out << "  clue " << i["clueid"].get<int>() << " \"" << i["text"].get<std::string>() << "\"\n";
    }
    if (!c.staticallyUnreachable.empty()) {
        out << "\nNo reader can reach (storyc lint says the same):\n";
        list("", c.staticallyUnreachable);
    }
    if (!c.stalled.empty()) {
        out << "\nPaths that ended without an ending:\n";
        // An entry in `why` wins over the trace, since there the client claimed an ending the
        // story does not have.
        for (size_t i : c.stalled)
            out << "  line " << paths[i].line << " path " << paths[i].PathText() << ": "
                << (c.why.count(i) ? c.why.at(i) : paths[i].trace.outcome + " — " + paths[i].trace.detail) << "; " << LastNodeText(graph, paths[i]) << (paths[i].log.empty() ? "" : "; log " + paths[i].log)
                << "\n";
    }
    return out.str();
}

nlohmann::ordered_json CoverageJson(const Coverage& c, const std::vector<PathResult>& paths, const ExploreTimes& times,
    const storyc::StoryGraph& graph)
{
    ojson out;
    out["complete"] = c.Complete();
    ojson coverage;
    for (auto [name, count] : std::initializer_list<std::pair<const char*, const CoverageCount*>> { { "chapters", &c.chapters },
             { "nodes", &c.nodes }, { "choices", &c.choices }, { "options", &c.options }, { "clues", &c.clues },
             { "deductions", &c.deductions }, { "endings", &c.endings } })
        coverage[name] = { { "reached", count->reached }, { "reachable", count->of } };
    out["coverage"] = coverage;
    out["unreached"] = { { "chapters", c.unreachedChapters }, { "nodes", c.unreachedNodes }, { "options", c.unreachedOptions },
        { "endings", c.unreachedEndings }, { "clues", c.unreachedClues }, { "deductions", c.unreachedDeductions } };
    out["staticallyUnreachable"] = c.staticallyUnreachable;
    ojson stalled = ojson::array();
    for (size_t i : c.stalled) {
        const PathResult& p = paths[i];
        // The outcome is replaced only in this array. The same path keeps "ending" in the `paths`
        // array below, so the two can differ for it.
        stalled.push_back({ { "line", p.line }, { "path", p.path }, { "outcome", c.why.count(i) ? "deadend" : p.trace.outcome },
            { "detail", c.why.count(i) ? c.why.at(i) : p.trace.detail },
            { "last", LastNodeText(graph, p) }, { "log", p.log } });
    }
    out["stalled"] = stalled;
    const double minutes = times.simulatedSeconds / 60;
    out["times"] = { { "wallSeconds", times.wallSeconds }, { "simulatedMinutes", minutes },
        { "simulatedMinutesPerWallSecond", times.wallSeconds > 0 ? minutes / times.wallSeconds : 0.0 }, { "jobs", times.jobs },
        { "cut", times.cut } };
    ojson list = ojson::array();
    // Holds all paths, ended or not, with `path` as an array of numbers; an empty one means the
    // first alternative everywhere.
    for (const auto& p : paths) {
        ojson endings = ojson::array();
        for (const auto& e : p.trace.endings)
            endings.push_back({ { "kind", e.kind }, { "title", e.title } });
        list.push_back({ { "line", p.line }, { "path", p.path }, { "outcome", p.trace.outcome }, { "detail", p.trace.detail },
            { "endings", endings }, { "simulatedSeconds", p.trace.seconds }, { "wallSeconds", p.wallSeconds } });
    }
    out["paths"] = list;
    return out;
}

} // namespace explore
