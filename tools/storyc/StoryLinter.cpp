/*
 * Looks through a parsed story and its compiled form and adds a warning to the caller's
 * Diagnostics for whatever would strand the reader. Run drives it all: the checks walk the
 * chapters of the script, most going on into the replies kept inside a choice, and share no
 * results with each other. Ways through the story are judged twice, first by following chapter
 * labels in the script alone, later on a StoryGraph built from script and compiled data, which
 * knows whether a node can still come to an ending. The asset and rig checks depend on SetAssets
 * having been called before Run.
 */
#include "tools/storyc/StoryLinter.h"

#include <cctype>

#include <cmath>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include "story/StoryEnums.h"
#include "tools/storyc/ScriptText.h"
#include "tools/storyc/StoryGraph.h"

namespace storyc {

namespace {
    // Words a background field may hold in place of a file path. They are compared exactly, and a
    // match is not looked up among the assets.
    bool IsScreenWord(const std::string& s) { return s == "white" || s == "black" || s == "clear" || s == "follow"; }
    bool IsAddress(const std::string& s) { return s.find("http") != std::string::npos; }
}

// Only references are kept, so the story, the compiled data and the diagnostics must outlive the
// linter.
StoryLinter::StoryLinter(const StoryScript& story, const CompiledStory& compiled, Diagnostics& diagnostics)
    : mStory(story)
    , mCompiled(compiled)
    , mDiagnostics(diagnostics)
{
}

// Giving a set, even an empty one, is what turns CheckAssets and CheckRigs on. With an empty set
// every path they look up counts as missing.
void StoryLinter::SetAssets(std::set<std::string> assets, std::string rigExtension)
{
    mAssets = std::move(assets);
    mRigExtension = std::move(rigExtension);
}

// Paths come out relative to the folder and with forward slashes on every platform, because
// NeedAsset compares them with the script's text character by character.
std::set<std::string> StoryLinter::AssetsInFolder(const std::string& folder)
{
    namespace fs = std::filesystem;
    std::set<std::string> out;
    std::error_code ec;
    // The error code keeps a folder that cannot be opened from throwing: the loop then does not
    // start and the set stays empty. An error further on ends the walk with what was found so far.
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file())
            out.insert(fs::relative(it->path(), folder).generic_string());
    return out;
}

// One path a line, trimmed; blank lines and those starting with "#" are skipped. A list that
// cannot be opened gives an empty set.
std::set<std::string> StoryLinter::AssetsInList(const std::string& listFile)
{
    std::set<std::string> out;
    std::ifstream in(listFile);
    std::string line;
    while (std::getline(in, line)) {
        std::string item(Trim(line));
        if (!item.empty() && item[0] != '#')
            out.insert(item);
    }
    return out;
}

void StoryLinter::Run()
{
    CheckReachability();
    CheckChoices();
    CheckWaysOn();
    CheckClues();
    CheckReasoning();
    CheckGraph();
    CheckLineLengths();
    // Both checks dereference mAssets without testing it, so they must stay behind this condition.
    if (mAssets) {
        CheckAssets();
        CheckRigs();
    }
}

// Tells whether the reader surely leaves the chapter at this choice. Where there are combinations
// they alone decide, and one of them must be the fallback: two combinations that both jump still
// leave a selection matching neither, which would read on below the choice.
bool StoryLinter::AllOptionsJump(const ScriptChoice& choice)
{
    // all_of is true for an empty list, so without this test a choice with no options would count
    // as one that leaves.
    if (choice.options.empty())
        return false;
    if (!choice.combinations.empty())
        return std::all_of(choice.combinations.begin(), choice.combinations.end(),
                   [](const ScriptResult& r) { return !r.jump.empty(); })
            && std::any_of(choice.combinations.begin(), choice.combinations.end(), [](const ScriptResult& r) { return r.fallback; });
    return std::all_of(choice.options.begin(), choice.options.end(), [](const ScriptOption& o) { return !o.result.jump.empty(); });
}

