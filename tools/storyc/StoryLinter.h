#pragma once
#include <optional>
#include <set>
#include <string>

#include "tools/storyc/Diagnostics.h"
#include "tools/storyc/StoryCompiler.h"
#include "tools/storyc/StoryModel.h"

namespace storyc {

class StoryGraph;

// Finds what compiles but would strand or confuse the reader: lines and
// chapters nobody reaches, choices that lead nowhere, chapters with no way
// on, missing pictures, sounds and rigs, clues used but never declared, and
// questioning or reasoning nodes without a right answer, endings nobody
// reaches and chapters that never come to an ending (a loop, a dead end),
// and lines too long for one page of the text panel.
class StoryLinter {
public:
    StoryLinter(const StoryScript& story, const CompiledStory& compiled, Diagnostics& diagnostics);

    // Paths relative to the files cache that exist; without them assets are not checked.
    void SetAssets(std::set<std::string> assets, std::string rigExtension);
    // Every file below a folder, or the lines of a list file.
    static std::set<std::string> AssetsInFolder(const std::string& folder);
    static std::set<std::string> AssetsInList(const std::string& listFile);

    void Run();

private:
    void CheckReachability();
    void CheckChoices();
    void CheckWaysOn();
    void CheckAssets();
    void CheckRigs();
    void CheckClues();
    void CheckReasoning();
    void CheckGraph();
    void CheckLineLengths();
    std::string WhyNoEnding(const StoryGraph& graph, const std::string& chapter) const;
    void NeedAsset(const std::string& path, const ScriptLocation& at, const char* what);
    static bool AllOptionsJump(const ScriptChoice& choice);

    const StoryScript& mStory;
    const CompiledStory& mCompiled;
    Diagnostics& mDiagnostics;
    std::optional<std::set<std::string>> mAssets;
    std::string mRigExtension;
};

} // namespace storyc
