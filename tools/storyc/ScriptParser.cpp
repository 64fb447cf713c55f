/*
 * Turns script text into the chapters, nodes and declarations of mStory, line by line. ParsePath
 * hands each file to ParseText, and ParseLine sends every line to a heading, an open choice, a
 * directive or plain text. Scene directives only fill mPending and mStage; AddNode puts them on
 * the next node, so a setting has to stand before the line it belongs to. Mistakes are recorded at
 * mAt and parsing goes on, so one run can report many. Chapters, the current root and declared
 * characters carry over between files, which makes their order matter.
 */
#include "tools/storyc/ScriptParser.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/platform/Paths.h"
#include "story/StoryEnums.h"
#include "tools/storyc/ScriptText.h"
#include "tools/storyc/ScriptVocabulary.h"
#include "tools/storyc/Spelling.h"

namespace storyc {

using namespace vocabulary;

namespace {

// The key=value settings each directive takes. A directive not listed here
// takes none (its words are text or file names) or any (@config).
const std::map<std::string_view, std::vector<std::string_view>>& SettingsOfDirectives()
{
    // Shared by the exit directives, since ParseExitDirective reads the same settings for each
    // kind. A key added there has to be added here too, or CheckSettings will report it as
    // unknown.
    static const std::vector<std::string_view> exits = { "if", "at", "title", "intro", "egg", "next", "revive" };
    // The views point at string literals, which live as long as the program, so the table can keep
    // them without copies.
    static const std::map<std::string_view, std::vector<std::string_view>> table = {
        { "novel", { "title", "intro", "cover", "tags", "lead" } },
        { "version", { "res", "dat" } },
        { "rewards", { "reasonhint", "askhint", "revive", "slot", "reread" } },
        { "slots", { "free", "max" } },
        { "role", { "spine", "emoji", "skin", "cloimg", "head", "sex", "intro", "age", "aka" } },
        { "attr", { "role", "initial", "max", "skin", "deathat", "death" } },
        { "clue", { "role", "text" } },
        { "deduction", { "clues", "title", "cont" } },
        { "line", { "start", "at", "title", "intro", "img", "url" } },
        { "askhint", { "options" } },
        { "bg", { "alt" } },
        { "reason", { "wrongtitle", "wrong" } },
        { "branchpoint", { "if" } },
        { "or", { "if" } },
        { "choice", { "time" } },
        { "next", exits },
        { "ending", exits },
        { "death", exits },
        { "fail", exits },
        { "askfail", exits },
    };
    return table;
}

// Feeds the spelling hint for an unknown directive. Dispatch does not consult it, so a new
// directive left out here still works but is not suggested for a misspelt name.
const std::vector<std::string_view>& DirectiveNames()
{
    static const std::vector<std::string_view> names = { "novel", "version", "config", "rewards", "slots", "role",
        "attr", "clue", "deduction", "line", "askhint", "bg", "music", "weather", "sound", "voice", "over", "addon",
        "close", "alt", "stage", "image", "video", "prop", "waiting", "die", "scenetrack", "task", "chat", "credits",
        "answer", "reply", "reason", "branchpoint", "or", "rename", "restore", "unlock", "naming", "check", "next",
        "ending", "death", "fail", "askfail", "choice" };
    return names;
}

// Joins words for a message with the suffix on each one: "free" and "max" with the suffix "=" give
// "free=, max=".
std::string JoinWords(const std::vector<std::string_view>& words, std::string_view suffix)
{
    std::string out;
    for (auto w : words)
        out += (out.empty() ? "" : ", ") + std::string(w) + std::string(suffix);
    return out;
}

} // namespace


ScriptParser::ScriptParser(Diagnostics& diagnostics)
    : mDiagnostics(diagnostics)
{
}

// Returns false only when there is nothing to parse. A file that cannot be read, or one full of
// mistakes, still gives true, so the caller has to look at the diagnostics as well.
bool ScriptParser::ParsePath(const std::string& path)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    std::vector<fs::path> files;
    if (fs::is_directory(path, ec)) {
        // Looks at the folder itself and not at its subfolders.
        for (const auto& entry : fs::directory_iterator(path, ec))
            if (entry.is_regular_file() && entry.path().extension() == ".story")
                files.push_back(entry.path());
        // Directory order is unspecified, and later files build on earlier ones, so the names are
        // sorted. The order is by character, not by number: "10.story" comes before "2.story".
        std::sort(files.begin(), files.end());
        if (files.empty()) {
            mDiagnostics.Error({ path, 0 }, "no .story files in this folder");
            return false;
        }
    } else if (fs::is_regular_file(path, ec)) {
        files.emplace_back(path);
    } else {
        mDiagnostics.Error({ path, 0 }, "no such script file or folder");
        return false;
    }
    for (const auto& file : files) {
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            mDiagnostics.Error({ file.string(), 0 }, "cannot be read");
            // The other files are still parsed, so their mistakes show up in the same run.
            continue;
        }
        std::stringstream text;
        text << in.rdbuf();
        ParseText(text.str(), file.string());
    }
    return true;
}