// Walks chapter labels from the starting points with a worklist. Conditions on exits and branches
// are not weighed, so a chapter counts as reached as soon as some reached chapter names it, even
// if the condition could not hold.
void StoryLinter::CheckReachability()
{
    std::map<std::string, const ScriptChapter*> byLabel;
    for (const auto& c : mStory.chapters)
        byLabel[c.label] = &c;
    std::set<std::string> reached;
    std::vector<std::string> todo;
    for (const auto& line : mStory.lines)
        todo.push_back(line.start);
    // With no story line declared, reading is taken to start at the first chapter that is not a
    // root.
    if (mStory.lines.empty())
        for (const auto& c : mStory.chapters)
            if (!c.isRoot) {
                todo.push_back(c.label);
                break;
            }
    // A death chapter is named by its attribute and need not stand in any exit, so it has to be a
    // starting point of its own.
    for (const auto& attr : mStory.attributes)
        if (!attr.deathChapter.empty())
            todo.push_back(attr.deathChapter);
    while (!todo.empty()) {
        std::string label = todo.back();
        todo.pop_back();
        auto it = byLabel.find(label);
        // Labels are queued unchecked, so unknown ones are dropped here. The failed insert of a
        // label seen before is what ends loops: with A to B to A, the second A is taken off the
        // list and not expanded again.
        if (it == byLabel.end() || !reached.insert(label).second)
            continue;
        const ScriptChapter& c = *it->second;
        // Egg and revive chapters are entered from an exit as well, so they count as ways on
        // beside the chapter the exit names.
        for (const auto& exit : c.exits)
            for (const auto* target : { &exit.chapter, &exit.egg, &exit.reviveChapter })
                if (!target->empty())
                    todo.push_back(*target);
        for (const auto& node : c.nodes) {
            for (const auto& b : node.branches)
                todo.push_back(b.chapter);
            if (!node.choice)
                continue;
            for (const auto& o : node.choice->options)
                if (!o.result.jump.empty())
                    todo.push_back(o.result.jump);
            for (const auto& r : node.choice->combinations)
                if (!r.jump.empty())
                    todo.push_back(r.jump);
        }
    }
    for (const auto& c : mStory.chapters) {
        if (c.isRoot)
            continue;
        // An unreached chapter gets this one warning, and its lines are not looked at any further.
        if (!reached.count(c.label)) {
            mDiagnostics.Warning(c.at, "chapter \"" + c.label + "\" is never reached");
            continue;
        }
        // Every option of a choice jumping away leaves the lines after it unread.
        for (size_t i = 0; i + 1 < c.nodes.size(); ++i)
            if (c.nodes[i].choice && AllOptionsJump(*c.nodes[i].choice)) {
                // The warning sits on the line after the choice, where the unread part begins. One
                // a chapter is enough, as everything below it is cut off too.
                mDiagnostics.Warning(c.nodes[i + 1].at, "this line is never reached: every option of the choice above leaves the chapter");
                break;
            }
    }
}

// What counts as a fault depends on the kind of choice: a questioning needs a right answer
// somewhere, a multiple choice needs one result that does something, and in other kinds each
// option must do something by itself.
void StoryLinter::CheckChoices()
{
    for (const auto& c : mStory.chapters)
        for (const auto& node : c.nodes) {
            if (!node.choice)
                continue;
            const ScriptChoice& choice = *node.choice;
            if (choice.options.empty()) {
                mDiagnostics.Warning(choice.at, "the choice has no options");
                continue;
            }
            if (choice.optype == static_cast<int>(eOptionType::OPT_TYPE_ASK)) {
                bool right = std::any_of(choice.options.begin(), choice.options.end(), [](const ScriptOption& o) { return o.result.right; })
                    || std::any_of(choice.combinations.begin(), choice.combinations.end(), [](const ScriptResult& r) { return r.right; });
                if (!right)
                    mDiagnostics.Warning(choice.at, "the questioning has no right answer (mark one option \"right\")");
                continue;
            }
            // Single options of a multiple choice may well be empty, since the result can belong
            // to a combination. It is reported only when options and combinations are all empty.
            if (choice.optype == static_cast<int>(eOptionType::OPT_TYPE_MULTI)) {
                bool any = std::any_of(choice.combinations.begin(), choice.combinations.end(), [](const ScriptResult& r) { return !r.Empty(); })
                    || std::any_of(choice.options.begin(), choice.options.end(), [](const ScriptOption& o) { return !o.result.Empty(); });
                if (!any)
                    mDiagnostics.Warning(choice.at, "no combination of this multiple choice leads anywhere");
                continue;
            }
            for (const auto& o : choice.options)
                if (o.result.Empty())
                    mDiagnostics.Warning(o.at, "option \"" + o.title + "\" leads nowhere (no reply, change or jump)");
        }
}

