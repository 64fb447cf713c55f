#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "story/ChapterRecords.h"
#include "story/ContentRecords.h"

// Story text markup, clocks, delays and platform helpers used across the client.
//
// Markup: {big}…{/big} (emphasis), {clue:N}…{/clue} (clue fragment N),
// {split} (page break, handled by the reading controller). Tags match without
// regard to letter case and never across a line break; spans are the shortest.
class QznUtils {
public:
    // ---- text ----
    static std::string ConverRichText(std::string_view origin);
    static std::string ConverNormalText(std::string_view origin);
    // The words of a line as a plain transcript shows them: the script's
    // {big} and {clue:N} tags and page breaks, and the rich-text tags of a
    // label (<color=…>, <size=…>, <b>, <i>), taken out.
    static std::string PlainText(std::string_view shown);
    // Length in UTF-16 code units of the text without markup.
    static int CaculateDilogLength(std::string_view dialog);
    // The fragment id of the first "{clue:N}" (case-sensitive); 0 when none,
    // when N is empty or when it does not fit an int.
    static int HasDebris(std::string_view origin);
    static std::string FormatTextColorSize(std::string_view text, std::string_view color, int textSize);

    // Prepares a node for display: length and rich text of its selected text.
    static void PrepareShowText(JConInfo& con);
    // Replaces the lead's default name by the reader's chosen one in the node's text.
    static void ReplaceLeadName(JConInfo& con, const JRoleName& lead, const std::vector<JRoleName>& chosenNames);
    // Gives the speaker the name the story has revealed for it.
    static void ApplyRevealedName(JConInfo& con, const std::vector<JRoleName>& revealedNames);

    // ---- time ----
    static int64_t GetCurrTimeLong();
    static std::string GetCurrTime();
    static void SetServiceGapTime(std::string_view time);
    static std::string GetReqTime();
    static int64_t GetStartReadTime(std::string_view uid);
    static int64_t GetCurrReadTimeLong();
    static std::string GetCurrReadTime();

    // Runs `action` once after `seconds` as a step of `component`; stopping
    // the component's steps cancels it. Returns 0 without a component.
    static engine::CoroutineId DelayToDo(engine::Component* component, double seconds, std::function<void()> action,
        bool ignoreTimeScale = false);

    // ---- platform ----
    static std::string getSpineSuffix(bool hasPoint);
    static bool HasNetwork();
    static void ExitApp();
    static int GetACType(int type) { return type; }
    static void LogD(std::string_view) { }
    static void LogW(std::string_view) { }
    static void LogE(std::string_view) { }
};
