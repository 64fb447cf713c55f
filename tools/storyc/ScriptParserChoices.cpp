// Choices: the @choice line, its options and the result lines under them.
#include "tools/storyc/ScriptParser.h"

#include <algorithm>
#include <charconv>

#include "story/StoryEnums.h"
#include "tools/storyc/ScriptText.h"
#include "tools/storyc/ScriptVocabulary.h"
#include "tools/storyc/Spelling.h"

namespace storyc {

using namespace vocabulary;

// Hangs a new choice on the chapter's last node, the one that asks the question. ParseOption,
// CurrentResult and ParseResultLine find the choice again through that last node, so it has to
// stay last while the lines under it are read. After an error nothing is attached and mInChoice is
// left as it was.
void ScriptParser::ParseChoice(const Tokens& tokens)
{
    ScriptChapter* chapter = CurrentChapter();
    if (!chapter || chapter->nodes.empty()) {
        ErrorHere("@choice follows the line that asks the question");
        return;
    }
    auto* kind = Lookup(kOptionTypes, Positional(tokens, 0));
    if (!kind) {
        ErrorHere("@choice needs its kind (one of " + Names(kOptionTypes) + ")"
            + DidYouMean(Positional(tokens, 0), Words(kOptionTypes)));
        return;
    }
    ScriptNode& node = chapter->nodes.back();
    // A node holds one choice; storing a second would drop the options already read into the
    // first.
    if (node.choice) {
        ErrorHere("the line above already has a choice");
        return;
    }
    ScriptChoice choice;
    choice.optype = kind->value;
    choice.at = mAt;
    // ParseInt leaves optime alone when the number is bad, so the choice keeps its default time
    // and is still attached, which gives the options below a place to go.
    if (auto* time = Find(tokens, "time"))
        ParseInt(*time, choice.optime, "time");
    node.choice = std::move(choice);
    mInChoice = true;
}

// Adds one option to the last node's choice. The chapter, node and choice are used unchecked, so
// the caller must know that all three exist.
void ScriptParser::ParseOption(std::string_view rest)
{
    ScriptChapter* chapter = CurrentChapter();
    ScriptChoice& choice = *chapter->nodes.back().choice;
    // Once a combination exists, CurrentResult returns the newest combination, so result lines
    // under a later option would land there and not in the option.
    if (!choice.combinations.empty()) {
        ErrorHere("options come before the @result lines of their choice");
        return;
    }
    ScriptOption option;
    option.at = mAt;
    rest = Trim(rest);
    // For "[go] Leave now" the closing bracket is at 3, which gives the label "go" and the title
    // "Leave now".
    if (!rest.empty() && rest.front() == '[') {
        size_t close = rest.find(']');
        if (close == std::string_view::npos) {
            ErrorHere("an option label is written [label]");
            return;
        }
        option.label = std::string(Trim(rest.substr(1, close - 1)));
        rest = Trim(rest.substr(close + 1));
        if (option.label.empty() || !std::all_of(option.label.begin(), option.label.end(), IsLabelChar))
            ErrorHere("an option label uses letters, digits, '_' or '-'");
    }
    option.title = std::string(rest);
    if (option.title.empty())
        ErrorHere("the option has no text");
    // An option without a label is named by its place, counted from 1: with two options stored,
    // the next becomes "3".
    if (option.label.empty())
        option.label = std::to_string(choice.options.size() + 1);
    // Default labels are compared too, so a first option written [2] clashes with an unlabelled
    // second one.
    for (const auto& other : choice.options)
        if (other.label == option.label)
            ErrorHere("two options of this choice are labelled \"" + option.label + "\"");
    option.result.at = mAt;
    // Stored even after a label or title error, so that the result lines below reach this option
    // and not the one before it.
    choice.options.push_back(std::move(option));
}

// Picks the target of a result line: the newest combination, else the newest option's own result,
// else null. The pointer leads into a vector, so it must be used before another option or
// combination is added.
ScriptResult* ScriptParser::CurrentResult()
{
    ScriptChapter* chapter = CurrentChapter();
    if (!chapter || chapter->nodes.empty() || !chapter->nodes.back().choice)
        return nullptr;
    ScriptChoice& choice = *chapter->nodes.back().choice;
    if (!choice.combinations.empty())
        return &choice.combinations.back();
    if (!choice.options.empty())
        return &choice.options.back().result;
    return nullptr;
}

// Returns true when the line was dealt with here, even if only to report it, and false when the
// caller should read it as something else. @result opens a combination; the other words fill
// whatever CurrentResult returns.
bool ScriptParser::ParseResultLine(std::string_view line)
{
    // With no blank in the line, space is npos: the whole line becomes the word and rest stays
    // empty, as for a bare "right".
    size_t space = line.find_first_of(" \t");
    std::string word(line.substr(0, space));
    std::string_view rest = space == std::string_view::npos ? std::string_view {} : Trim(line.substr(space));
    ScriptChapter* chapter = CurrentChapter();
    if (word == "@result") {
        ScriptResult result;
        result.at = mAt;
        Tokens tokens = Tokenize(rest);
        std::string which = Positional(tokens, 0);
        if (which == "*")
            result.fallback = true;
        else
            result.options = SplitList(which);
        for (const auto& t : tokens)
            if (t.key.empty() && t.value == "ordered")
                result.ordered = true;
        // Word 0 is the option list or *, so flags start at word 1.
        CheckFlags(tokens, 1, { "ordered" }, "@result");
        if (!result.fallback && result.options.empty())
            ErrorHere("@result names the options it answers (a,b) or * for any other");
        // Added even when no options were named, so the lines below do not fill the previous
        // result. The last node must already have a choice.
        chapter->nodes.back().choice->combinations.push_back(std::move(result));
        return true;
    }
    static const char* kWords[] = { "reply", "answer", "replies", "effect", "goto", "right", "title" };
    if (std::find_if(std::begin(kWords), std::end(kWords), [&](const char* w) { return word == w; }) == std::end(kWords)) {
        // Narration is the reader's text; a Latin word a slip away from a
        // result word, under an option, is a misspelt result line.
        if (!word.empty() && std::all_of(word.begin(), word.end(), [](char c) { return c >= 'a' && c <= 'z'; }) && CurrentResult()) {
            std::string nearest = NearestSpelling(word, { std::begin(kWords), std::end(kWords) });
            if (!nearest.empty()) {
                ErrorHere("unknown result line \"" + word + "\"; did you mean " + nearest + "?");
                // Counts as handled, so the misspelt line is not also taken for narration.
                return true;
            }
        }
        return false;
    }
    ScriptResult* result = CurrentResult();
    if (!result) {
        ErrorHere("\"" + word + "\" belongs to an option (* …) of the choice above");
        return true;
    }
    if (word == "reply" || word == "answer") {
        std::string_view text = rest;
        ScriptNode node;
        node.type = static_cast<int>(word == "answer" ? eConType::Answer200 : eConType::Reply201);
        // TakeLabel gets text by reference and runs first, so SplitSpeaker works on what it
        // leaves.
        node.label = TakeLabel(text);
        std::string speaker, emoji, said;
        if (SplitSpeaker(text, speaker, emoji, said)) {
            node.speaker = speaker;
            node.emoji = emoji;
            node.text = said;
        } else
            node.text = std::string(text);
        if (node.text.empty())
            ErrorHere("the reply has no text");
        node.at = mAt;
        // The reply takes the stage as it stands at this line; later changes to mStage do not
        // reach it.
        node.stage = mStage;
        result->replies.push_back(std::move(node));
    } else if (word == "replies") {
        // Labels from several such lines add up, while the location kept is that of the last line.
        result->replyRefsAt = mAt;
        for (auto& label : SplitList(std::string(rest)))
            result->replyRefs.push_back(label);
    } else if (word == "effect") {
        // Each word is one change: "effect 12+5 7-2" adds two. A malformed word is reported and
        // skipped, and the others still count.
        for (const auto& t : Tokenize(rest)) {
            ScriptEffect effect;
            if (ParseEffect(t.value, effect))
                result->effects.push_back(effect);
        }
    } else if (word == "goto") {
        // Kept as plain text with no chapter lookup here; a second goto replaces the first.
        result->jump = std::string(rest);
        result->jumpAt = mAt;
        if (result->jump.empty())
            ErrorHere("goto needs a chapter");
    } else if (word == "right") {
        result->right = true;
    } else if (word == "title") {
        result->title = std::string(rest);
    }
    return true;
}

} // namespace storyc
