/*
 * Compiles a parsed story into chapter contents, game data and a rules document. CompileScripts
 * parses and then runs Compile, which gives ids to chapters, then to lines, options and replies,
 * and only then builds output, because jumps and conditions may name something further down the
 * script. The steps share id maps keyed by label or by the address of a script object;
 * BuildChapters also notes where clues appear and fills the chapter list that BuildRules reads.
 * Problems go to Diagnostics and work goes on, with 0 in place of an id that was not found.
 */
#include "tools/storyc/StoryCompiler.h"

#include <algorithm>
#include <set>

#include "engine/json/Json.h"
#include "story/StoryEnums.h"
#include "tools/storyc/ScriptParser.h"
#include "tools/storyc/ScriptText.h"
#include "tools/storyc/Spelling.h"
#include "tools/storyc/StableId.h"

namespace storyc {

namespace {
    using ojson = nlohmann::ordered_json;

    // Id ranges: wide enough that a story of thousands of lines rarely
    // collides, and a collision is reported rather than silently merged.
    constexpr int kChapterBase = 1000000, kChapterSpan = 8999999;
    // The four ranges do not overlap: branch ids end below 1000000, where chapters start, options
    // start at 10000000 and lines at 100000000. This keeps the kinds apart in mTakenIds, which
    // they share; only an explicit chapter id can fall into another kind's range. The largest line
    // id, 999999999, still fits an int.
    constexpr int kBranchBase = 100000, kBranchSpan = 899999;
    constexpr int kNodeBase = 100000000, kNodeSpan = 900000000;
    constexpr int kOptionBase = 10000000, kOptionSpan = 89999999;