// Starts a file with a fresh position, no open choice and no pending scene settings. mStory,
// mCurrentRoot and mStage are kept, so a file may go on in the chapter where the one before it
// ended.
void ScriptParser::ParseText(std::string_view text, const std::string& fileName)
{
    mAt = { fileName, 0 };
    mInChoice = false;
    mHasPending = false;
    mPending = {};
    // A byte order mark would otherwise hide the heading or directive on the first line, as
    // ParseLine looks at the first characters.
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    // The second condition lets an empty text through once, so mAt.line ends at 1 rather than 0,
    // which diagnostics print without a number.
    while (!text.empty() || mAt.line == 0) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A final newline opens no further line: "a\nb\n" is two lines, because the rest is then
        // empty and the loop breaks below.
        text = end == std::string_view::npos ? std::string_view {} : text.substr(end + 1);
        ++mAt.line;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // The whole line is skipped, but it has been counted, so the positions of later lines stay
        // right.
        if (!IsValidUtf8(line)) {
            ErrorHere("the line is not valid UTF-8");
            continue;
        }
        ParseLine(line);
        if (text.empty())
            break;
    }
    // AddNode clears the flag when a node takes the settings, so here it means that no line
    // followed them.
    if (mHasPending)
        mDiagnostics.Warning(mAt, "scene settings at the end of the file apply to no line");
    mHasPending = false;
}

void ScriptParser::ErrorHere(std::string message) { mDiagnostics.Error(mAt, std::move(message)); }

bool ScriptParser::CheckAssetPath(const std::string& path)
{
    // Files named by a script are looked up (and, for voices, generated) below
    // the files cache; a path that could leave it is refused. Addresses are
    // fetched by the client and stay as written.
    if (path.find("http") != std::string::npos || engine::Paths::IsContainedRelativePath(path))
        return true;
    ErrorHere("the file \"" + path + "\" must be a relative path inside the files cache");
    return false;
}

// The chapter that receives nodes and exits, or null before the first chapter and right after a
// root heading. A root only groups chapters, so story lines placed directly under it are reported
// by AddNode.
ScriptChapter* ScriptParser::CurrentChapter()
{
    if (mStory.chapters.empty() || mStory.chapters.back().isRoot)
        return nullptr;
    return &mStory.chapters.back();
}

// The order of the tests decides what a line is: comments first, then headings, then the lines of
// an open choice, then directives, and whatever is left is story text.
void ScriptParser::ParseLine(std::string_view raw)
{
    std::string_view line = Trim(raw);
    // Blank lines and comments return before mInChoice is touched, so they may stand between the
    // options of a choice. A '#' at the start makes a comment, while one near the end can begin a
    // label, see TakeLabel.
    if (line.empty() || line.front() == '#' || line.substr(0, 2) == "//")
        return;
    // Tested before "==", which would match a root heading as well.
    if (line.substr(0, 3) == "===") {
        mInChoice = false;
        ParseChapterHeader(line.substr(3), true);
        return;
    }
    if (line.substr(0, 2) == "==") {
        mInChoice = false;
        ParseChapterHeader(line.substr(2), false);
        return;
    }
    // While a choice is open, '*' lines are its options and ParseResultLine gets the first look at
    // everything else.
    if (mInChoice) {
        if (line.front() == '*') {
            ParseOption(line.substr(1));
            return;
        }
        if (ParseResultLine(line))
            return;
        // A line that is neither an option nor a result closes the choice and is then parsed below
        // like any other line, so no end marker is needed.
        mInChoice = false;
    }
    if (line.front() == '@') {
        ParseDirective(line.substr(1));
        return;
    }
    if (line.front() == '*') {
        ErrorHere("an option line belongs under a @choice");
        return;
    }
    ParseTextLine(line);
}