// Judges the shape of a chapter only: it needs an exit, or a choice as its last node that leaves
// whatever is picked. Where the exits lead is left to CheckGraph.
void StoryLinter::CheckWaysOn()
{
    for (const auto& c : mStory.chapters) {
        if (c.isRoot || c.egg || !c.exits.empty())
            continue;
        // The test for nodes must come first, because back() on an empty vector is undefined.
        if (!c.nodes.empty() && c.nodes.back().choice && AllOptionsJump(*c.nodes.back().choice))
            continue;
        mDiagnostics.Warning(c.at, "chapter \"" + c.label + "\" has no way on (@next, @ending, @death or @fail)");
    }
}

// Needs mAssets to be set. An empty path means the field was not used and is no finding; anything
// else must equal an entry of the set exactly.
void StoryLinter::NeedAsset(const std::string& path, const ScriptLocation& at, const char* what)
{
    if (path.empty() || IsAddress(path) || mAssets->count(path))
        return;
    mDiagnostics.Warning(at, std::string("missing ") + what + " \"" + path + "\"");
}

// Replies are nodes too, but they live inside the options and combinations of a choice and not in
// the chapter's list, so each is passed to the same lambda separately.
void StoryLinter::CheckAssets()
{
    auto checkNode = [&](const ScriptNode& node) {
        if (!IsScreenWord(node.bg))
            NeedAsset(node.bg, node.at, "background");
        if (!IsScreenWord(node.bg2))
            NeedAsset(node.bg2, node.at, "background");
        // Music has its own two words; "white" or "black" here would be looked up as a file.
        if (node.music != "clear" && node.music != "follow")
            NeedAsset(node.music, node.at, "music");
        for (const auto& s : node.sounds)
            NeedAsset(s, node.at, "sound");
        for (const auto& v : node.voices)
            NeedAsset(v, node.at, "voice");
        // In these node types the text field holds the path of a file instead of words to read.
        switch (static_cast<eConType>(node.type)) {
        case eConType::Video3:
            NeedAsset(node.text, node.at, "video");
            break;
        case eConType::PropImage10:
        case eConType::Image2:
            NeedAsset(node.text, node.at, "picture");
            break;
        default:
            break;
        }
    };
    for (const auto& c : mStory.chapters)
        for (const auto& node : c.nodes) {
            checkNode(node);
            if (!node.choice)
                continue;
            for (const auto& o : node.choice->options)
                for (const auto& r : o.result.replies)
                    checkNode(r);
            for (const auto& combo : node.choice->combinations)
                for (const auto& r : combo.replies)
                    checkNode(r);
        }
    for (const auto& role : mStory.roles)
        NeedAsset(role.cloimg, role.at, "close-up picture");
}

// First gathers the names seen on stage or speaking, then asks for a rig only of the roles among
// them, so a character who is merely declared needs none.
void StoryLinter::CheckRigs()
{
    std::set<std::string> shown;
    auto note = [&](const ScriptNode& node) {
        for (const auto& s : node.stage)
            shown.insert(s.role);
        if (!node.speaker.empty())
            shown.insert(node.speaker);
    };
    for (const auto& c : mStory.chapters)
        for (const auto& node : c.nodes)
            note(node);
    for (const auto& role : mStory.roles) {
        // The names are gathered as the script wrote them, so a role has to be looked for under
        // its aliases as well.
        bool onStage = shown.count(role.name)
            || std::any_of(role.aliases.begin(), role.aliases.end(), [&](const std::string& a) { return shown.count(a) > 0; });
        if (!onStage)
            continue;
        if (role.spine.empty()) {
            mDiagnostics.Warning(role.at, "character \"" + role.name + "\" appears on stage but has no rig (spine=)");
            continue;
        }
        // One package is enough, whichever of the three final letters it has. With the spine
        // "hero" and the extension "rig", any of "hero.rigi", "hero.rigw" and "hero.riga" will do;
        // the warning names the first.
        std::string stem = role.spine + "." + mRigExtension;
        bool found = mAssets->count(stem + "i") || mAssets->count(stem + "w") || mAssets->count(stem + "a");
        if (!found)
            mDiagnostics.Warning(role.at, "character \"" + role.name + "\" has no rig package \"" + stem + "i\"");
    }
}