    // Picks the line types whose text counts towards a chapter's words; BuildChapters passes over
    // the text of the others.
    bool IsSpoken(int type)
    {
        return type == static_cast<int>(eConType::Aside0) || type == static_cast<int>(eConType::Dialogue1)
            || type == static_cast<int>(eConType::Answer200) || type == static_cast<int>(eConType::Reply201)
            || type == static_cast<int>(eConType::Waiting20);
    }
}

StoryCompiler::StoryCompiler(const StoryScript& story, Diagnostics& diagnostics)
    : mStory(story)
    , mDiagnostics(diagnostics)
{
}

std::string StoryCompiler::ContentFileOf(int chapterid) { return "chapters/" + std::to_string(chapterid) + ".json"; }

// Hashes the key into its range and records which key holds the id. The same key met again gets
// the same id without an error, so callers that need unique labels check that themselves; a
// different key on the same id is an error. The id is returned either way, so one run can report
// further problems.
int StoryCompiler::ReserveId(const std::string& key, int base, int span, const ScriptLocation& at, const char* what)
{
    int id = StableId::Make(key, base, span);
    auto [it, inserted] = mTakenIds.emplace(id, key);
    if (!inserted && it->second != key)
        mDiagnostics.Error(at, std::string("the ") + what + " id of this line collides with another (" + std::to_string(id)
                + "); give one of them a #label");
    return id;
}

CompiledStory CompileScripts(const std::string& path, StoryScript& story, Diagnostics& diagnostics)
{
    ScriptParser parser(diagnostics);
    // When parsing fails, story is left as it was and an empty result comes back. Otherwise the
    // caller's story is filled first, and the compiler is given that same object.
    if (!parser.ParsePath(path))
        return {};
    story = parser.Story();
    return StoryCompiler(story, diagnostics).Compile();
}

// The order matters: node ids are stored along with their chapter's id, the build steps look ids
// up, and BuildRules uses the chapter list and clue chapters left by BuildChapters. mOut is moved
// out at the end, so one compiler object serves for one run.
CompiledStory StoryCompiler::Compile()
{
    mOut.resVersion = mStory.resVersion;
    mOut.datVersion = mStory.datVersion;
    AssignChapterIds();
    AssignNodeIds();
    BuildRoles();
    BuildChapters();
    BuildRules();
    return std::move(mOut);
}

void StoryCompiler::AssignChapterIds()
{
    for (const auto& chapter : mStory.chapters) {
        // The first chapter with a label keeps it. A later one is reported and gets no id of its
        // own, so references lead to the first.
        if (!mChapterByLabel.emplace(chapter.label, &chapter).second) {
            mDiagnostics.Error(chapter.at, "a chapter labelled \"" + chapter.label + "\" already exists");
            continue;
        }
        int id = chapter.explicitId > 0 ? chapter.explicitId
                                        : ReserveId("chapter/" + chapter.label, kChapterBase, kChapterSpan, chapter.at, "chapter");
        // An explicit id bypasses the hash but is still entered in mTakenIds, so that a later
        // hashed id landing on it is reported by ReserveId.
        if (chapter.explicitId > 0 && !mTakenIds.emplace(id, "chapter/" + chapter.label).second)
            mDiagnostics.Error(chapter.at, "chapter id " + std::to_string(id) + " is used twice");
        mOut.chapterIds[chapter.label] = id;
        // Chapters that name the same branch share one id, reserved at the first of them and made
        // from the branch name alone.
        if (!chapter.branch.empty() && !mBranchIds.count(chapter.branch))
            mBranchIds[chapter.branch] = ReserveId("branch/" + chapter.branch, kBranchBase, kBranchSpan, chapter.at, "branch");
    }
}

// Builds the text whose hash becomes the line's id. A labelled line is known by its label alone,
// so it can be reworded or moved to another chapter and keep its id. For other lines, a change to
// one of the fields joined below changes the id, while music, background and stage take no part.
std::string StoryCompiler::NodeKey(const ScriptChapter& chapter, const ScriptNode& node, std::map<std::string, int>& seen) const
{
    if (!node.label.empty())
        return "node/#" + node.label;
    // Unlabelled lines are known by their own content; the n-th repeat of the
    // same line in a chapter gets its ordinal so repeats stay apart.
    std::string key = "node/" + chapter.label + "/" + std::to_string(node.type) + "|" + node.speaker + "|" + node.role + "|"
        + node.text + "|" + node.newName + "|" + std::to_string(node.anaid);
    for (const auto& b : node.branches)
        key += "|" + b.chapter;
    // The first copy of a line keeps the plain key, the second gets "|1" and the third "|2".
    // Adding one more copy ahead of them shifts these ordinals, and the ids with them.
    int n = seen[key]++;
    return n == 0 ? key : key + "|" + std::to_string(n);
}

void StoryCompiler::AssignNodeIds()
{
    for (const auto& chapter : mStory.chapters) {
        std::map<std::string, int> seen;
        for (const auto& node : chapter.nodes) {
            int id = ReserveId(NodeKey(chapter, node, seen), kNodeBase, kNodeSpan, node.at, "line");
            // The address of the script object is the key here and in mReplyIds, so the story's
            // chapters, nodes and replies must stay where they are in memory until Compile ends.
            mConIds[&node] = id;
            if (!node.label.empty()) {
                if (mOut.nodeIds.count(node.label))
                    mDiagnostics.Error(node.at, "the label #" + node.label + " is used twice");
                mOut.nodeIds[node.label] = id;
                mOut.nodeChapter[node.label] = mOut.chapterIds[chapter.label];
            }
            if (!node.choice)
                continue;
            // An option's id depends on its line's id and its own label, not on its title.
            // Rewording an unlabelled choice line therefore changes the ids of its options as
            // well.
            std::string nodeKey = "option/" + std::to_string(id) + "/";
            for (const auto& option : node.choice->options) {
                int opid = ReserveId(nodeKey + option.label, kOptionBase, kOptionSpan, option.at, "option");
                if (!node.label.empty())
                    mOut.optionIds[node.label + "." + option.label] = opid;
                // Options of a labelled line are stored under two keys. "meet.yes" serves
                // conditions and hints, which name the line by label; the form with the line's id,
                // such as "#123456789.yes", also works for lines without a label.
                mOut.optionIds["#" + std::to_string(id) + "." + option.label] = opid;
            }
            // Replies take ids from the same range as lines, because they too are written as
            // records with a conid. resultKey keeps equal replies to different options apart, and
            // replySeen numbers the repeats within one result.
            auto addReplies = [&](const ScriptResult& result, const std::string& resultKey) {
                std::map<std::string, int> replySeen;
                for (const auto& reply : result.replies) {
                    std::string key = reply.label.empty()
                        ? "reply/" + std::to_string(id) + "/" + resultKey + "/" + reply.speaker + "|" + reply.text
                        : "reply/#" + reply.label;
                    int n = replySeen[key]++;
                    if (n > 0)
                        key += "|" + std::to_string(n);
                    mReplyIds[&reply] = ReserveId(key, kNodeBase, kNodeSpan, reply.at, "reply");
                    if (!reply.label.empty()) {
                        if (mReplyByLabel.count(reply.label) || mOut.nodeIds.count(reply.label))
                            mDiagnostics.Error(reply.at, "the label #" + reply.label + " is used twice");
                        mReplyByLabel[reply.label] = &reply;
                    }
                }
            };
            for (const auto& option : node.choice->options)
                addReplies(option.result, option.label);
            for (const auto& combo : node.choice->combinations) {
                // A combination of a and b gives the key "@a,b,". The same options listed in
                // another order give another key, and so other ids for unlabelled replies.
                std::string key = "@";
                for (const auto& o : combo.options)
                    key += o + ",";
                addReplies(combo, combo.fallback ? "@*" : key);
            }
        }
    }
}

// Searches in order of declaration and takes the first role whose name or alias matches exactly.
// The result is null when there is none, so callers test it before use.
const ScriptRole* StoryCompiler::FindRole(const std::string& name) const
{
    for (const auto& role : mStory.roles)
        if (role.name == name || std::find(role.aliases.begin(), role.aliases.end(), name) != role.aliases.end())
            return &role;
    return nullptr;
}

namespace {
// The views point into the map's own keys, so they hold only as long as those entries do.
// DidYouMean copies what it needs into the message it returns.
std::vector<std::string_view> KeysOf(const std::map<std::string, int>& map)
{
    std::vector<std::string_view> keys;
    for (const auto& [key, value] : map)
        keys.emplace_back(key);
    return keys;
}
}

// An unknown label is reported at the given place, with the nearest known label as a hint. The 0
// returned then cannot be mistaken for a hashed id, since those start at 100000.
int StoryCompiler::ChapterId(const std::string& label, const ScriptLocation& at)
{
    auto it = mOut.chapterIds.find(label);
    if (it == mOut.chapterIds.end()) {
        mDiagnostics.Error(at, "no chapter is labelled \"" + label + "\"" + DidYouMean(label, KeysOf(mOut.chapterIds)));
        return 0;
    }
    return it->second;
}

// Knows script lines only: the label of a reply is kept in mReplyByLabel and is not found here.
int StoryCompiler::NodeId(const std::string& label, const ScriptLocation& at)
{
    auto it = mOut.nodeIds.find(label);
    if (it == mOut.nodeIds.end()) {
        mDiagnostics.Error(at, "no line is labelled #" + label + DidYouMean(label, KeysOf(mOut.nodeIds), "#"));
        return 0;
    }
    return it->second;
}

// Gives 0 both for a chapter on no branch and for an unknown label and reports neither; callers
// pair it with ChapterId, which reports the unknown label. The call to at() finds its entry
// because AssignChapterIds reserves a branch id for the chapters it keeps in mChapterByLabel.
int StoryCompiler::BranchIdOf(const std::string& chapterLabel) const
{
    auto it = mChapterByLabel.find(chapterLabel);
    if (it == mChapterByLabel.end() || it->second->branch.empty())
        return 0;
    return mBranchIds.at(it->second->branch);
}

void StoryCompiler::BuildRoles()
{
    std::set<int> ids;
    for (const auto& role : mStory.roles) {
        // The set is tried only for ids above 0. A bad or repeated id is reported, yet the role is
        // still written.
        if (role.roleid <= 0 || !ids.insert(role.roleid).second)
            mDiagnostics.Error(role.at, "character ids are unique and above 0");
        JRoleInfo info;
        info.roleid = role.roleid;
        info.name = role.name;
        info.rolename = role.name;
        info.type = role.type;
        info.spine = role.spine;
        // A role with the spine "hero" gets the cover "hero_spine"; without a spine the cover
        // stays empty instead of becoming a bare suffix.
        info.spinecover = role.spine.empty() ? "" : role.spine + "_spine";
        info.emoji = role.emoji;
        info.skin = role.skin;
        info.cloimg = role.cloimg;
        info.headurl = role.headurl;
        info.sex = role.sex;
        info.age = role.age;
        if (!role.intro.empty())
            info.intro = role.intro;
        for (const auto& attr : mStory.attributes) {
            if (attr.roleid != role.roleid)
                continue;
            JSkuInfo sku;
            sku.roleid = role.roleid;
            sku.rolename = role.name;
            sku.skuname = attr.name;
            sku.skuvalue = attr.initial;
            sku.maxvalue = attr.maxvalue;
            sku.skin = attr.skin;
            // The last value is the starting share of the maximum: 20 of 100 gives 0.2. The cast
            // avoids integer division, which would give 0 there, and a maximum of 0 is caught
            // before it can divide.
            sku.goodfeel = { attr.skuid, attr.name, attr.skin, attr.maxvalue, attr.initial,
                attr.maxvalue > 0 ? static_cast<float>(attr.initial) / attr.maxvalue : 0.f };
            info.skulist.push_back(sku);
        }
        mOut.data.role.push_back(std::move(info));
    }
}

// Emoji and skin set on the line win over the role's own. An unknown name is reported and gives
// back a default record; BuildNode tests IsNotNull before it puts a record on the stage.
JRoleInfo StoryCompiler::StageRole(const ScriptStageRole& who, const ScriptLocation& at)
{
    JRoleInfo info;
    const ScriptRole* role = FindRole(who.role);
    if (!role) {
        mDiagnostics.Error(at, "no character is named \"" + who.role + "\"");
        return info;
    }
    info.roleid = role->roleid;
    info.name = role->name;
    info.spine = role->spine;
    info.type = role->type;
    info.emoji = who.emoji.empty() ? role->emoji : who.emoji;
    info.skin = who.skin.empty() ? role->skin : who.skin;
    info.front = who.front ? 1 : 0;
    return info;
}

// Turns one script line into a content record. BuildChapters uses it for lines and, with index 0,
// for replies. Chapter, branch and option ids are only looked up here, so they must have been
// assigned before.
JConInfo StoryCompiler::BuildNode(const ScriptNode& node, const ScriptChapter& chapter, int conid, int index)
{
    JConInfo con;
    con.conid = conid;
    con.chapterid = mOut.chapterIds[chapter.label];
    con.branchid = chapter.branch.empty() ? 0 : mBranchIds[chapter.branch];
    con.index = index;
    con.type = node.type;
    con.cont = node.text;
    con.cont2 = node.text2;
    con.rootchapterid = mOut.chapterIds[chapter.root];
    con.bginfo.bgfile = node.bg;
    con.bginfo.bgfile2 = node.bg2;
    con.bgmfile = node.music;
    con.skyinfo.skyid = node.weather;
    con.sounds = node.sounds;
    con.voices = node.voices;
    con.effect.over = node.over;
    con.effect.addon = node.addons;
    if (!node.role.empty()) {
        if (const ScriptRole* role = FindRole(node.role))
            con.roleid = role->roleid;
        else
            mDiagnostics.Error(node.at, "no character is named \"" + node.role + "\"");
    }
    for (const auto& who : node.stage) {
        JRoleInfo info = StageRole(who, node.at);
        if (info.IsNotNull())
            con.roledata.to.push_back(info);
    }
    if (!node.speaker.empty()) {
        JRoleInfo say = StageRole({ node.speaker, node.emoji, {}, false }, node.at);
        // A speaker who is also on stage must look the same in both places. The line's emoji is
        // put on the stage entry first, then emoji, skin and front are copied from there to the
        // speaker. A speaker off stage keeps what StageRole gave.
        for (auto& on : con.roledata.to)
            if (on.roleid == say.roleid) {
                if (!node.emoji.empty())
                    on.emoji = node.emoji;
                say.emoji = on.emoji;
                say.skin = on.skin;
                say.front = on.front;
            }
        con.roledata.say = say;
    }
    for (const auto& who : node.closeups) {
        const ScriptRole* role = FindRole(who);
        if (!role) {
            mDiagnostics.Error(node.at, "no character is named \"" + who + "\"");
            continue;
        }
        JRoleInfo clo;
        clo.roleid = role->roleid;
        clo.name = role->name;
        clo.cloimg = role->cloimg;
        con.roledata.clo.push_back(clo);
    }
    if (node.choice) {
        con.optype = node.choice->optype;
        con.optime = node.choice->optime;
        for (const auto& option : node.choice->options) {
            JOption op;
            op.opid = mOut.optionIds["#" + std::to_string(conid) + "." + option.label];
            op.title = option.title;
            op.type = node.choice->optype;
            con.optionlist.push_back(op);
        }
    }
    // emplace keeps an existing entry, so a clue belongs to the first chapter built whose text
    // mentions it. BuildRules later writes that chapter into the clue's record.
    for (int clue : ClueIdsIn(node.text))
        mClueChapter.emplace(clue, con.chapterid);
    return con;
}

void StoryCompiler::BuildChapters()
{
    // Numbering starts again under each root: after chapter A with number 1, a branch chapter B
    // takes no number and the next main chapter C gets 2.
    std::map<std::string, int> ordinal; // root label → chapters seen
    int rootIndex = 0;
    // Where branch chapters are entered from, for the diary's walk back.
    for (const auto& chapter : mStory.chapters) {
        int from = mOut.chapterIds[chapter.label];
        // Keeps the first source found in script order and passes over jumps from a chapter to
        // itself and labels that have no id. This needs a pass of its own, because a chapter can
        // be entered from one further down the script.
        auto note = [&](const std::string& target) {
            auto it = mOut.chapterIds.find(target);
            if (it != mOut.chapterIds.end() && !mPreChapter.count(it->second) && it->second != from)
                mPreChapter[it->second] = from;
        };
        for (const auto& node : chapter.nodes) {
            for (const auto& b : node.branches)
                note(b.chapter);
            if (node.choice) {
                for (const auto& o : node.choice->options)
                    if (!o.result.jump.empty())
                        note(o.result.jump);
                for (const auto& c : node.choice->combinations)
                    if (!c.jump.empty())
                        note(c.jump);
            }
        }
        for (const auto& exit : chapter.exits)
            if (!exit.chapter.empty())
                note(exit.chapter);
    }
    for (const auto& chapter : mStory.chapters) {
        JChapterinfo info;
        info.chapterid = mOut.chapterIds[chapter.label];
        info.novelid = mStory.novelid;
        info.title = chapter.title;
        info.intro = chapter.intro;
        info.fatime = chapter.fatime;
        info.rootchapterid = mOut.chapterIds[chapter.root];
        // A root chapter only heads a group: it is listed with a running number but gets no lines,
        // content file or branch record.
        if (chapter.isRoot) {
            info.index = ++rootIndex;
            info.index_cn = std::to_string(rootIndex);
            mOut.data.chapter.push_back(info);
            continue;
        }
        info.branchid = chapter.branch.empty() ? 0 : mBranchIds[chapter.branch];
        // Death chapters and bonus chapters stand beside the main line and take no number in it.
        if (chapter.branch.empty() && !chapter.egg && chapter.type != static_cast<int>(eBranchType::BRANCH_DEAD))
            info.index = ++ordinal[chapter.root];
        // The position in the output list, taken before this chapter is added and with root
        // chapters counted in.
        info.sort = static_cast<int>(mOut.data.chapter.size());
        info.issession = chapter.session ? 1 : 0;
        info.isegg = chapter.egg ? 1 : 0;
        info.pchapterid = info.prechapterid = mPreChapter.count(info.chapterid) ? mPreChapter[info.chapterid] : 0;
        // The file is named after the same id that keys mOut.contents: chapter 1234567 gets
        // "chapters/1234567.json".
        info.confile = ContentFileOf(info.chapterid);
        std::vector<JConInfo> nodes;
        int words = 0;
        for (const auto& node : chapter.nodes) {
            // The size is read before the push, so the index is the line's position in the
            // chapter, counted from 0.
            nodes.push_back(BuildNode(node, chapter, mConIds[&node], static_cast<int>(nodes.size())));
            if (IsSpoken(node.type))
                words += CharCount(PlainText(node.text));
            if (!node.choice)
                continue;
            auto addReplies = [&](const ScriptResult& result) {
                for (const auto& reply : result.replies) {
                    // Replies go into one list for the whole story, not into the chapter's
                    // contents, and pconid leads from a reply back to its choice line. Their text
                    // is not added to the chapter's words.
                    JConInfo con = BuildNode(reply, chapter, mReplyIds[&reply], 0);
                    con.pconid = mConIds[&node];
                    mOut.data.replies.push_back(std::move(con));
                }
            };
            for (const auto& option : node.choice->options)
                addReplies(option.result);
            for (const auto& combo : node.choice->combinations)
                addReplies(combo);
        }
        info.words = words;
        if (nodes.empty())
            mDiagnostics.Error(chapter.at, "the chapter has no lines");
        mOut.contents[info.chapterid] = std::move(nodes);
        mOut.data.chapter.push_back(info);
        if (!chapter.branch.empty()) {
            int branchid = info.branchid;
            // The first chapter of a branch supplies the record, and later ones only move
            // lastchapterid on. Chapters with ids 5, 6 and 7 give one record with chapterid 5 and
            // lastchapterid 7.
            auto record = std::find_if(mOut.data.branch.begin(), mOut.data.branch.end(),
                [&](const JChapterinfo& b) { return b.branchid == branchid; });
            if (record == mOut.data.branch.end()) {
                mOut.data.branch.push_back(info);
                // push_back may move the elements and invalidate the old iterator, so record is
                // fetched anew before it is written to.
                record = mOut.data.branch.end() - 1;
            }
            // The branch record names the branch's last chapter: the client
            // walks a branch back from there (the diary's log).
            record->lastchapterid = info.chapterid;
        }
    }
}

// Gathers the terms into one object. The kinds attr, chose, notchose, branch and deduced collect
// in arrays, which push_back creates on a new key; another kind holds a single value, and a repeat
// replaces the one before. No terms give an empty object, and callers then leave "when" out.
ojson StoryCompiler::BuildCondition(const std::vector<ScriptConditionTerm>& when, const ScriptLocation& at)
{
    ojson out = ojson::object();
    for (const auto& term : when) {
        if (term.kind == "attr") {
            ojson a = { { "skuid", term.value }, { "min", term.min } };
            if (term.max)
                a["max"] = *term.max;
            out["attr"].push_back(a);
        } else if (term.kind == "chose" || term.kind == "notchose") {
            // An unknown line gives 0 and has been reported by NodeId, so the missing option is
            // reported only when the line itself exists.
            int conid = NodeId(term.node, at);
            auto op = mOut.optionIds.find(term.node + "." + term.option);
            if (conid && op == mOut.optionIds.end())
                mDiagnostics.Error(at, "the choice #" + term.node + " has no option \"" + term.option + "\"");
            out[term.kind].push_back({ { "conid", conid }, { "opid", op == mOut.optionIds.end() ? 0 : op->second } });
        } else if (term.kind == "branch") {
            // The term may name a branch or a chapter on it. Branch names are tried first, and
            // ChapterId reports a name that is neither; a chapter on no branch gives 0.
            int branchid = 0;
            if (mBranchIds.count(term.node))
                branchid = mBranchIds[term.node];
            else if (ChapterId(term.node, at))
                branchid = BranchIdOf(term.node);
            out["branch"].push_back(branchid);
        } else if (term.kind == "deduced") {
            out["deduced"].push_back(term.value);
        } else {
            out[term.kind] = term.value;
        }
    }
    return out;
}

// Writes the effects in their given order. An id that no attribute declares is reported at the
// effect's own place, or at the caller's when the effect carries no line number, and the effect is
// still written.
ojson StoryCompiler::BuildEffects(const std::vector<ScriptEffect>& effects, const ScriptLocation& at)
{
    ojson out = ojson::array();
    for (const auto& e : effects) {
        bool known = std::any_of(mStory.attributes.begin(), mStory.attributes.end(),
            [&](const ScriptAttribute& a) { return a.skuid == e.skuid; });
        if (!known)
            mDiagnostics.Error(e.at.line > 0 ? e.at : at, "no attribute has id " + std::to_string(e.skuid));
        ojson item = { { "skuid", e.skuid }, { "op", e.op }, { "num", e.num } };
        if (!e.msg.empty())
            item["msg"] = e.msg;
        out.push_back(item);
    }
    return out;
}

// Describes what follows when the given options are picked: a single id for an option's own
// result, or the ids of a combination. Optional fields are left out rather than written empty, and
// answertype appears for ask choices only.
ojson StoryCompiler::BuildResult(const ScriptResult& result, const std::vector<int>& opids, const ScriptNode& node)
{
    ojson out;
    out["opids"] = opids;
    if (result.ordered)
        out["ordered"] = 1;
    if (!result.title.empty())
        out["title"] = result.title;
    if (node.choice->optype == static_cast<int>(eOptionType::OPT_TYPE_ASK))
        out["answertype"] = result.right ? 1 : 0;
    ojson replies = ojson::array();
    for (const auto& reply : result.replies)
        replies.push_back(mReplyIds[&reply]);
    // Replies written under the result come first, then those named by label. AssignNodeIds has
    // already gone through the whole story, so a label may belong to a reply in a later chapter.
    for (const auto& ref : result.replyRefs) {
        auto it = mReplyByLabel.find(ref);
        if (it == mReplyByLabel.end())
            mDiagnostics.Error(result.replyRefsAt.line > 0 ? result.replyRefsAt : result.at, "no reply line is labelled #" + ref);
        else
            replies.push_back(mReplyIds[it->second]);
    }
    out["replyconids"] = replies;
    out["effects"] = BuildEffects(result.effects, result.at);
    if (!result.jump.empty()) {
        out["branchid"] = BranchIdOf(result.jump);
        out["chapterid"] = ChapterId(result.jump, result.jumpAt);
    }
    return out;
}

// Writes the results of one choice line: first an entry for each option, then the combinations in
// script order.
ojson StoryCompiler::BuildChoice(const ScriptNode& node, const ScriptChapter& chapter)
{
    int conid = mConIds[&node];
    ojson results = ojson::array();
    for (const auto& option : node.choice->options) {
        int opid = mOut.optionIds["#" + std::to_string(conid) + "." + option.label];
        results.push_back(BuildResult(option.result, { opid }, node));
    }
    for (const auto& combo : node.choice->combinations) {
        std::vector<int> opids;
        for (const auto& label : combo.options) {
            // find, unlike [], adds no entry for an unknown label, so the mistake can be told from
            // a real option. The unknown one is reported and left out of opids.
            auto it = mOut.optionIds.find("#" + std::to_string(conid) + "." + label);
            if (it == mOut.optionIds.end())
                mDiagnostics.Error(combo.at, "the choice has no option \"" + label + "\"");
            else
                opids.push_back(it->second);
        }
        results.push_back(BuildResult(combo, opids, node));
    }
    return { { "chapterid", mOut.chapterIds[chapter.label] }, { "conid", conid }, { "results", results } };
}

// Writes one way out of a chapter; the exit's kind decides which fields are present. A condition
// is written only when it has terms, and chapterid 0 stands where no chapter follows.
ojson StoryCompiler::BuildExit(const ScriptExit& exit, const ScriptChapter& chapter)
{
    ojson out;
    ojson when = BuildCondition(exit.when, exit.at);
    if (!when.empty())
        out["when"] = when;
    // Checks that a labelled line belongs to the chapter written beside it, since the two ids are
    // used as a pair. An unknown label is reported once, by NodeId, and skips the second check.
    auto nodeIn = [&](const std::string& label, const std::string& chapterLabel) {
        if (label.empty())
            return 0;
        int id = NodeId(label, exit.at);
        if (id && mOut.nodeChapter[label] != mOut.chapterIds[chapterLabel])
            mDiagnostics.Error(exit.at, "the line #" + label + " is not in chapter \"" + chapterLabel + "\"");
        return id;
    };
    switch (exit.kind) {
    case ScriptExit::Kind::Next:
        out["chapterid"] = ChapterId(exit.chapter, exit.at);
        if (!exit.atNode.empty())
            out["conid"] = nodeIn(exit.atNode, exit.chapter);
        // The type depends on the chapter being left, not on the one entered: 2 when leaving an
        // ask chapter, otherwise 0.
        out["type"] = chapter.type == static_cast<int>(eBranchType::BRANCH_ASK) ? 2 : 0;
        break;
    case ScriptExit::Kind::Ending:
        out["chapterid"] = exit.chapter.empty() ? 0 : ChapterId(exit.chapter, exit.at);
        // Only finishtype 4 gets a type of its own; the other endings have type 0 and are told
        // apart by finishtype.
        out["type"] = exit.finishtype == 4 ? static_cast<int>(eBranchType::BRANCH_COPY_FINISH) : 0;
        out["finishtype"] = exit.finishtype;
        break;
    case ScriptExit::Kind::Death:
        out["chapterid"] = 0;
        out["type"] = static_cast<int>(eBranchType::BRANCH_DEAD);
        out["finishtype"] = 1;
        // Reviving is optional. A line to revive at is read only when a chapter is given, because
        // nodeIn checks the line against that chapter.
        if (!exit.reviveChapter.empty()) {
            out["revivechapterid"] = ChapterId(exit.reviveChapter, exit.at);
            if (!exit.reviveNode.empty())
                out["reviveconid"] = nodeIn(exit.reviveNode, exit.reviveChapter);
        }
        break;
    case ScriptExit::Kind::Fail:
        out["chapterid"] = 0;
        out["type"] = static_cast<int>(eBranchType::BRANCH_ADVENTURE);
        out["finishtype"] = 1;
        break;
    case ScriptExit::Kind::AskFail:
        out["chapterid"] = 0;
        out["type"] = static_cast<int>(eBranchType::BRANCH_ASK);
        break;
    }
    if (!exit.title.empty())
        out["finishtitle"] = exit.title;
    if (!exit.intro.empty())
        out["finishintro"] = exit.intro;
    if (!exit.egg.empty())
        out["eggchapterid"] = ChapterId(exit.egg, exit.at);
    return out;
}

// Fills the rules document section by section; ordered JSON keeps the keys in the order they are
// first written here. It runs last because it reads the chapter records, clue chapters and ids
// gathered by the earlier steps.
void StoryCompiler::BuildRules()
{
    ojson& rules = mOut.rules;
    rules["format"] = 1;
    rules["gamedata"] = kGameDataFile;
    rules["contentdir"] = ".";

    JNovelInfo& novel = mOut.novel;
    novel.novelid = mStory.novelid;
    novel.title = mStory.title;
    novel.intro = mStory.intro;
    novel.cover = mStory.cover;
    novel.tags = mStory.tags;
    novel.clues = static_cast<int>(mStory.clues.size());
    // Words add up over the whole list. A root is recognised by being its own root, and of the
    // rest only chapters on no branch that are not eggs raise the chapter count.
    for (const auto& c : mOut.data.chapter) {
        novel.words += c.words;
        if (c.chapterid == c.rootchapterid)
            ++novel.rootchapters;
        else if (c.branchid == 0 && c.isegg == 0)
            ++novel.chapters;
    }
    novel.pub_chapters = novel.chapters;
    // atoi reads the leading number only: "12.3" gives 12, and text that does not start with a
    // number gives 0.
    novel.resversion = std::atoi(mStory.resVersion.c_str());
    // A lead of 0 or below counts as not set and is no error; an id above 0 must belong to a
    // declared character.
    if (mStory.leadRole > 0) {
        const auto it = std::find_if(
            mStory.roles.begin(), mStory.roles.end(), [&](const ScriptRole& r) { return r.roleid == mStory.leadRole; });
        if (it == mStory.roles.end())
            mDiagnostics.Error({}, "the novel's lead character " + std::to_string(mStory.leadRole) + " is not declared");
        else
            novel.leadrole = { it->roleid, it->name };
    }
    // The novel is written again once the lines are known. Assigning the key a second time
    // replaces the value but keeps this place in the ordered document.
    rules["novel"] = ojson::parse(engine::json::Write(novel));

    ojson config = ojson::object();
    for (const auto& [key, value] : mStory.config) {
        bool numeric = !value.empty() && std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
        // Plain digits become a number, so "30" is written as 30. Nine digits are the limit
        // because ten can exceed an int, and stoi would throw. Longer values, empty ones and those
        // with a sign stay strings.
        if (numeric && value.size() < 10)
            config[key] = std::stoi(value);
        else
            config[key] = value;
    }
    rules["config"] = config;

    ojson lines = ojson::array();
    for (const auto& line : mStory.lines) {
        ojson l = { { "lineid", line.lineid }, { "startchapterid", ChapterId(line.start, line.at) } };
        if (!line.startNode.empty())
            l["startconid"] = NodeId(line.startNode, line.at);
        l["needshare"] = line.needShare ? 1 : 0;
        lines.push_back(l);

        JLineInfo info;
        info.lineid = line.lineid;
        // A line is named by the chapter it starts with.
        if (auto start = mChapterByLabel.find(line.start); start != mChapterByLabel.end())
            info.title = start->second->title;
        info.shareinfo.title = line.shareTitle;
        info.shareinfo.intro = line.shareIntro;
        info.shareinfo.img = line.shareImg;
        info.shareinfo.url = line.shareUrl;
        // A share with a picture shares the picture; one with only an address is a web page.
        info.shareinfo.type = line.shareImg.empty() ? 0 : 1;
        // Root chapters the line passes through, found by following its chapters' ways on.
        std::set<int> roots;
        // Ends the walk where exits lead back to a chapter already visited; without it a loop in
        // the story would never finish.
        std::set<std::string> seen;
        std::vector<std::string> todo { line.start };
        while (!todo.empty()) {
            std::string label = todo.back();
            todo.pop_back();
            auto it = mChapterByLabel.find(label);
            if (it == mChapterByLabel.end() || !seen.insert(label).second)
                continue;
            roots.insert(mOut.chapterIds[it->second->root]);
            for (const auto& exit : it->second->exits)
                if (!exit.chapter.empty())
                    todo.push_back(exit.chapter);
        }
        // A set holds each root once, so three chapters under two roots count as 2.
        info.rootchapters = static_cast<int>(roots.size());
        mOut.data.lines.push_back(info);
    }
    rules["lines"] = lines;
    // The novel counts the root chapters of the main story, not of the side stories.
    for (const auto& line : mOut.data.lines)
        if (line.lineid == 0)
            novel.rootchapters = line.rootchapters;
    // By now a line with id 0 has replaced the root count with the roots that line reaches.
    // Without such a line, the count of all root chapters stands.
    rules["novel"] = ojson::parse(engine::json::Write(novel));
    rules["saves"] = { { "freeslots", mStory.freeSlots }, { "maxslots", mStory.maxSlots } };
    ojson rewards = ojson::object();
    for (const auto& [key, value] : mStory.rewards)
        rewards[key] = value;
    rules["rewards"] = rewards;

    ojson attributes = ojson::array();
    for (const auto& attr : mStory.attributes) {
        ojson a = { { "skuid", attr.skuid }, { "roleid", attr.roleid }, { "skuname", attr.name }, { "initial", attr.initial },
            { "maxvalue", attr.maxvalue }, { "skin", attr.skin } };
        // The threshold is optional, and the death chapter is looked up only together with it, so
        // an attribute without one needs no chapter.
        if (attr.deathat) {
            a["deathat"] = *attr.deathat;
            a["deathchapterid"] = ChapterId(attr.deathChapter, attr.at);
        }
        attributes.push_back(a);
    }
    rules["attributes"] = attributes;

    ojson chapters = ojson::array(), branchpoints = ojson::array(), choices = ojson::array(), attrchecks = ojson::array(),
          namechanges = ojson::array(), reasonings = ojson::array(), diary = ojson::array();
    for (const auto& chapter : mStory.chapters) {
        if (chapter.isRoot)
            continue;
        int chapterid = mOut.chapterIds[chapter.label];
        ojson exits = ojson::array();
        for (const auto& exit : chapter.exits)
            exits.push_back(BuildExit(exit, chapter));
        chapters.push_back({ { "chapterid", chapterid }, { "type", chapter.type }, { "exits", exits } });
        // Only session chapters with some text enter the diary. The diary text is preferred, and
        // the intro serves when it is empty.
        if (chapter.session && (!chapter.diary.empty() || !chapter.intro.empty()))
            diary.push_back({ { "chapterid", chapterid }, { "title", chapter.title },
                { "intro", chapter.diary.empty() ? chapter.intro : chapter.diary } });
        for (const auto& node : chapter.nodes) {
            int conid = mConIds[&node];
            // A choice belongs to the line whatever its type, so it is written before the switch
            // and can come on top of what the type adds.
            if (node.choice)
                choices.push_back(BuildChoice(node, chapter));
            switch (static_cast<eConType>(node.type)) {
            case eConType::BranchPoint100: {
                ojson branches = ojson::array();
                for (const auto& b : node.branches) {
                    ojson entry;
                    ojson when = BuildCondition(b.when, b.at);
                    if (!when.empty())
                        entry["when"] = when;
                    entry["branchid"] = BranchIdOf(b.chapter);
                    entry["chapterid"] = ChapterId(b.chapter, b.at);
                    branches.push_back(entry);
                }
                branchpoints.push_back({ { "chapterid", chapterid }, { "conid", conid }, { "branches", branches } });
                break;
            }
            case eConType::Property103:
                attrchecks.push_back(
                    { { "chapterid", chapterid }, { "conid", conid }, { "effects", BuildEffects(node.effects, node.at) } });
                break;
            case eConType::ChangeCharacter101: {
                // A name that no role has becomes 0 without a message here, since BuildNode has
                // already reported it.
                const ScriptRole* role = FindRole(node.role);
                namechanges.push_back({ { "chapterid", chapterid }, { "conid", conid }, { "roleid", role ? role->roleid : 0 },
                    { "rolename", node.newName } });
                break;
            }
            case eConType::Reasoning21:
            {
                ojson r = { { "chapterid", chapterid }, { "conid", conid }, { "anaid", node.anaid } };
                if (!node.wrongTitle.empty())
                    r["wrongtitle"] = node.wrongTitle;
                if (!node.wrongCont.empty())
                    r["wrongcont"] = node.wrongCont;
                reasonings.push_back(r);
            }
                break;
            default:
                break;
            }
        }
    }
    rules["chapters"] = chapters;
    rules["branchpoints"] = branchpoints;
    rules["choices"] = choices;
    rules["attrchecks"] = attrchecks;
    rules["namechanges"] = namechanges;

    // A clue counts as right when at least one deduction uses it. The set is complete before the
    // clue loop because each clue's record carries that flag.
    std::set<int> rightClues;
    for (const auto& d : mStory.deductions)
        rightClues.insert(d.clueids.begin(), d.clueids.end());
    ojson clues = ojson::array();
    std::set<int> clueIds;
    for (const auto& clue : mStory.clues) {
        if (clue.clueid <= 0 || !clueIds.insert(clue.clueid).second)
            mDiagnostics.Error(clue.at, "clue ids are unique and above 0");
        // The chapter is 0 for a clue that BuildNode met in no text. The count test also keeps the
        // lookup from adding an entry for it.
        clues.push_back({ { "clueid", clue.clueid }, { "chapterid", mClueChapter.count(clue.clueid) ? mClueChapter[clue.clueid] : 0 },
            { "roleid", clue.roleid }, { "cont", clue.text }, { "isright", rightClues.count(clue.clueid) ? 1 : 0 } });
    }
    rules["clues"] = clues;
    ojson deductions = ojson::array();
    std::set<int> anaids;
    for (const auto& d : mStory.deductions) {
        if (d.anaid <= 0 || !anaids.insert(d.anaid).second)
            mDiagnostics.Error(d.at, "deduction ids are unique and above 0");
        // The clue loop above has filled clueIds, so a deduction can name any declared clue
        // whatever their order in the script.
        for (int id : d.clueids)
            if (!clueIds.count(id))
                mDiagnostics.Error(d.at, "the deduction names clue " + std::to_string(id) + ", which is not declared");
        deductions.push_back({ { "anaid", d.anaid }, { "clueids", d.clueids }, { "title", d.title }, { "cont", d.cont } });
    }
    rules["deductions"] = deductions;
    rules["reasonings"] = reasonings;
    ojson askhints = ojson::array();
    // Hints name the choice by its line's label, so they use the "label.option" keys. An unknown
    // option is reported and left out of ids, while the hint itself is still written.
    for (const auto& hint : mStory.askHints) {
        int conid = NodeId(hint.node, hint.at);
        ojson ids = ojson::array();
        for (const auto& o : hint.options) {
            auto it = mOut.optionIds.find(hint.node + "." + o);
            if (it == mOut.optionIds.end())
                mDiagnostics.Error(hint.at, "the choice #" + hint.node + " has no option \"" + o + "\"");
            else
                ids.push_back(it->second);
        }
        askhints.push_back({ { "chapterid", mOut.nodeChapter[hint.node] }, { "conid", conid }, { "ids", ids } });
    }
    rules["askhints"] = askhints;
    rules["diary"] = diary;
}

} // namespace storyc