// Reads "LABEL title words flags key=value" and opens a chapter. Words and settings are handled in
// two passes, so a setting may stand anywhere among the title words.
void ScriptParser::ParseChapterHeader(std::string_view rest, bool root)
{
    Tokens tokens = Tokenize(rest);
    std::string label = Positional(tokens, 0);
    // A bad label returns before any state changes, so the lines below the heading still go to the
    // chapter that was open.
    if (label.empty() || !std::all_of(label.begin(), label.end(), IsLabelChar)) {
        ErrorHere("a chapter heading starts with its label (letters, digits, '_', '-')");
        return;
    }
    if (mHasPending)
        mDiagnostics.Warning(mAt, "scene settings before a chapter heading apply to no line");
    // Neither scene settings nor the characters on stage cross a heading; each chapter has to set
    // its own.
    mHasPending = false;
    mPending = {};
    mStage.clear();
    mStageChanged = false;
    ScriptChapter chapter;
    chapter.label = label;
    chapter.isRoot = root;
    chapter.at = mAt;
    // Words that are flags are not part of the title.
    std::string title;
    // Starts behind the label. In "== c1 Night egg" the label is c1, the title becomes "Night" and
    // the egg flag is set.
    for (size_t i = 1; i < tokens.size(); ++i) {
        const auto& t = tokens[i];
        if (!t.key.empty())
            continue;
        // Root headings have no flags, so there "session" and "egg" are ordinary title words.
        if (!root && (t.value == "session" || t.value == "egg")) {
            (t.value == "session" ? chapter.session : chapter.egg) = true;
            continue;
        }
        // A title is the reader's text; a Latin word a slip away from a
        // flag is taken for a misspelt flag, not a word of the title.
        if (!root && std::all_of(t.value.begin(), t.value.end(), [](char c) { return c >= 'a' && c <= 'z'; })) {
            // Only words made wholly of the letters a to z get this far, so a capitalised word or
            // a title in another script is never mistaken for a flag.
            if (std::string flag = NearestSpelling(t.value, { "session", "egg" }); !flag.empty()) {
                ErrorHere("unknown chapter flag \"" + t.value + "\"; did you mean " + flag + "?");
                continue;
            }
        }
        title += (title.empty() ? "" : " ") + t.value;
    }
    chapter.title = title;
    // The second pass takes only the key=value tokens. For a root, branch= and type= fall through
    // to the unknown-setting error at the end.
    for (const auto& t : tokens) {
        if (t.key.empty())
            continue;
        if (t.key == "intro")
            chapter.intro = t.value;
        else if (t.key == "fatime")
            chapter.fatime = t.value;
        else if (t.key == "diary")
            chapter.diary = t.value;
        else if (t.key == "id")
            ParseInt(t.value, chapter.explicitId, "id");
        else if (!root && t.key == "branch")
            chapter.branch = t.value;
        else if (!root && t.key == "type") {
            if (auto* v = Lookup(kChapterTypes, t.value))
                chapter.type = v->value;
            else
                ErrorHere("unknown chapter type \"" + t.value + "\" (one of " + Names(kChapterTypes) + ")"
                    + DidYouMean(t.value, Words(kChapterTypes)));
        } else {
            // Two lists, so that the hint for a root heading does not offer branch= or type=,
            // which a root refuses.
            static const std::vector<std::string_view> rootKeys = { "intro", "fatime", "diary", "id" };
            static const std::vector<std::string_view> keys = { "intro", "fatime", "diary", "id", "branch", "type" };
            ErrorHere("unknown chapter setting \"" + t.key + "=\"" + DidYouMean(t.key, root ? rootKeys : keys, {}, "="));
        }
    }
    if (root) {
        // Later chapters belong to this root until the next === heading, also across files.
        mCurrentRoot = label;
        chapter.root = label;
    } else {
        // The chapter is added all the same, with an empty root, so that its lines have somewhere
        // to go and do not each raise an error of their own.
        if (mCurrentRoot.empty())
            ErrorHere("a chapter must come after a root chapter heading (===)");
        chapter.root = mCurrentRoot;
    }
    mStory.chapters.push_back(std::move(chapter));
}

// Cuts the label off the text and returns it, or returns an empty string and leaves the text as it
// was. "She left. #bye" becomes "She left." with the label "bye".
std::string ScriptParser::TakeLabel(std::string_view& text)
{
    // A trailing " #label" names the line so its id survives edits.
    size_t hash = text.rfind('#');
    // The '#' needs a blank before it, so "Room#3" stays text, and a '#' at the very start is no
    // label.
    if (hash == std::string_view::npos || hash == 0 || (text[hash - 1] != ' ' && text[hash - 1] != '\t'))
        return {};
    std::string_view label = text.substr(hash + 1);
    // Everything behind the '#' has to be label characters: in "call #1 now" the rest is "1 now",
    // whose space keeps the line whole.
    if (label.empty() || !std::all_of(label.begin(), label.end(), IsLabelChar))
        return {};
    text = Trim(text.substr(0, hash));
    return std::string(label);
}

// Offers the directive to each group of handlers in turn: scene, node, exit, choice, story. A
// handler returns true once it knows the name, even if it reported a mistake, so that a known
// directive is not also called unknown by the last one.
void ScriptParser::ParseDirective(std::string_view line)
{
    // Taken off before the line is split into tokens, so the label does not count as a word of the
    // directive.
    std::string label = TakeLabel(line);
    size_t space = line.find_first_of(" \t");
    std::string name(line.substr(0, space));
    std::string_view rest = space == std::string_view::npos ? std::string_view {} : Trim(line.substr(space));
    Tokens tokens = Tokenize(rest);
    // Only reports unknown settings; the directive is still carried out with the settings it does
    // know.
    CheckSettings(name, tokens);
    if (ParseSceneDirective(name, tokens, rest))
        return;
    // The node count shows whether the directive added a node. @or and directives that failed add
    // none, and without this check their label would land on the node before them.
    size_t before = CurrentChapter() ? CurrentChapter()->nodes.size() : 0;
    if (ParseNodeDirective(name, tokens, rest)) {
        if (!label.empty() && CurrentChapter() && CurrentChapter()->nodes.size() > before)
            CurrentChapter()->nodes.back().label = label;
        return;
    }
    if (ParseExitDirective(name, tokens))
        return;
    if (name == "choice") {
        ParseChoice(tokens);
        return;
    }
    ParseStoryDirective(name, tokens);
}

