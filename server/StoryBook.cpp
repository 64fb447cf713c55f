/*
 * Loads a story from a folder into one object and answers lookups on it by id or by chapter and
 * node. Load reads the rules, then the game data they name; Index maps ids to positions in the
 * loaded vectors; the chapter files follow, and Check tests the references the rules make. Check
 * looks records up through the maps, so it has to run after Index. Lookups return pointers into
 * the book's own vectors, or nullptr when nothing matches, so a caller must keep the book alive
 * while using them.
 */
#include "server/StoryBook.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/Log.h"
#include "net/payload/AesEncryptUtil.h"

namespace server {

namespace {
// Packs both ids into one key, the chapter in the upper 32 bits and the node in the lower: chapter
// 2, node 5 gives 2 * 4294967296 + 5 = 8589934597. Without the uint32_t cast a negative conid
// would be sign-extended and overwrite the chapter half.
int64_t NodeKey(int chapterid, int conid) { return (int64_t(chapterid) << 32) | uint32_t(conid); }

// A file that cannot be opened is a failure; an empty one succeeds with an empty string, and the
// caller judges it.
engine::Result<std::string> ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return engine::Result<std::string>::Fail("cannot read " + path.string());
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Story data files are either plain JSON or the payload cipher's Base64 text.
engine::Result<std::string> PlainJson(const std::string& text, const std::string& payloadKey)
{
    size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return engine::Result<std::string>::Fail("empty file");
    // The Base64 alphabet has neither { nor [, so the first visible character settles the format.
    // The blanks before it are skipped only for this test; the text is passed on whole.
    if (text[first] == '{' || text[first] == '[')
        return text;
    return AesEncryptUtil::Decrypt(text, AesEncryptUtil::GetHash(payloadKey));
}

// Looks an id up in an index filled by Build. The index stores positions, so it must be paired
// with the vector it was built from, and that vector must not be reordered or shortened
// afterwards.
template <class T>
const T* Find(const std::unordered_map<int, size_t>& index, const std::vector<T>& items, int id)
{
    // Zero and negative ids stand for "no record", even if the data holds a record under such an
    // id.
    if (id <= 0)
        return nullptr;
    auto it = index.find(id);
    return it == index.end() ? nullptr : &items[it->second];
}
// The two-part version of Find. It does not rule out ids of zero or below, so a record at node 0
// can be found.
template <class T>
const T* FindNode(const std::unordered_map<int64_t, size_t>& index, const std::vector<T>& items, int chapterid, int conid)
{
    auto it = index.find(NodeKey(chapterid, conid));
    return it == index.end() ? nullptr : &items[it->second];
}
// Stores each item's position under the number that key returns for it. emplace refuses a key
// already present, so a second record with the same id ends the build with an error instead of
// staying hidden behind the first.
template <class T, class KeyOf>
engine::Status Build(std::unordered_map<int, size_t>& index, const std::vector<T>& items, const char* what, KeyOf key)
{
    for (size_t i = 0; i < items.size(); ++i)
        if (!index.emplace(key(items[i]), i).second)
            return engine::Status::Fail(std::string("duplicate ") + what + " " + std::to_string(key(items[i])));
    return {};
}
// Only the pair has to be unique: node 5 may appear in chapters 1 and 2, but not twice in chapter
// 1.
template <class T>
engine::Status BuildNodes(std::unordered_map<int64_t, size_t>& index, const std::vector<T>& items, const char* what)
{
    for (size_t i = 0; i < items.size(); ++i)
        if (!index.emplace(NodeKey(items[i].chapterid, items[i].conid), i).second)
            return engine::Status::Fail(std::string("duplicate ") + what + " at chapter " + std::to_string(items[i].chapterid)
                + " node " + std::to_string(items[i].conid));
    return {};
}
}

engine::Result<std::shared_ptr<const StoryBook>> StoryBook::Load(const std::string& dir, const std::string& payloadKey)
{
    using R = engine::Result<std::shared_ptr<const StoryBook>>;
    namespace fs = std::filesystem;
    auto book = std::make_shared<StoryBook>();
    fs::path root(dir);
    auto rulesText = ReadFile(root / "rules.json");
    if (!rulesText)
        return R::Fail(rulesText.Error());
    auto rules = engine::json::Parse<RulesFile>(rulesText.Value());
    if (!rules)
        return R::Fail("rules.json: " + rules.Error());
    book->mRules = std::move(rules).Value();
    if (book->mRules.format != 1)
        return R::Fail("rules.json: format must be 1");
    if (book->mRules.gamedata.empty())
        return R::Fail("rules.json: gamedata names no file");

    // The rules name this file relative to the story folder, so they are read first. rules.json
    // itself must be plain JSON, while the game data may be encrypted.
    auto dataText = ReadFile(root / book->mRules.gamedata);
    if (!dataText)
        return R::Fail(dataText.Error());
    auto dataPlain = PlainJson(dataText.Value(), payloadKey);
    if (!dataPlain)
        return R::Fail(book->mRules.gamedata + ": " + dataPlain.Error());
    auto data = engine::json::Parse<JGameDataMaps>(dataPlain.Value());
    if (!data)
        return R::Fail(book->mRules.gamedata + ": " + data.Error());
    book->mGameData = std::move(data).Value();

    // The maps hold positions in mRules and mGameData, so both must be in place by now. Duplicate
    // chapter ids are caught here too, so no chapter below can overwrite another's entry in
    // mNodes.
    if (auto st = book->Index(); !st)
        return R::Fail("rules.json: " + st.Error());

    fs::path contentDir = root / book->mRules.contentdir;
    for (const auto& chapter : book->mGameData.chapter) {
        if (chapter.confile.empty())
            continue;
        auto text = ReadFile(contentDir / chapter.confile);
        if (!text) {
            // An unreadable chapter file does not stop the load. The chapter gets no entry in
            // mNodes, so Nodes returns nullptr for it and HasNode accepts any node number in it.
            engine::Log::Warning("chapter " + std::to_string(chapter.chapterid) + ": " + text.Error());
            continue;
        }
        auto plain = PlainJson(text.Value(), payloadKey);
        // A file that can be read but does not decrypt or parse does stop the load. Both errors
        // end up in nodes, so one test covers them.
        auto nodes = plain ? engine::json::Parse<std::vector<JConInfo>>(plain.Value())
                           : engine::Result<std::vector<JConInfo>>::Fail(plain.Error());
        if (!nodes)
            return R::Fail(chapter.confile + ": " + nodes.Error());
        book->mNodes[chapter.chapterid] = std::move(nodes).Value();
    }
    if (auto st = book->Check(); !st)
        return R::Fail("rules.json: " + st.Error());
    // Const from here on: the vectors no longer change, which keeps the stored positions and the
    // pointers handed out valid.
    return R(std::shared_ptr<const StoryBook>(book));
}

// Builds one map per record kind and stops at the first duplicate. A Status tests true on success,
// so st is returned early only when a step failed.
engine::Status StoryBook::Index()
{
    const auto& r = mRules;
    const auto& g = mGameData;
    engine::Status st;
    if (!(st = Build(mChapters, g.chapter, "chapter", [](const auto& c) { return c.chapterid; })))
        return st;
    if (!(st = Build(mRoles, g.role, "role", [](const auto& c) { return c.roleid; })))
        return st;
    if (!(st = Build(mReplies, g.replies, "reply", [](const auto& c) { return c.conid; })))
        return st;
    if (!(st = Build(mLineInfos, g.lines, "line record", [](const auto& c) { return c.lineid; })))
        return st;
    // Line 0 is the main story, so it is indexed too (Find skips ids <= 0).
    for (size_t i = 0; i < r.lines.size(); ++i)
        if (!mLines.emplace(r.lines[i].lineid, i).second)
            return engine::Status::Fail("duplicate line " + std::to_string(r.lines[i].lineid));
    if (!(st = Build(mChapterRules, r.chapters, "chapter rule", [](const auto& c) { return c.chapterid; })))
        return st;
    if (!(st = Build(mClues, r.clues, "clue", [](const auto& c) { return c.clueid; })))
        return st;
    if (!(st = Build(mDeductions, r.deductions, "deduction", [](const auto& c) { return c.anaid; })))
        return st;
    if (!(st = Build(mAttributes, r.attributes, "attribute", [](const auto& c) { return c.skuid; })))
        return st;
    if (!(st = Build(mDiary, r.diary, "diary entry", [](const auto& c) { return c.chapterid; })))
        return st;
    if (!(st = BuildNodes(mBranchPoints, r.branchpoints, "branch point")))
        return st;
    if (!(st = BuildNodes(mChoices, r.choices, "choice")))
        return st;
    if (!(st = BuildNodes(mAttrChecks, r.attrchecks, "attribute check")))
        return st;
    if (!(st = BuildNodes(mNameChanges, r.namechanges, "name change")))
        return st;
    if (!(st = BuildNodes(mReasonings, r.reasonings, "reasoning")))
        return st;
    if (!(st = BuildNodes(mAskHints, r.askhints, "questioning hint")))
        return st;
    return {};
}

// Follows ids in the rules to the records they name, so that a bad reference stops the load
// instead of showing up while someone is reading.
engine::Status StoryBook::Check() const
{
    // An id of zero or below means that no chapter is named, and it passes; id 7 passes only if
    // the catalogue has chapter 7.
    auto chapter = [&](int id, const std::string& where) -> engine::Status {
        if (id > 0 && !Chapter(id))
            return engine::Status::Fail(where + " names chapter " + std::to_string(id) + ", which is not in the catalogue");
        return {};
    };
    auto effects = [&](const std::vector<RuleEffect>& list, const std::string& where) -> engine::Status {
        for (const auto& e : list)
            if (!Attribute(e.skuid))
                return engine::Status::Fail(where + " changes unknown attribute " + std::to_string(e.skuid));
        return {};
    };
    engine::Status st;
    if (mRules.lines.empty() || !Line(0))
        return engine::Status::Fail("no line 0 (the main story)");
    for (const auto& l : mRules.lines) {
        // Tested directly and not through the lambda above, because a line must have a start: 0 is
        // refused here.
        if (!Chapter(l.startchapterid))
            return engine::Status::Fail("line " + std::to_string(l.lineid) + " starts at an unknown chapter");
    }
    for (const auto& a : mRules.attributes)
        if (!(st = chapter(a.deathchapterid, "attribute " + std::to_string(a.skuid))))
            return st;
    for (const auto& c : mRules.chapters) {
        std::string where = "chapter rule " + std::to_string(c.chapterid);
        if (!Chapter(c.chapterid))
            return engine::Status::Fail(where + " is not in the catalogue");
        for (const auto& e : c.exits)
            for (int id : { e.chapterid, e.eggchapterid, e.revivechapterid })
                if (!(st = chapter(id, where)))
                    return st;
    }
    for (const auto& b : mRules.branchpoints)
        for (const auto& br : b.branches)
            if (!(st = chapter(br.chapterid, "branch point " + std::to_string(b.conid))))
                return st;
    for (const auto& c : mRules.choices) {
        std::string where = "choice " + std::to_string(c.conid);
        if (c.results.empty())
            engine::Log::Warning(where + " has no results");
        for (const auto& res : c.results) {
            // The second check runs only if the first one passed, so st holds the error of
            // whichever failed.
            if (!(st = chapter(res.chapterid, where)) || !(st = effects(res.effects, where)))
                return st;
            for (int id : res.replyconids)
                if (!Reply(id))
                    return engine::Status::Fail(where + " plays unknown reply " + std::to_string(id));
        }
    }
    for (const auto& a : mRules.attrchecks)
        if (!(st = effects(a.effects, "attribute check " + std::to_string(a.conid))))
            return st;
    for (const auto& d : mRules.deductions) {
        // An empty list would get through the loop below without a single test, so it is refused
        // first.
        if (d.clueids.empty())
            return engine::Status::Fail("deduction " + std::to_string(d.anaid) + " has no clues");
        for (int id : d.clueids)
            if (!Clue(id))
                return engine::Status::Fail("deduction " + std::to_string(d.anaid) + " names unknown clue " + std::to_string(id));
    }
    for (const auto& r : mRules.reasonings)
        if (!Deduction(r.anaid))
            return engine::Status::Fail("reasoning " + std::to_string(r.conid) + " needs unknown deduction " + std::to_string(r.anaid));
    return {};
}

const JChapterinfo* StoryBook::Chapter(int id) const { return Find(mChapters, mGameData.chapter, id); }
const JRoleInfo* StoryBook::Role(int id) const { return Find(mRoles, mGameData.role, id); }
const JConInfo* StoryBook::Reply(int id) const { return Find(mReplies, mGameData.replies, id); }
const JLineInfo* StoryBook::LineInfo(int id) const { return Find(mLineInfos, mGameData.lines, id); }
const RuleLine* StoryBook::Line(int lineid) const
{
    auto it = mLines.find(lineid);
    return it == mLines.end() ? nullptr : &mRules.lines[it->second];
}
const RuleChapter* StoryBook::ChapterRule(int id) const { return Find(mChapterRules, mRules.chapters, id); }
const RuleClue* StoryBook::Clue(int id) const { return Find(mClues, mRules.clues, id); }
const RuleDeduction* StoryBook::Deduction(int id) const { return Find(mDeductions, mRules.deductions, id); }
const RuleAttribute* StoryBook::Attribute(int id) const { return Find(mAttributes, mRules.attributes, id); }
const RuleDiaryEntry* StoryBook::Diary(int id) const { return Find(mDiary, mRules.diary, id); }
const RuleBranchPoint* StoryBook::BranchPoint(int c, int n) const { return FindNode(mBranchPoints, mRules.branchpoints, c, n); }
const RuleChoice* StoryBook::Choice(int c, int n) const { return FindNode(mChoices, mRules.choices, c, n); }
const RuleAttrCheck* StoryBook::AttrCheck(int c, int n) const { return FindNode(mAttrChecks, mRules.attrchecks, c, n); }
const RuleNameChange* StoryBook::NameChange(int c, int n) const { return FindNode(mNameChanges, mRules.namechanges, c, n); }
const RuleReasoning* StoryBook::Reasoning(int c, int n) const { return FindNode(mReasonings, mRules.reasonings, c, n); }
const RuleAskHint* StoryBook::AskHint(int c, int n) const { return FindNode(mAskHints, mRules.askhints, c, n); }

const std::vector<JConInfo>* StoryBook::Nodes(int chapterid) const
{
    auto it = mNodes.find(chapterid);
    return it == mNodes.end() ? nullptr : &it->second;
}

// A chapter's nodes have no index, so this walks the list from the start. If a conid occurs twice,
// the first one wins.
const JConInfo* StoryBook::Node(int chapterid, int conid) const
{
    if (const auto* nodes = Nodes(chapterid))
        for (const auto& n : *nodes)
            if (n.conid == conid)
                return &n;
    return nullptr;
}

bool StoryBook::HasNode(int chapterid, int conid) const
{
    // A chapter whose file the server lacks cannot be checked; the position is taken on trust.
    if (!Nodes(chapterid))
        return Chapter(chapterid) != nullptr;
    // Reply nodes are kept apart from the chapters, so a reply's conid is accepted together with
    // any chapter whose nodes are loaded.
    return Node(chapterid, conid) != nullptr || Reply(conid) != nullptr;
}

} // namespace server
