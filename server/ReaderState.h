#pragma once
// Everything the server keeps about one reader on one story line. It travels
// as one JSON document so that a save slot, a chapter-entry snapshot and the
// live state are the same thing and restoring one is a copy.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/json/Json.h"
#include "story/ChapterRecords.h"

namespace server {

struct StateChoice {
    int chapterid = 0;
    int conid = 0;
    int branchid = 0;
    std::vector<int> opids;
    std::vector<int> reply_conids;
    std::vector<int> tried; // every option ever committed here (retry choices grey them out)
    DS_JSON(chapterid, conid, branchid, opids, reply_conids, tried)
};

struct StateBranch {
    int chapterid = 0;
    int conid = 0;
    int branchid = 0;
    DS_JSON(chapterid, conid, branchid)
};

struct StateAnswer {
    int chapterid = 0;
    int conid = 0;
    int opid = 0;
    int conindex = 0;
    int answertype = 0;
    DS_JSON(chapterid, conid, opid, conindex, answertype)
};

struct StateAttr {
    int skuid = 0;
    int value = 0;
    DS_JSON(skuid, value)
};

struct StateClue {
    int clueid = 0;
    int chapterid = 0;
    int conid = 0;
    int isread = 0;
    DS_JSON(clueid, chapterid, conid, isread)
};

struct StateDeduction {
    int anaid = 0;
    int64_t addtime = 0;
    DS_JSON(anaid, addtime)
};

struct StateSection {
    int chapterid = 0;
    std::string fltime;
    DS_JSON(chapterid, fltime)
};

struct ReaderState {
    int started = 0;
    int chapterid = 0;
    int conid = 0;
    int branchid = 0;
    std::vector<int> completed;
    std::vector<StateChoice> choices;
    std::vector<StateBranch> branches;
    std::vector<StateAnswer> answers;
    std::vector<StateAttr> attrs;
    std::vector<int> unlockedroles;
    std::vector<int> descroles;
    std::vector<JRoleName> names;
    std::vector<JRoleName> revealed;
    std::vector<StateClue> clues;
    std::vector<StateDeduction> deductions;
    std::vector<StateSection> sections;
    std::vector<int> attrchecks;
    int unreadsku = 0;
    int unreadrole = 0;
    // The last death, so that a revive knows where to go back to.
    int deathchapterid = 0;
    int revivechapterid = 0;
    int reviveconid = 0;
    DS_JSON(started, chapterid, conid, branchid, completed, choices, branches, answers, attrs, unlockedroles,
        descroles, names, revealed, clues, deductions, sections, attrchecks, unreadsku, unreadrole, deathchapterid,
        revivechapterid, reviveconid)
};

} // namespace server