// The last handler in line, for declarations that concern the whole story and need no chapter. An
// unknown name ends up in its final branch.
void ScriptParser::ParseStoryDirective(const std::string& name, const Tokens& tokens)
{
    // This helper and textOf leave the value alone when the key is absent, so defaults stay, and a
    // second @version line changes only the settings it names.
    auto intOf = [&](std::string_view key, int& value) {
        if (auto* v = Find(tokens, key))
            ParseInt(*v, value, std::string(key).c_str());
    };
    auto textOf = [&](std::string_view key, std::string& value) {
        if (auto* v = Find(tokens, key))
            value = *v;
    };
    if (name == "novel") {
        ParseInt(Positional(tokens, 0), mStory.novelid, "novel id");
        textOf("title", mStory.title);
        textOf("intro", mStory.intro);
        textOf("cover", mStory.cover);
        textOf("tags", mStory.tags);
        intOf("lead", mStory.leadRole);
    } else if (name == "version") {
        textOf("res", mStory.resVersion);
        textOf("dat", mStory.datVersion);
    } else if (name == "config") {
        // Any key is accepted here, and a later line replaces an earlier value of the same key.
        for (const auto& t : tokens)
            if (!t.key.empty())
                mStory.config[t.key] = t.value;
    } else if (name == "rewards") {
        for (const auto& t : tokens) {
            if (t.key.empty())
                continue;
            if (t.value != "free" && t.value != "ad" && t.value != "share")
                ErrorHere("a reward is free, ad or share, not \"" + t.value + "\"");
            mStory.rewards[t.key] = t.value;
        }
    } else if (name == "slots") {
        intOf("free", mStory.freeSlots);
        intOf("max", mStory.maxSlots);
    } else if (name == "role") {
        ScriptRole role;
        role.at = mAt;
        // A record without a valid id or name is dropped. Its lines are then read as narration,
        // since SplitSpeaker knows only the characters in mStory.roles.
        if (!ParseInt(Positional(tokens, 0), role.roleid, "character id"))
            return;
        role.name = Positional(tokens, 1);
        if (role.name.empty()) {
            ErrorHere("@role needs an id and a name");
            return;
        }
        // The kind may be left out, and role.type then keeps its default; only a word that is
        // present but unknown is an error.
        if (auto* type = Lookup(kRoleTypes, Positional(tokens, 2)))
            role.type = type->value;
        else if (!Positional(tokens, 2).empty())
            ErrorHere("unknown character kind \"" + Positional(tokens, 2) + "\" (one of " + Names(kRoleTypes) + ")"
                + DidYouMean(Positional(tokens, 2), Words(kRoleTypes)));
        textOf("spine", role.spine);
        textOf("emoji", role.emoji);
        textOf("skin", role.skin);
        textOf("cloimg", role.cloimg);
        if (!role.cloimg.empty())
            CheckAssetPath(role.cloimg);
        textOf("head", role.headurl);
        textOf("sex", role.sex);
        textOf("intro", role.intro);
        intOf("age", role.age);
        // Other names under which SplitSpeaker accepts the character in dialogue.
        if (auto* aka = Find(tokens, "aka"))
            role.aliases = SplitList(*aka);
        mStory.roles.push_back(std::move(role));
    } else if (name == "attr") {
        ScriptAttribute attr;
        attr.at = mAt;
        if (!ParseInt(Positional(tokens, 0), attr.skuid, "attribute id"))
            return;
        attr.name = Positional(tokens, 1);
        intOf("role", attr.roleid);
        intOf("initial", attr.initial);
        intOf("max", attr.maxvalue);
        intOf("skin", attr.skin);
        // Kept as an optional, so a threshold of 0 is different from no threshold at all.
        if (auto* v = Find(tokens, "deathat")) {
            int at = 0;
            if (ParseInt(*v, at, "deathat"))
                attr.deathat = at;
        }
        textOf("death", attr.deathChapter);
        // True when exactly one of the two is given: deathat=0 without death= compares true with
        // false and is reported, while both or neither compare equal.
        if (attr.deathat.has_value() != !attr.deathChapter.empty())
            ErrorHere("an attribute that kills needs both deathat= and death=");
        mStory.attributes.push_back(std::move(attr));
    } else if (name == "clue") {
        ScriptClue clue;
        clue.at = mAt;
        if (!ParseInt(Positional(tokens, 0), clue.clueid, "clue id"))
            return;
        intOf("role", clue.roleid);
        // The text may follow the id as plain words or come in text=, which wins when both are
        // given.
        clue.text = JoinPositional(tokens, 1);
        textOf("text", clue.text);
        if (clue.text.empty())
            ErrorHere("@clue needs the fragment's text");
        mStory.clues.push_back(std::move(clue));
    } else if (name == "deduction") {
        ScriptDeduction ded;
        ded.at = mAt;
        if (!ParseInt(Positional(tokens, 0), ded.anaid, "deduction id"))
            return;
        // Ids that do not parse are left out, and the others are kept; the check for an empty list
        // below sees only what remained.
        if (auto* v = Find(tokens, "clues"))
            for (const auto& item : SplitList(*v)) {
                int id = 0;
                if (ParseInt(item, id, "clue id"))
                    ded.clueids.push_back(id);
            }
        textOf("title", ded.title);
        textOf("cont", ded.cont);
        if (ded.clueids.empty())
            ErrorHere("a deduction needs clues=ID,ID,…");
        mStory.deductions.push_back(std::move(ded));
    } else if (name == "line") {
        ScriptStoryLine sl;
        sl.at = mAt;
        if (!ParseInt(Positional(tokens, 0), sl.lineid, "line id"))
            return;
        textOf("start", sl.start);
        textOf("at", sl.startNode);
        textOf("title", sl.shareTitle);
        textOf("intro", sl.shareIntro);
        textOf("img", sl.shareImg);
        textOf("url", sl.shareUrl);
        // "share" is a bare word, not a setting, so it may stand before or after the key=value
        // pairs.
        for (const auto& t : tokens)
            if (t.key.empty() && t.value == "share")
                sl.needShare = true;
        // Starts at 1 to pass over the line id, which is the first bare word.
        CheckFlags(tokens, 1, { "share" }, "@line");
        if (sl.start.empty())
            ErrorHere("a story line needs start=CHAPTER");
        mStory.lines.push_back(std::move(sl));
    } else if (name == "askhint") {
        ScriptAskHint hint;
        hint.at = mAt;
        hint.node = Positional(tokens, 0);
        if (auto* v = Find(tokens, "options"))
            hint.options = SplitList(*v);
        mStory.askHints.push_back(std::move(hint));
    } else {
        ErrorHere("unknown directive @" + name + DidYouMean(name, DirectiveNames(), "@"));
    }
}

