/*
 * Flattens every non-root chapter's lines into one vector and links them by index into a directed
 * graph. Build creates all nodes, then AddEdgesOf fills each node's next and endings, and
 * Propagate runs last because it walks those finished links. It goes forwards from the roots to
 * mark what is reachable, then backwards from the endings to mark what can end. Lookups that fail
 * give -1, and the callers here drop such an edge, so an unresolved jump leaves no link. ToJson
 * and ChaptersAfter only read the result.
 */
#include "tools/storyc/StoryGraph.h"

#include <algorithm>
#include <deque>

#include "story/StoryEnums.h"
#include "tools/storyc/ScriptText.h"

namespace storyc {

namespace {

constexpr int kContinueEnding = 4;
constexpr size_t kTextChars = 24;

// Shortens a line's text to at most kTextChars code points, adding an ellipsis only when something
// was cut. A text of exactly 24 characters ends with i equal to plain.size() and comes back whole.
std::string Excerpt(const std::string& text)
{
    std::string plain = PlainText(text);
    // Cut at a character boundary after kTextChars code points.
    size_t chars = 0, i = 0;
    while (i < plain.size() && chars < kTextChars) {
        unsigned char c = static_cast<unsigned char>(plain[i]);
        // The lead byte of a UTF-8 sequence gives its length: 0x41 advances by 1, 0xC3 by 2, 0xE2
        // by 3 and 0xF0 by 4. A sequence cut short at the end can push i past the size, and then
        // the text is returned uncut.
        i += c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        ++chars;
    }
    return i < plain.size() ? plain.substr(0, i) + "…" : plain;
}

const char* EndingKind(const ScriptExit& exit)
{
    switch (exit.kind) {
    case ScriptExit::Kind::Ending: return "ending";
    case ScriptExit::Kind::Death: return "death";
    case ScriptExit::Kind::Fail: return "fail";
    case ScriptExit::Kind::AskFail: return "askfail";
    case ScriptExit::Kind::Next: break;
    }
    return "";
}

nlohmann::ordered_json Where(const ScriptLocation& at) { return at.file + ":" + std::to_string(at.line); }

bool Jumps(const ScriptResult& r) { return !r.jump.empty(); }

} // namespace

const GraphChapter* StoryGraph::ChapterByLabel(const std::string& label) const
{
    auto it = mChapterIndex.find(label);
    return it == mChapterIndex.end() ? nullptr : &mChapters[it->second];
}

// Returns -1 both for an unknown label and for a chapter without lines in the graph, so callers
// must test for >= 0 before using it as an index.
int StoryGraph::ChapterStart(const std::string& chapter) const
{
    const GraphChapter* c = ChapterByLabel(chapter);
    return c ? c->first : -1;
}

// Node labels are looked up across the whole story, so a known label wins whatever chapter is
// given. The chapter serves only as the fallback when the label is empty or unknown.
int StoryGraph::NodeAt(const std::string& chapter, const std::string& label) const
{
    if (label.empty())
        return ChapterStart(chapter);
    auto it = mLabelNode.find(label);
    return it == mLabelNode.end() ? ChapterStart(chapter) : it->second;
}

StoryGraph StoryGraph::Build(const StoryScript& story, const CompiledStory& compiled)
{
    StoryGraph g;
    for (const auto& clue : story.clues)
        g.mClues[clue.clueid] = clue.text;
    // Nodes first, so that every jump has somewhere to land.
    for (const auto& chapter : story.chapters) {
        GraphChapter c;
        c.label = chapter.label;
        c.title = chapter.title;
        c.type = chapter.type;
        c.egg = chapter.egg;
        c.at = chapter.at;
        auto id = compiled.chapterIds.find(chapter.label);
        c.chapterid = id == compiled.chapterIds.end() ? 0 : id->second;
        // Taken before the push_back at the end of the loop body, so the current size is the index
        // this chapter will get.
        g.mChapterIndex[chapter.label] = g.mChapters.size();
        if (!chapter.isRoot && !chapter.nodes.empty()) {
            c.first = static_cast<int>(g.mNodes.size());
            auto contents = compiled.contents.find(c.chapterid);
            for (size_t i = 0; i < chapter.nodes.size(); ++i) {
                const ScriptNode& node = chapter.nodes[i];
                GraphNode n;
                n.chapterid = c.chapterid;
                n.chapter = chapter.label;
                n.label = node.label;
                n.type = node.type;
                n.optype = node.choice ? node.choice->optype : 0;
                n.anaid = node.anaid;
                n.text = Excerpt(node.text);
                n.at = node.at;
                // Compiled content is matched to script nodes by position, so contents must keep
                // the order of chapter.nodes. Without a match the node stays in the graph with
                // conid 0 and its options are not listed.
                const JConInfo* con = contents != compiled.contents.end() && i < contents->second.size() ? &contents->second[i] : nullptr;
                n.conid = con ? con->conid : 0;
                if (!node.label.empty())
                    g.mLabelNode[node.label] = static_cast<int>(g.mNodes.size());
                if (node.choice && con)
                    for (size_t k = 0; k < node.choice->options.size() && k < con->optionlist.size(); ++k) {
                        const ScriptOption& o = node.choice->options[k];
                        g.mOptions.push_back({ con->optionlist[k].opid, n.conid,
                            node.label.empty() ? o.label : node.label + "." + o.label, o.title, o.at });
                    }
                g.mNodes.push_back(std::move(n));
            }
        }
        g.mChapters.push_back(std::move(c));
    }
    // Counts through the chapters in the same order and with the same root filter as the loop
    // above, so index + i is the position of that very node in mNodes.
    size_t index = 0;
    for (const auto& chapter : story.chapters) {
        if (!chapter.isRoot)
            for (size_t i = 0; i < chapter.nodes.size(); ++i)
                g.AddEdgesOf(story, chapter, index + i);
        if (!chapter.isRoot)
            index += chapter.nodes.size();
    }
    for (const auto& line : story.lines)
        if (int start = g.NodeAt(line.start, line.startNode); start >= 0)
            g.mRoots.push_back(start);
    // With no story lines declared, reading starts at the first chapter that has lines. If lines
    // are declared but none resolves, there are no roots and nothing becomes reachable.
    if (story.lines.empty())
        for (const auto& c : g.mChapters)
            if (c.first >= 0) {
                g.mRoots.push_back(c.first);
                break;
            }
    g.Propagate(story);
    return g;
}

// Collects where one node can lead and which endings it can come to. The index is global to
// mNodes; subtracting the chapter's first gives the position inside the chapter.
void StoryGraph::AddEdgesOf(const StoryScript& story, const ScriptChapter& chapter, size_t index)
{
    const GraphChapter& c = mChapters[mChapterIndex.at(chapter.label)];
    const size_t i = index - static_cast<size_t>(c.first);
    const ScriptNode& node = chapter.nodes[i];
    std::vector<int> next;
    bool fallsThrough = true;
    // Adds an edge to the death chapter of each attribute an effect with op 1 touches. Amounts and
    // current values are not weighed, so the edge means death is possible there, not certain.
    auto deathOf = [&](const std::vector<ScriptEffect>& effects) {
        for (const auto& e : effects) {
            if (e.op != 1)
                continue;
            for (const auto& attr : story.attributes)
                if (attr.skuid == e.skuid && attr.deathat && !attr.deathChapter.empty())
                    if (int d = ChapterStart(attr.deathChapter); d >= 0)
                        next.push_back(d);
        }
    };
    deathOf(node.effects);
    if (node.choice) {
        const ScriptChoice& choice = *node.choice;
        // Stays true only if every outcome jumps; then the next line is not a successor. Of two
        // options where one jumps and one doesn't, the node gets both the jump and the following
        // line. A jump to an unknown chapter still counts as a jump, though it adds no edge.
        bool allJump = !choice.options.empty();
        auto take = [&](const ScriptResult& r) {
            deathOf(r.effects);
            if (Jumps(r)) {
                if (int j = ChapterStart(r.jump); j >= 0)
                    next.push_back(j);
            } else {
                allJump = false;
            }
        };
        if (!choice.combinations.empty()) {
            for (const auto& r : choice.combinations)
                take(r);
            // A combination no result names reads on.
            if (std::none_of(choice.combinations.begin(), choice.combinations.end(), [](const ScriptResult& r) { return r.fallback; }))
                allJump = false;
            // When combinations decide the outcome, the options' own jumps are not followed, but
            // their effects can still lead to a death chapter.
            for (const auto& o : choice.options)
                deathOf(o.result.effects);
        } else {
            for (const auto& o : choice.options)
                take(o.result);
        }
        fallsThrough = !allJump;
    }
    // Branch points add ways on without touching fallsThrough, so the following line remains a
    // successor too.
    for (const auto& b : node.branches)
        if (int j = ChapterStart(b.chapter); j >= 0)
            next.push_back(j);
    // This reference stays valid to the end of the method because only mEndings grows from here
    // on, not mNodes.
    GraphNode& n = mNodes[index];
    if (fallsThrough && i + 1 < chapter.nodes.size()) {
        next.push_back(static_cast<int>(index + 1));
    } else if (fallsThrough) {
        // The chapter's ways on, tried in order: the first without a condition always holds.
        bool settled = false;
        for (const auto& exit : chapter.exits) {
            if (exit.kind == ScriptExit::Kind::Next) {
                if (!settled)
                    if (int j = NodeAt(exit.chapter, exit.atNode); j >= 0)
                        next.push_back(j);
            } else {
                GraphEnding e;
                e.kind = EndingKind(exit);
                e.title = exit.title;
                e.chapter = chapter.label;
                e.chapterid = c.chapterid;
                e.at = exit.at;
                if (settled)
                    e.whyNot = "an exit above it always holds";
                else
                    n.endings.push_back(static_cast<int>(mEndings.size()));
                mEndings.push_back(std::move(e));
                if (!settled) {
                    // An ending can also lead onwards. The atNode applies to the chapter target
                    // alone; the egg chapter is entered at its first line.
                    for (const auto* target : { &exit.chapter, &exit.egg })
                        if (!target->empty())
                            if (int j = NodeAt(*target, exit.atNode.empty() || target == &exit.egg ? "" : exit.atNode); j >= 0)
                                next.push_back(j);
                    if (!exit.reviveChapter.empty())
                        if (int j = NodeAt(exit.reviveChapter, exit.reviveNode); j >= 0)
                            next.push_back(j);
                }
            }
            if (exit.when.empty())
                settled = true;
        }
        if (chapter.egg && chapter.exits.empty()) {
            // A bonus chapter read to its end takes the reader back to the menu.
            GraphEnding e;
            e.kind = "egg";
            e.title = chapter.title;
            e.chapter = chapter.label;
            e.chapterid = c.chapterid;
            e.at = chapter.at;
            n.endings.push_back(static_cast<int>(mEndings.size()));
            mEndings.push_back(std::move(e));
        } else if (chapter.exits.empty()) {
            // Set only when the last line falls through and the chapter lists no exits at all; a
            // last line whose options all jump never gets here.
            mChapters[mChapterIndex.at(chapter.label)].deadEnd = true;
        }
    }
    // Two options jumping to the same chapter would list it twice. Sorting first is needed because
    // std::unique drops only neighbouring duplicates.
    std::sort(next.begin(), next.end());
    next.erase(std::unique(next.begin(), next.end()), next.end());
    n.next = std::move(next);
}

void StoryGraph::Propagate(const StoryScript& story)
{
    std::deque<int> todo(mRoots.begin(), mRoots.end());
    while (!todo.empty()) {
        int i = todo.front();
        todo.pop_front();
        // A node can be queued several times before it is visited; skipping marked ones also makes
        // the walk stop on loops in the story.
        if (mNodes[i].reachable)
            continue;
        mNodes[i].reachable = true;
        for (int e : mNodes[i].endings)
            mEndings[e].reachable = true;
        for (int j : mNodes[i].next)
            todo.push_back(j);
    }
    // A chapter counts as reachable by its first line, so entering it only at a later node doesn't
    // set the flag.
    for (auto& c : mChapters)
        c.reachable = c.first >= 0 && mNodes[c.first].reachable;
    // Endings shut off by an earlier exit already carry their reason, which must not be
    // overwritten.
    for (auto& e : mEndings)
        if (!e.reachable && e.whyNot.empty())
            e.whyNot = "its chapter \"" + e.chapter + "\" is never read to its end";
    // Backwards from the endings: a "continue" ending goes on, so it ends nothing by itself.
    std::vector<std::vector<int>> before(mNodes.size());
    for (size_t i = 0; i < mNodes.size(); ++i)
        for (int j : mNodes[i].next)
            before[j].push_back(static_cast<int>(i));
    // GraphEnding doesn't keep the finishtype, so it is found again through the exit's
    // "file:line". The key must be built the same way here and in the lookup below.
    std::map<std::string, int> finishtype;
    for (const auto& chapter : story.chapters)
        for (const auto& exit : chapter.exits)
            finishtype[exit.at.file + ":" + std::to_string(exit.at.line)] = exit.finishtype;
    // The queue is empty again after the forward walk and is reused. Seeds include unreachable
    // nodes, so canEnd says nothing about whether a reader gets there.
    for (size_t i = 0; i < mNodes.size(); ++i)
        for (int e : mNodes[i].endings) {
            const auto& ending = mEndings[e];
            bool goesOn = ending.kind == "ending" && finishtype[ending.at.file + ":" + std::to_string(ending.at.line)] == kContinueEnding;
            if (!goesOn)
                todo.push_back(static_cast<int>(i));
        }
    while (!todo.empty()) {
        int i = todo.front();
        todo.pop_front();
        if (mNodes[i].canEnd)
            continue;
        mNodes[i].canEnd = true;
        for (int j : before[i])
            todo.push_back(j);
    }
}

std::vector<std::string> StoryGraph::ChaptersAfter(const std::string& label) const
{
    std::vector<std::string> out;
    const GraphChapter* c = ChapterByLabel(label);
    if (!c || c->first < 0)
        return out;
    std::set<std::string> seen;
    // A chapter's nodes lie side by side in mNodes, so the walk can stop at the first one with
    // another label. Only direct steps out are followed, and the chapter itself is left out.
    for (size_t i = static_cast<size_t>(c->first); i < mNodes.size() && mNodes[i].chapter == label; ++i)
        for (int j : mNodes[i].next)
            if (mNodes[j].chapter != label && seen.insert(mNodes[j].chapter).second)
                out.push_back(mNodes[j].chapter);
    return out;
}

nlohmann::ordered_json StoryGraph::ToJson() const
{
    using ojson = nlohmann::ordered_json;
    ojson out;
    // Created as arrays explicitly so that an empty list is written as [] and not as null.
    ojson chapters = ojson::array();
    for (const auto& c : mChapters) {
        if (c.first < 0)
            continue;
        chapters.push_back({ { "chapterid", c.chapterid }, { "label", c.label }, { "title", c.title }, { "at", Where(c.at) },
            { "reachable", c.reachable }, { "deadend", c.deadEnd } });
    }
    ojson nodes = ojson::array();
    for (const auto& n : mNodes) {
        ojson next = ojson::array();
        // Indices mean nothing outside this object, so successors are written as conids.
        for (int j : n.next)
            next.push_back(mNodes[j].conid);
        ojson node = { { "conid", n.conid }, { "chapterid", n.chapterid }, { "type", n.type }, { "at", Where(n.at) },
            { "text", n.text }, { "next", next }, { "reachable", n.reachable }, { "canend", n.canEnd } };
        if (!n.label.empty())
            node["label"] = n.label;
        if (n.optype)
            node["optype"] = n.optype;
        if (n.anaid)
            node["anaid"] = n.anaid;
        nodes.push_back(node);
    }
    ojson options = ojson::array();
    for (const auto& o : mOptions)
        options.push_back({ { "opid", o.opid }, { "conid", o.conid }, { "label", o.label }, { "title", o.title }, { "at", Where(o.at) } });
    ojson endings = ojson::array();
    for (const auto& e : mEndings) {
        ojson ending = { { "kind", e.kind }, { "title", e.title }, { "chapter", e.chapter }, { "chapterid", e.chapterid },
            { "at", Where(e.at) }, { "reachable", e.reachable } };
        if (!e.reachable)
            ending["whynot"] = e.whyNot;
        endings.push_back(ending);
    }
    ojson clues = ojson::array();
    for (const auto& [id, text] : mClues)
        clues.push_back({ { "clueid", id }, { "text", text } });
    out["chapters"] = chapters;
    out["nodes"] = nodes;
    out["options"] = options;
    out["endings"] = endings;
    out["clues"] = clues;
    return out;
}

} // namespace storyc