// Compares clues both ways: ids used in a text but not declared, and declared ids that no text
// uses. An undeclared id is reported at each tag that uses it, a declared but unused one at its
// declaration.
void StoryLinter::CheckClues()
{
    std::set<int> declared;
    for (const auto& clue : mStory.clues)
        declared.insert(clue.clueid);
    std::set<int> used;
    auto scan = [&](const ScriptNode& node) {
        for (int id : ClueIdsIn(node.text)) {
            used.insert(id);
            // Tested before the lookup, so that a tag without a usable id gets its own message and
            // is not called undeclared.
            if (id <= 0)
                mDiagnostics.Warning(node.at, "a {clue:} tag without a clue id");
            else if (!declared.count(id))
                mDiagnostics.Warning(node.at, "clue " + std::to_string(id) + " is used but never declared (@clue)");
        }
    };
    for (const auto& c : mStory.chapters)
        for (const auto& node : c.nodes) {
            scan(node);
            if (!node.choice)
                continue;
            for (const auto& o : node.choice->options)
                for (const auto& r : o.result.replies)
                    scan(r);
            for (const auto& combo : node.choice->combinations)
                for (const auto& r : combo.replies)
                    scan(r);
        }
    for (const auto& clue : mStory.clues)
        if (!used.count(clue.clueid))
            mDiagnostics.Warning(clue.at, "clue " + std::to_string(clue.clueid) + " is declared but no line reveals it");
}

void StoryLinter::CheckReasoning()
{
    for (const auto& c : mStory.chapters)
        for (const auto& node : c.nodes) {
            if (node.type != static_cast<int>(eConType::Reasoning21))
                continue;
            // The first deduction with the node's id decides. One that lists no clues is reported
            // just like a missing one, since there is nothing to combine.
            auto it = std::find_if(mStory.deductions.begin(), mStory.deductions.end(),
                [&](const ScriptDeduction& d) { return d.anaid == node.anaid; });
            if (it == mStory.deductions.end() || it->clueids.empty())
                mDiagnostics.Warning(node.at, "the reasoning has no right combination (no @deduction " + std::to_string(node.anaid) + ")");
        }
    // Reply ids in the rules must be reply nodes of the game data, whatever wrote them.
    std::set<int> replies;
    for (const auto& r : mCompiled.data.replies)
        replies.insert(r.conid);
    // Rules without "choices" have nothing to compare. The ids read here come with no place in the
    // script, so the warning has an empty location.
    if (mCompiled.rules.contains("choices"))
        for (const auto& choice : mCompiled.rules["choices"])
            for (const auto& result : choice["results"])
                for (const auto& id : result["replyconids"])
                    if (!replies.count(id.get<int>()))
                        mDiagnostics.Warning({}, "reply id " + std::to_string(id.get<int>()) + " of node "
                                + std::to_string(choice["conid"].get<int>()) + " does not exist");
}

} // namespace storyc