// Reports each key=value whose key the directive does not take. A directive that is missing from
// the table is not checked at all, so @config can accept any key; bare words are left to
// CheckFlags.
void ScriptParser::CheckSettings(const std::string& name, const Tokens& tokens)
{
    const auto& table = SettingsOfDirectives();
    auto it = table.find(name);
    if (it == table.end())
        return;
    for (const auto& t : tokens) {
        if (t.key.empty() || std::find(it->second.begin(), it->second.end(), t.key) != it->second.end())
            continue;
        // Suggests a near spelling if there is one and otherwise lists all the settings, so the
        // message always says what would be accepted.
        std::string hint = DidYouMean(t.key, it->second, {}, "=");
        if (hint.empty())
            hint = " (it takes " + JoinWords(it->second, "=") + ")";
        ErrorHere("unknown setting \"" + t.key + "=\" of @" + name + hint);
    }
}

// Reports bare words that are not among the flags, passing over the first `from` of them, which
// the caller reads by position.
void ScriptParser::CheckFlags(const Tokens& tokens, size_t from, const std::vector<std::string_view>& flags, const std::string& of)
{
    size_t n = 0;
    for (const auto& t : tokens) {
        if (!t.key.empty() || n++ < from)
            continue;
        if (std::find(flags.begin(), flags.end(), t.value) != flags.end())
            continue;
        std::string hint = DidYouMean(t.value, flags);
        if (hint.empty())
            hint = " (it takes " + JoinWords(flags, "") + ")";
        ErrorHere("unknown word \"" + t.value + "\" in " + of + hint);
    }
}

// Stores the setting for the next node and returns true for every scene directive, also when its
// value was refused. Single values such as bg, music or weather are replaced by a later directive,
// while sounds, voices, effects and close-ups add up until a node takes them.
bool ScriptParser::ParseSceneDirective(const std::string& name, const Tokens& tokens, std::string_view rest)
{
    auto needArg = [&]() {
        if (tokens.empty() || Positional(tokens, 0).empty()) {
            ErrorHere("@" + name + " needs a value");
            return false;
        }
        return true;
    };
    if (name == "bg") {
        if (!needArg())
            return true;
        mPending.bg = Positional(tokens, 0);
        if (auto* alt = Find(tokens, "alt"))
            mPending.bg2 = *alt;
        // The four words are commands rather than files, so they skip the path check. A path that
        // fails it is reported but stays in mPending.
        for (const auto* file : { &mPending.bg, &mPending.bg2 })
            if (!file->empty() && *file != "white" && *file != "black" && *file != "clear" && *file != "follow")
                CheckAssetPath(*file);
    } else if (name == "music") {
        if (!needArg())
            return true;
        mPending.music = Positional(tokens, 0);
        if (mPending.music != "clear" && mPending.music != "follow")
            CheckAssetPath(mPending.music);
    } else if (name == "weather") {
        if (!needArg())
            return true;
        if (auto* v = Lookup(kWeathers, Positional(tokens, 0)))
            mPending.weather = v->value;
        else {
            ErrorHere("unknown weather \"" + Positional(tokens, 0) + "\" (one of " + Names(kWeathers) + ")"
                + DidYouMean(Positional(tokens, 0), Words(kWeathers)));
            return true;
        }
    } else if (name == "sound") {
        if (!needArg())
            return true;
        for (const auto& t : tokens)
            if (CheckAssetPath(t.value))
                mPending.sounds.push_back(t.value);
    } else if (name == "voice") {
        if (!needArg())
            return true;
        for (const auto& t : tokens)
            if (CheckAssetPath(t.value))
                mPending.voices.push_back(t.value);
    } else if (name == "over") {
        if (!needArg())
            return true;
        if (auto* v = Lookup(kOvers, Positional(tokens, 0)))
            mPending.over = v->value;
        else {
            ErrorHere("unknown transition \"" + Positional(tokens, 0) + "\" (one of " + Names(kOvers) + ")"
                + DidYouMean(Positional(tokens, 0), Words(kOvers)));
            return true;
        }
    } else if (name == "addon") {
        if (!needArg())
            return true;
        for (const auto& t : tokens) {
            if (auto* v = Lookup(kAddons, t.value))
                mPending.addons.push_back(v->value);
            else
                ErrorHere("unknown effect \"" + t.value + "\" (one of " + Names(kAddons) + ")"
                    + DidYouMean(t.value, Words(kAddons)));
        }
    } else if (name == "close") {
        if (!needArg())
            return true;
        for (const auto& t : tokens)
            mPending.closeups.push_back(t.value);
    } else if (name == "alt") {
        // Takes the raw rest of the line instead of the tokens, so a text with '=' in it is not
        // split up.
        mPending.text2 = std::string(rest);
    } else if (name == "stage") {
        // Each @stage names the full cast and replaces the one before, so @stage alone empties it.
        mStage.clear();
        for (const auto& t : tokens) {
            // ROLE[:emoji][:front][:skin=S] — parts after the name in any order.
            ScriptStageRole role;
            // A skin part has been split at its '=' by then: "Ann:skin=2" arrives as key
            // "Ann:skin" and value "2" and is put together again before the split at ':'.
            std::string word = t.key.empty() ? t.value : t.key + "=" + t.value;
            std::istringstream parts(word);
            std::string part;
            std::getline(parts, role.role, ':');
            // "Ann:smile:front:skin=2" gives the role Ann, the expression smile, front and skin 2.
            // Any part that is neither front nor skin= is the expression, and the last one wins.
            while (std::getline(parts, part, ':')) {
                if (part == "front")
                    role.front = true;
                else if (part.rfind("skin=", 0) == 0)
                    role.skin = part.substr(5);
                else
                    role.emoji = part;
            }
            if (role.role.empty())
                ErrorHere("@stage names characters as NAME[:expression][:front][:skin=SKIN]");
            else
                mStage.push_back(role);
        }
        mStageChanged = true;
        // Returns without setting mHasPending: the cast stays in force for all further lines of
        // the chapter, so it is not a setting that can be left over.
        return true;
    } else {
        return false;
    }
    mHasPending = true;
    return true;
}

