// Any script text goes through the parser and the compiler (which also
// reads a story with faults, to report its references), and what compiles
// through the linter: each must report, never crash or hang.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tools/storyc/ScriptParser.h"
#include "tools/storyc/StoryCompiler.h"
#include "tools/storyc/StoryLinter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    storyc::Diagnostics diagnostics;
    storyc::ScriptParser parser(diagnostics);
    parser.ParseText(text, "fuzz.story");
    storyc::StoryScript story = parser.Story();
    storyc::CompiledStory compiled = storyc::StoryCompiler(story, diagnostics).Compile();
    if (diagnostics.HasErrors())
        return 0;
    storyc::StoryLinter linter(story, compiled, diagnostics);
    linter.SetAssets({ "bg/a.png" }, "rig");
    linter.Run();
    return 0;
}
