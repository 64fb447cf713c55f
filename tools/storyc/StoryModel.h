#pragma once
// The story as the script states it, before ids are given out: what the
// parser produces and the compiler and linter read. Chapters, characters,
// choices and jumps still refer to each other by the writer's labels.
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace storyc {

struct ScriptLocation {
    std::string file;
    int line = 0;
};

// One all-of term of a condition ("chose:door.study", "attr:1>=2" …).
struct ScriptConditionTerm {
    std::string kind; // chose, notchose, attr, branch, deduced, askright, askwrong
    std::string node; // chose/notchose: node label; branch: chapter label
    std::string option; // chose/notchose: option label
    int value = 0; // attr: attribute id; deduced: deduction id; ask*: count
    int min = 0;
    std::optional<int> max;
};

struct ScriptEffect {
    int skuid = 0;
    int op = 0; // 1 = decrease
    int num = 0;
    std::string msg;
    ScriptLocation at; // the line that wrote the change
};

struct ScriptStageRole {
    std::string role;
    std::string emoji;
    std::string skin;
    bool front = false;
};

struct ScriptBranchTarget {
    std::string chapter;
    std::vector<ScriptConditionTerm> when;
    ScriptLocation at;
};

struct ScriptNode;

// What follows a committed option, or a committed combination of options.
struct ScriptResult {
    std::vector<std::string> options; // combination results name their options
    bool ordered = false;
    bool fallback = false;
    std::string title;
    bool right = false;
    std::vector<ScriptNode> replies;
    std::vector<std::string> replyRefs; // labels of reply lines written elsewhere
    std::vector<ScriptEffect> effects;
    std::string jump; // chapter label; empty = none
    ScriptLocation at;
    ScriptLocation jumpAt;
    ScriptLocation replyRefsAt;
    bool Empty() const { return replies.empty() && replyRefs.empty() && effects.empty() && jump.empty() && !right; }
};

struct ScriptOption {
    std::string label;
    std::string title;
    ScriptResult result;
    ScriptLocation at;
};

struct ScriptChoice {
    int optype = 0;
    int optime = 0;
    std::vector<ScriptOption> options;
    std::vector<ScriptResult> combinations;
    ScriptLocation at;
};

// One node: a line of narration or dialogue, or a directive that is a node.
struct ScriptNode {
    int type = 0; // eConType
    std::string label;
    std::string text;
    std::string text2;
    std::string speaker;
    std::string emoji;
    std::string role; // the character a naming, name change or unlock is about
    std::string newName;
    std::string bg;
    std::string bg2;
    std::string music;
    int weather = -2;
    std::vector<std::string> sounds;
    std::vector<std::string> voices;
    int over = 0;
    std::vector<int> addons;
    std::vector<ScriptStageRole> stage;
    std::vector<std::string> closeups;
    std::optional<ScriptChoice> choice;
    std::vector<ScriptBranchTarget> branches;
    std::vector<ScriptEffect> effects;
    int anaid = 0;
    std::string wrongTitle; // reasoning: shown for a wrong combination
    std::string wrongCont;
    ScriptLocation at;
};

// How a chapter ends: tried in order, the first whose condition holds.
struct ScriptExit {
    enum class Kind { Next, Ending, Death, Fail, AskFail };
    Kind kind = Kind::Next;
    std::string chapter;
    std::string atNode;
    std::vector<ScriptConditionTerm> when;
    int finishtype = 0;
    std::string title;
    std::string intro;
    std::string egg;
    std::string reviveChapter;
    std::string reviveNode;
    ScriptLocation at;
};

struct ScriptChapter {
    std::string label;
    std::string title;
    std::string intro;
    std::string fatime;
    std::string diary; // section summary; empty = the intro
    bool isRoot = false;
    std::string root; // label of the root chapter it belongs to
    std::string branch; // branch label; empty = main line
    int type = 0; // eBranchType of the chapter
    bool session = false;
    bool egg = false;
    int explicitId = 0;
    std::vector<ScriptNode> nodes;
    std::vector<ScriptExit> exits;
    ScriptLocation at;
};

struct ScriptRole {
    int roleid = 0;
    std::string name;
    std::vector<std::string> aliases;
    int type = 0; // eRoleType
    std::string spine;
    std::string emoji = "normal";
    std::string skin;
    std::string cloimg;
    std::string headurl;
    std::string sex;
    int age = 0;
    std::string intro;
    ScriptLocation at;
};

struct ScriptAttribute {
    int skuid = 0;
    int roleid = 0;
    std::string name;
    int initial = 0;
    int maxvalue = 0;
    int skin = 0;
    std::optional<int> deathat;
    std::string deathChapter;
    ScriptLocation at;
};

struct ScriptClue {
    int clueid = 0;
    int roleid = 0;
    std::string text;
    ScriptLocation at;
};

struct ScriptDeduction {
    int anaid = 0;
    std::vector<int> clueids;
    std::string title;
    std::string cont;
    ScriptLocation at;
};

struct ScriptStoryLine {
    int lineid = 0;
    std::string start;
    std::string startNode;
    bool needShare = false;
    std::string shareTitle;
    std::string shareIntro;
    std::string shareImg;
    std::string shareUrl;
    ScriptLocation at;
};

struct ScriptAskHint {
    std::string node;
    std::vector<std::string> options;
    ScriptLocation at;
};

struct StoryScript {
    int novelid = 0;
    std::string title;
    std::string intro;
    std::string cover;
    std::string tags;
    int leadRole = 0;
    std::string resVersion = "1";
    std::string datVersion = "1";
    std::map<std::string, std::string> config; // answered in the version check
    std::map<std::string, std::string> rewards;
    int freeSlots = 3;
    int maxSlots = 6;
    std::vector<ScriptRole> roles;
    std::vector<ScriptAttribute> attributes;
    std::vector<ScriptClue> clues;
    std::vector<ScriptDeduction> deductions;
    std::vector<ScriptStoryLine> lines;
    std::vector<ScriptAskHint> askHints;
    std::vector<ScriptChapter> chapters;
};

} // namespace storyc