// Adds the node to the open chapter and gives it the scene settings gathered since the last node.
// The result refers to the stored node, so callers can fill in more fields, but should do so
// before another node is added.
ScriptNode& ScriptParser::AddNode(ScriptNode node)
{
    // Handed out when there is no chapter, so callers always get a node to write to. It is emptied
    // each time, so nothing from an earlier failure shows, and what is written there goes nowhere.
    static ScriptNode sink;
    ScriptChapter* chapter = CurrentChapter();
    if (!chapter) {
        ErrorHere("story lines must come after a chapter heading (==)");
        sink = {};
        return sink;
    }
    ScriptNode pending = std::move(mPending);
    // The scene fields of the node are overwritten even when nothing is pending, so a caller that
    // wants a background of its own has to put it in mPending, as @credits does.
    node.bg = pending.bg;
    node.bg2 = pending.bg2;
    node.music = pending.music;
    node.weather = pending.weather;
    node.sounds = std::move(pending.sounds);
    node.voices = std::move(pending.voices);
    node.over = pending.over;
    node.addons = std::move(pending.addons);
    node.closeups = std::move(pending.closeups);
    // Unlike the other fields, text2 keeps what the node brought along if no @alt is pending.
    if (!pending.text2.empty())
        node.text2 = pending.text2;
    // Copied and not moved, because the same cast stands on stage for the nodes that follow.
    node.stage = mStage;
    node.at = mAt;
    // The members were moved from, which leaves them in an unspecified state, so they are reset
    // for the next node.
    mPending = {};
    mHasPending = false;
    mStageChanged = false;
    chapter->nodes.push_back(std::move(node));
    mInChoice = false;
    return chapter->nodes.back();
}

bool ScriptParser::SplitSpeaker(std::string_view text, std::string& speaker, std::string& emoji, std::string& said) const
{
    // "名字：台词" or "名字(表情)：台词"; only a declared character makes a line
    // dialogue, so a narration line that happens to hold a colon stays narration.
    size_t colon = text.find("：");
    size_t width = 3;
    size_t ascii = text.find(':');
    // The colon that comes first counts, and width is its length in UTF-8, 1 byte for ':' and 3
    // for '：'. In "Ann: 8：30" the split is at byte 3, and "8：30" stays in the spoken text.
    if (ascii != std::string_view::npos && (colon == std::string_view::npos || ascii < colon)) {
        colon = ascii;
        width = 1;
    }
    // The limit is in bytes and includes an expression in brackets: 40 bytes hold 13 characters of
    // 3 bytes each. A colon further on is taken as part of a sentence.
    if (colon == std::string_view::npos || colon == 0 || colon > 40)
        return false;
    std::string_view who = Trim(text.substr(0, colon));
    std::string face;
    size_t open = who.find('(');
    if (open == std::string_view::npos)
        open = who.find("（");
    if (open != std::string_view::npos) {
        size_t openWidth = who[open] == '(' ? 1 : 3;
        // Looks for the ASCII bracket first and then the full-width one, whatever the opening one
        // was, so a mixed pair is accepted.
        size_t close = who.find(')', open);
        size_t closeWidth = 1;
        if (close == std::string_view::npos) {
            close = who.find("）", open);
            closeWidth = 3;
        }
        // The bracket has to end the name. In "Ann(smile)" it is at 9, and 9 + 1 equals the size
        // of 10; in "Ann(smile) says" it does not, and the line stays narration.
        if (close == std::string_view::npos || close + closeWidth != who.size())
            return false;
        // For "Ann(smile)" this takes 9 - 3 - 1 = 5 bytes from position 4, which is "smile".
        face = std::string(Trim(who.substr(open + openWidth, close - open - openWidth)));
        who = Trim(who.substr(0, open));
    }
    bool known = false;
    // Searches the characters declared so far, so a @role has to come before the first line its
    // character speaks, in this file or an earlier one.
    for (const auto& role : mStory.roles) {
        if (role.name == who || std::find(role.aliases.begin(), role.aliases.end(), who) != role.aliases.end()) {
            known = true;
            break;
        }
    }
    if (!known)
        return false;
    // The outputs are set only on success. The name is passed on as written, so an alias is not
    // turned into the declared name here.
    speaker = std::string(who);
    emoji = face;
    said = std::string(Trim(text.substr(colon + width)));
    return true;
}