namespace storyc {

// Puts into words why a chapter already found stuck cannot end. It searches breadth first through
// chapters that never end; a loop back to the start is returned at once, while a dead end is only
// remembered until the search is over, so the loop wins even if the dead end was met earlier.
std::string StoryLinter::WhyNoEnding(const StoryGraph& graph, const std::string& chapter) const
{
    // Chapters that never end lead only to chapters that never end: follow
    // them to a way back (a loop) or to one that falls off its last line.
    auto endsNever = [&](const std::string& label) {
        // A negative first means the chapter has no node to enter by. Otherwise one reachable node
        // that cannot end is enough for the chapter to count.
        const GraphChapter* c = graph.ChapterByLabel(label);
        if (!c || c->first < 0)
            return false;
        for (const auto& n : graph.Nodes())
            if (n.chapter == label && n.reachable && !n.canEnd)
                return true;
        return false;
    };
    // Maps each chapter to the one it was found from, and doubles as the set of chapters already
    // seen.
    std::map<std::string, std::string> from;
    std::vector<std::string> todo { chapter };
    from[chapter] = "";
    std::string deadEnd;
    // Counted by index because the list grows inside the loop, which could invalidate iterators.
    for (size_t k = 0; k < todo.size(); ++k) {
        for (const auto& next : graph.ChaptersAfter(todo[k])) {
            if (!endsNever(next))
                continue;
            // Has to come before the test for chapters already seen: the start is in that map from
            // the beginning, so the loop back to it would be skipped.
            if (next == chapter) {
                std::vector<std::string> loop { chapter };
                // Walks back from the last chapter and inserts each right after the start, which
                // restores reading order. For A to B to C to A it begins at C, giving A, C, then
                // A, B, C, and the text reads "A → B → C → A". A chapter leading to itself gives
                // "A → A".
                for (std::string at = todo[k]; at != chapter; at = from[at])
                    loop.insert(loop.begin() + 1, at);
                std::string text;
                for (const auto& l : loop)
                    text += l + " → ";
                return "it loops with no way out (" + text + chapter + ")";
            }
            if (from.count(next))
                continue;
            from[next] = todo[k];
            todo.push_back(next);
            // The lookup cannot give null here, since endsNever has already found the chapter.
            // Breadth-first order makes the remembered dead end one of the nearest.
            if (deadEnd.empty() && graph.ChapterByLabel(next)->deadEnd)
                deadEnd = next;
        }
    }
    if (!deadEnd.empty())
        return "its way on leads to chapter \"" + deadEnd + "\", which has no way on";
    // Finds chapters further on that lead straight to themselves; the start is left out, as its
    // own loop has returned above. A wider loop that misses the start, such as A to B to C to B,
    // gets the general sentence below.
    for (size_t k = 1; k < todo.size(); ++k)
        for (const auto& next : graph.ChaptersAfter(todo[k]))
            if (next == todo[k])
                return "it leads into chapter \"" + todo[k] + "\", which loops with no way out";
    return "no way on leads to an ending";
}

// Reports three things from the graph: endings out of reach, jumps and branches into parts that
// never end, and reached chapters that are stuck themselves or whose exits all have conditions.
void StoryLinter::CheckGraph()
{
    StoryGraph graph = StoryGraph::Build(mStory, mCompiled);
    for (const auto& e : graph.Endings())
        if (!e.reachable) {
            std::string name = e.title.empty() ? e.kind : e.title;
            mDiagnostics.Warning(e.at, e.kind + " \"" + name + "\" is never reached: " + e.whyNot);
        }
    // A jump into a part of the story that never ends, named where the writer wrote it.
    auto neverEnds = [&](const std::string& label) {
        // Only the first node of the target is asked, as that is where a jump enters. Unknown
        // labels and chapters without nodes give false.
        const GraphChapter* target = graph.ChapterByLabel(label);
        return target && target->first >= 0 && !graph.Nodes()[static_cast<size_t>(target->first)].canEnd;
    };
    for (const auto& c : mStory.chapters)
        for (const auto& node : c.nodes) {
            if (node.choice) {
                for (const auto& o : node.choice->options)
                    if (!o.result.jump.empty() && neverEnds(o.result.jump))
                        mDiagnostics.Warning(o.at, "option \"" + o.title + "\" leads into chapter \"" + o.result.jump
                                + "\", which never comes to an ending");
                for (const auto& r : node.choice->combinations)
                    if (!r.jump.empty() && neverEnds(r.jump))
                        mDiagnostics.Warning(r.at, "this combination leads into chapter \"" + r.jump + "\", which never comes to an ending");
            }
            for (const auto& b : node.branches)
                if (neverEnds(b.chapter))
                    mDiagnostics.Warning(b.at, "the branch \"" + b.chapter + "\" never comes to an ending");
        }
    for (const auto& c : mStory.chapters) {
        const GraphChapter* gc = graph.ChapterByLabel(c.label);
        if (c.isRoot || !gc || !gc->reachable)
            continue;
        // WhyNoEnding looks at where a chapter leads and not at whether the chapter itself is a
        // dead end, so it is asked only about the others.
        if (!gc->deadEnd) {
            bool stuck = false;
            for (const auto& n : graph.Nodes())
                if (n.chapter == c.label && n.reachable && !n.canEnd)
                    stuck = true;
            if (stuck)
                mDiagnostics.Warning(c.at, "chapter \"" + c.label + "\" never comes to an ending: " + WhyNoEnding(graph, c.label));
        }
        // An exit without a condition anywhere in the list is enough to avoid this. A last choice
        // that leaves whatever is picked also does, because the exits are then not needed.
        if (!c.exits.empty() && std::all_of(c.exits.begin(), c.exits.end(), [](const ScriptExit& e) { return !e.when.empty(); })
            && !(!c.nodes.empty() && c.nodes.back().choice && AllOptionsJump(*c.nodes.back().choice)))
            mDiagnostics.Warning(c.exits.back().at, "every way on of chapter \"" + c.label
                    + "\" has a condition: when none holds the reader is left at its end");
    }
}

// The text panel at the reference screen (1920x1080): the text is the
// screen's width less 400 wide in 40-point type, and four rows fit. A page
// longer than that is cut by the reader and goes on over pages; the author
// may rather choose where with a "{split}".
namespace {
    // Comes to 38, so four rows hold 152 full-width or 304 narrow characters.
    constexpr double kRowUnits = (1920 - 400) / 40.0; // full-width characters a row
    constexpr int kPageRows = 4;

