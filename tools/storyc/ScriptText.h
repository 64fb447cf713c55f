#pragma once
// Small text helpers shared by the parser, compiler and linter.
#include <string>
#include <string_view>
#include <vector>

namespace storyc {

std::string_view Trim(std::string_view text);
bool IsValidUtf8(std::string_view text);
// Ids of every "{clue:N}" in the text, in order; "{clue:}" yields 0.
std::vector<int> ClueIdsIn(std::string_view text);
// The text without story markup, for word counts.
std::string PlainText(std::string_view text);
// Number of characters (code points).
int CharCount(std::string_view text);

} // namespace storyc