// Builds a node from "SPEAKER：TEXT" or from bare text. Mistakes are reported, but a node is
// returned either way, and the caller adds it.
ScriptNode ScriptParser::MakeSpoken(std::string_view text, int type, bool needSpeaker)
{
    ScriptNode node;
    node.type = type;
    // For a directive the label is already gone from the text, and ParseDirective sets it on the
    // finished node; plain story lines get theirs here.
    node.label = TakeLabel(text);
    std::string speaker, emoji, said;
    if (SplitSpeaker(text, speaker, emoji, said)) {
        node.speaker = speaker;
        node.emoji = emoji;
        node.text = said;
        // Only plain story lines turn from narration into dialogue; @answer and @reply keep the
        // type they were given.
        if (type == static_cast<int>(eConType::Aside0))
            node.type = static_cast<int>(eConType::Dialogue1);
    } else {
        if (needSpeaker)
            ErrorHere("expected SPEAKER：TEXT with a declared character");
        // Without a speaker the whole line is the text, colon included.
        node.text = std::string(text);
    }
    // Also catches "Ann:" with nothing behind the colon, where the speaker was found but the text
    // is empty.
    if (node.text.empty())
        ErrorHere("the line has no text");
    return node;
}

void ScriptParser::ParseTextLine(std::string_view line)
{
    AddNode(MakeSpoken(line, static_cast<int>(eConType::Aside0), false));
}

// Handles the directives that become nodes. True means the name was known, not that a node was
// added; ParseDirective compares node counts to find that out.
bool ScriptParser::ParseNodeDirective(const std::string& name, const Tokens& tokens, std::string_view rest)
{
    auto simple = [&](eConType type, bool needText) {
        if (needText && rest.empty()) {
            ErrorHere("@" + name + " needs its text");
            return;
        }
        ScriptNode node;
        node.type = static_cast<int>(type);
        node.text = std::string(rest);
        AddNode(std::move(node));
    };
    // Adds a node about one character and returns it so that the caller can fill in the rest, or
    // null if no character was named. Outside a chapter the result is the throwaway node of
    // AddNode.
    auto aboutRole = [&](eConType type) -> ScriptNode* {
        std::string who = Positional(tokens, 0);
        if (who.empty()) {
            ErrorHere("@" + name + " needs a character");
            return nullptr;
        }
        ScriptNode node;
        node.type = static_cast<int>(type);
        node.role = who;
        return &AddNode(std::move(node));
    };
    if (name == "image" || name == "video" || name == "prop") {
        // The whole rest of the line is the path, so it may contain spaces. An empty one passes
        // through, so that the missing text is reported by `simple` instead of a bad path.
        if (!rest.empty() && !CheckAssetPath(std::string(rest)))
            return true;
        simple(name == "image" ? eConType::Image2 : name == "video" ? eConType::Video3 : eConType::PropImage10, true);
    }
    else if (name == "waiting")
        simple(eConType::Waiting20, true);
    else if (name == "die")
        simple(eConType::Death30, true);
    else if (name == "scenetrack")
        simple(eConType::SceneTrack140, false);
    else if (name == "task")
        simple(eConType::Task150, false);
    else if (name == "chat")
        simple(eConType::Chat160, false);
    else if (name == "credits") {
        ScriptNode node;
        node.type = static_cast<int>(eConType::Aside0);
        node.text = std::string(rest);
        // Credits run on black unless a @bg is waiting. The default goes into mPending because
        // AddNode would overwrite a background set on the node.
        if (!mHasPending || mPending.bg.empty())
            mPending.bg = "black";
        AddNode(std::move(node));
    } else if (name == "answer" || name == "reply") {
        AddNode(MakeSpoken(rest, static_cast<int>(name == "answer" ? eConType::Answer200 : eConType::Reply201), true));
    } else if (name == "reason") {
        ScriptNode node;
        node.type = static_cast<int>(eConType::Reasoning21);
        // Without a valid id no node is added, and pending scene settings wait for the next one.
        if (!ParseInt(Positional(tokens, 0), node.anaid, "deduction id"))
            return true;
        node.text = JoinPositional(tokens, 1);
        if (auto* v = Find(tokens, "wrongtitle"))
            node.wrongTitle = *v;
        if (auto* v = Find(tokens, "wrong"))
            node.wrongCont = *v;
        if (node.text.empty())
            ErrorHere("@reason needs the deduction id and the text shown");
        AddNode(std::move(node));
    } else if (name == "branchpoint") {
        ScriptNode node;
        node.type = static_cast<int>(eConType::BranchPoint100);
        ScriptBranchTarget target { Positional(tokens, 0), {}, mAt };
        if (target.chapter.empty()) {
            ErrorHere("@branchpoint needs the chapter it may enter");
            return true;
        }
        // Without if= the condition of the target stays at its default.
        if (auto* cond = Find(tokens, "if"))
            target.when = ParseCondition(*cond);
        node.branches.push_back(std::move(target));
        AddNode(std::move(node));
    } else if (name == "or") {
        ScriptChapter* chapter = CurrentChapter();
        // Extends the last node instead of adding one, so any story line in between breaks the
        // link. Scene directives do not, as they add no node.
        if (!chapter || chapter->nodes.empty()
            || chapter->nodes.back().type != static_cast<int>(eConType::BranchPoint100)) {
            ErrorHere("@or adds a branch to the @branchpoint just above it");
            return true;
        }
        ScriptBranchTarget target { Positional(tokens, 0), {}, mAt };
        if (auto* cond = Find(tokens, "if"))
            target.when = ParseCondition(*cond);
        chapter->nodes.back().branches.push_back(std::move(target));
    } else if (name == "rename") {
        if (auto* node = aboutRole(eConType::ChangeCharacter101)) {
            node->newName = JoinPositional(tokens, 1);
            if (node->newName.empty())
                ErrorHere("@rename needs the character and the name revealed");
        }
    } else if (name == "restore")
        aboutRole(eConType::RecoverCharacter102);
    else if (name == "unlock")
        aboutRole(eConType::UnlockCharacter105);
    else if (name == "naming") {
        if (auto* node = aboutRole(eConType::NameEditr104))
            node->text = JoinPositional(tokens, 1);
    } else if (name == "check") {
        ScriptNode node;
        node.type = static_cast<int>(eConType::Property103);
        // Each word is one change. A word that ParseEffect turns down is left out, and the error
        // below comes only when none is left.
        for (const auto& t : tokens) {
            ScriptEffect effect;
            if (ParseEffect(t.value, effect))
                node.effects.push_back(effect);
        }
        if (node.effects.empty())
            ErrorHere("@check needs changes such as 1-1 or 2+3");
        AddNode(std::move(node));
    } else
        return false;
    return true;
}