    // Rows a page takes at the reference size, roughly: a full-width
    // character is one unit, a narrow one half; tags take none.
    int RowsOf(const std::string& page)
    {
        double units = 0;
        for (size_t i = 0; i < page.size();) {
            // Skips a whole tag, brackets included. An opening bracket that is never closed falls
            // through and is counted as an ordinary character.
            const char close = page[i] == '{' ? '}' : page[i] == '<' ? '>' : 0;
            if (close) {
                size_t end = page.find(close, i);
                if (end != std::string::npos) {
                    i = end + 1;
                    continue;
                }
            }
            auto lead = static_cast<unsigned char>(page[i]);
            // The first byte of a UTF-8 character tells its length. Three and four bytes count as
            // full width, one and two as half, so accented Latin letters are narrow and Chinese
            // ones wide.
            size_t len = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
            units += len >= 3 ? 1.0 : 0.5;
            i += len;
        }
        // A started row counts as a whole one: 39 full-width characters take 2 rows. The tiny
        // subtraction keeps exactly 38 from being rounded up to 2.
        return static_cast<int>(std::ceil(units / kRowUnits - 1e-9));
    }

    std::vector<std::string> PagesOf(const std::string& text)
    {
        std::vector<std::string> pages;
        // The tag is searched for in a lowered copy, so "{Split}" works too, while the pages are
        // cut from the original. Lowering byte by byte keeps the length, so positions fit both
        // strings.
        std::string lower = text;
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        size_t from = 0;
        for (size_t at = lower.find("{split}"); at != std::string::npos; at = lower.find("{split}", from)) {
            pages.push_back(text.substr(from, at - from));
            // 7 is the length of "{split}". In "One{split}Two" the tag is at 3, so the next page
            // starts at 10.
            from = at + 7;
        }
        // Runs even when no tag was found, so the result holds at least one page.
        pages.push_back(text.substr(from));
        return pages;
    }
}

void StoryLinter::CheckLineLengths()
{
    auto check = [&](const ScriptNode& node) {
        if (node.type != 0 && node.type != 1 && node.type != 200 && node.type != 201)
            return; // only narration, dialogue and replies are typed into the panel
        // Each page is measured alone. 200 full-width characters take 6 rows and are reported, but
        // split in the middle they make two pages of 3 rows and pass. Only the first page that is
        // too long is reported for a node.
        for (const auto& page : PagesOf(node.text))
            if (int rows = RowsOf(page); rows > kPageRows) {
                mDiagnostics.Warning(node.at, "this line takes about " + std::to_string(rows) + " rows of the text panel ("
                        + std::to_string(kPageRows) + " fit at 1920x1080): the reader goes on over pages; a {split} chooses where");
                return;
            }
    };
    for (const auto& c : mStory.chapters)
        for (const auto& node : c.nodes) {
            check(node);
            if (!node.choice)
                continue;
            for (const auto& o : node.choice->options)
                for (const auto& reply : o.result.replies)
                    check(reply);
            for (const auto& r : node.choice->combinations)
                for (const auto& reply : r.replies)
                    check(reply);
        }
}

} // namespace storyc
