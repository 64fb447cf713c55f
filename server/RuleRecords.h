/*
 * Plain data records that together form the rules file, with RulesFile as the root that holds all
 * the others directly or nested. They contain no logic: each struct gives its fields defaults and
 * names them again in DS_JSON, so a new field has to be added in both places. Records refer to one
 * another by integer ids, not pointers, and nothing here checks that an id exists. A struct held
 * by value must be declared above its user, which fixes part of the order.
 */
#pragma once
// The records of the rules file (docs/rules-format.md), read by field name.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/json/Json.h"
#include "story/ChapterRecords.h"
#include "server/ServerRecords.h"

namespace server {

struct RuleLine {
    int lineid = 0;
    int startchapterid = 0;
    int startconid = 0;
    int needshare = 0;
    DS_JSON(lineid, startchapterid, startconid, needshare)
};

// Each limit has its own default, so changing one does not move the other: maxslots set to 2 alone
// would sit below the default freeslots of 3.
struct RuleSaves {
    int freeslots = 3;
    int maxslots = 6;
    DS_JSON(freeslots, maxslots)
};

// The values are words, not numbers or flags, and every one starts as "free".
struct RuleRewards {
    std::string reasonhint = "free";
    std::string askhint = "free";
    std::string revive = "free";
    std::string slot = "free";
    std::string reread = "free";
    DS_JSON(reasonhint, askhint, revive, slot, reread)
};

struct RuleAttribute {
    int skuid = 0;
    int roleid = 0;
    std::string skuname;
    int initial = 0;
    int maxvalue = 100;
    int skin = 0;
    int deathat = 0;
    int deathchapterid = 0;
    DS_JSON(skuid, roleid, skuname, initial, maxvalue, skin, deathat, deathchapterid)
};

// Shared by RuleResult and RuleAttrCheck, so a change to its fields alters the format of both.
struct RuleEffect {
    int skuid = 0;
    int op = 0;
    int num = 0;
    std::string msg;
    DS_JSON(skuid, op, num, msg)
};

// The defaults span every 32-bit int, so a range that sets only one bound stays open on the other
// side: min 10 alone means 10 to 2147483647.
struct RuleAttrRange {
    int skuid = 0;
    int min = INT32_MIN;
    int max = INT32_MAX;
    DS_JSON(skuid, min, max)
};

struct RuleChosen {
    int conid = 0;
    int opid = 0;
    DS_JSON(conid, opid)
};

// The "when" of both RuleExit and RuleBranch. A default one has empty lists and zero counts, so it
// names no requirement.
struct RuleCondition {
    std::vector<RuleAttrRange> attr;
    std::vector<RuleChosen> chose;
    std::vector<RuleChosen> notchose;
    std::vector<int> branch;
    std::vector<int> deduced;
    int askright = 0;
    int askwrong = 0;
    DS_JSON(attr, chose, notchose, branch, deduced, askright, askwrong)
};

struct RuleExit {
    RuleCondition when;
    int chapterid = 0;
    int conid = 0;
    int type = 0;
    int finishtype = 0;
    std::string finishtitle;
    std::string finishintro;
    int eggchapterid = 0;
    int revivechapterid = 0;
    int reviveconid = 0;
    DS_JSON(when, chapterid, conid, type, finishtype, finishtitle, finishintro, eggchapterid, revivechapterid,
        reviveconid)
};

// Exits stay in a vector, which keeps their order; sorting them or moving them to a keyed
// container would lose it.
struct RuleChapter {
    int chapterid = 0;
    int type = 0;
    std::vector<RuleExit> exits;
    DS_JSON(chapterid, type, exits)
};

struct RuleBranch {
    RuleCondition when;
    int branchid = 0;
    int chapterid = 0;
    int conid = 0;
    DS_JSON(when, branchid, chapterid, conid)
};

// The outer chapterid and conid belong to the point itself, while each RuleBranch inside carries a
// pair of its own; the two must not be mixed up.
struct RuleBranchPoint {
    int chapterid = 0;
    int conid = 0;
    std::vector<RuleBranch> branches;
    DS_JSON(chapterid, conid, branches)
};

// One result can list several opids and several effects. Its chapterid is separate from the one in
// the enclosing RuleChoice.
struct RuleResult {
    std::vector<int> opids;
    int ordered = 0;
    std::string title;
    int answertype = 0;
    std::vector<int> replyconids;
    std::vector<RuleEffect> effects;
    int branchid = 0;
    int chapterid = 0;
    DS_JSON(opids, ordered, title, answertype, replyconids, effects, branchid, chapterid)
};

struct RuleChoice {
    int chapterid = 0;
    int conid = 0;
    std::vector<RuleResult> results;
    DS_JSON(chapterid, conid, results)
};

struct RuleAttrCheck {
    int chapterid = 0;
    int conid = 0;
    std::vector<RuleEffect> effects;
    DS_JSON(chapterid, conid, effects)
};

struct RuleNameChange {
    int chapterid = 0;
    int conid = 0;
    int roleid = 0;
    std::string rolename;
    DS_JSON(chapterid, conid, roleid, rolename)
};

struct RuleClue {
    int clueid = 0;
    int chapterid = 0;
    int roleid = 0;
    std::string cont;
    int isright = 0;
    DS_JSON(clueid, chapterid, roleid, cont, isright)
};

// anaid is also the field that RuleReasoning and the reader's StateDeduction carry, and clueids
// holds numbers of the kind in RuleClue, so renumbering touches saved states too.
struct RuleDeduction {
    int anaid = 0;
    std::vector<int> clueids;
    std::string title;
    std::string cont;
    DS_JSON(anaid, clueids, title, cont)
};

struct RuleReasoning {
    int chapterid = 0;
    int conid = 0;
    int anaid = 0;
    std::string wrongtitle;
    std::string wrongcont;
    DS_JSON(chapterid, conid, anaid, wrongtitle, wrongcont)
};

struct RuleAskHint {
    int chapterid = 0;
    int conid = 0;
    std::vector<int> ids;
    DS_JSON(chapterid, conid, ids)
};

struct RuleDiaryEntry {
    int chapterid = 0;
    std::string title;
    std::string intro;
    DS_JSON(chapterid, title, intro)
};

// The lists start empty and format starts at 0, so a default object is a valid but empty set of
// rules. contentdir starts as the current directory, not as an empty path.
struct RulesFile {
    int format = 0;
    std::string gamedata;
    std::string contentdir = ".";
    JNovelInfo novel;
    ConfigInfo config;
    std::vector<RuleLine> lines;
    RuleSaves saves;
    RuleRewards rewards;
    std::vector<RuleAttribute> attributes;
    std::vector<RuleChapter> chapters;
    std::vector<RuleBranchPoint> branchpoints;
    std::vector<RuleChoice> choices;
    std::vector<RuleAttrCheck> attrchecks;
    std::vector<RuleNameChange> namechanges;
    std::vector<RuleClue> clues;
    std::vector<RuleDeduction> deductions;
    std::vector<RuleReasoning> reasonings;
    std::vector<RuleAskHint> askhints;
    std::vector<RuleDiaryEntry> diary;
    DS_JSON(format, gamedata, contentdir, novel, config, lines, saves, rewards, attributes, chapters, branchpoints,
        choices, attrchecks, namechanges, clues, deductions, reasonings, askhints, diary)
};

} // namespace server