// Adds a way out of the open chapter, in script order. An exit is not a node, so pending scene
// settings are not used up and wait for the next story line.
bool ScriptParser::ParseExitDirective(const std::string& name, const Tokens& tokens)
{
    ScriptExit exit;
    if (name == "next")
        exit.kind = ScriptExit::Kind::Next;
    else if (name == "ending")
        exit.kind = ScriptExit::Kind::Ending;
    else if (name == "death")
        exit.kind = ScriptExit::Kind::Death;
    else if (name == "fail")
        exit.kind = ScriptExit::Kind::Fail;
    else if (name == "askfail")
        exit.kind = ScriptExit::Kind::AskFail;
    else
        return false;
    ScriptChapter* chapter = CurrentChapter();
    if (!chapter) {
        ErrorHere("@" + name + " belongs in a chapter");
        return true;
    }
    exit.at = mAt;
    if (exit.kind == ScriptExit::Kind::Next) {
        exit.chapter = Positional(tokens, 0);
        if (exit.chapter.empty())
            ErrorHere("@next needs the next chapter");
    } else if (exit.kind == ScriptExit::Kind::Ending) {
        // The kind decides finishtype, so an ending with an unknown kind is dropped instead of
        // being stored with a default.
        auto* kind = Lookup(kEndings, Positional(tokens, 0));
        if (!kind) {
            ErrorHere("@ending needs its kind (one of " + Names(kEndings) + ")"
                + DidYouMean(Positional(tokens, 0), Words(kEndings)));
            return true;
        }
        exit.finishtype = kind->value;
    }
    // Keys that match nothing here are passed over in silence, because CheckSettings has already
    // reported them. A next= replaces the chapter that @next took from its first word.
    for (const auto& t : tokens) {
        if (t.key.empty())
            continue;
        // at= has two meanings: for @death it names the node to revive at and goes to reviveNode,
        // for the other kinds it goes to atNode.
        if (t.key == "if")
            exit.when = ParseCondition(t.value);
        else if (t.key == "at")
            (exit.kind == ScriptExit::Kind::Death ? exit.reviveNode : exit.atNode) = t.value;
        else if (t.key == "title")
            exit.title = t.value;
        else if (t.key == "intro")
            exit.intro = t.value;
        else if (t.key == "egg")
            exit.egg = t.value;
        else if (t.key == "next")
            exit.chapter = t.value;
        else if (t.key == "revive")
            exit.reviveChapter = t.value;
    }
    // Checked after the loop, since the chapter of an ending comes from next=. The exit is stored
    // even when this is reported.
    if (exit.kind == ScriptExit::Kind::Ending && exit.finishtype == 4 && exit.chapter.empty())
        ErrorHere("an ending that continues needs next=CHAPTER");
    chapter->exits.push_back(std::move(exit));
    mInChoice = false;
    return true;
}

} // namespace storyc
