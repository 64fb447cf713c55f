#pragma once
#include <string>

#include "tools/storyc/Diagnostics.h"
#include "tools/storyc/ScriptParser.h"
#include "tools/storyc/StoryCompiler.h"

namespace storyc::test {

// A parsed and compiled script, with everything reported along the way.
struct Compiled {
    Diagnostics diagnostics;
    StoryScript story;
    CompiledStory out;
};

inline void CompileInto(Compiled& c, const std::string& script, const std::string& file = "test.story")
{
    ScriptParser parser(c.diagnostics);
    parser.ParseText(script, file);
    c.story = parser.Story();
    if (!c.diagnostics.HasErrors())
        c.out = StoryCompiler(c.story, c.diagnostics).Compile();
}

// The smallest complete story the other tests add to.
inline const char* kHeader = R"(@novel 3782 title=测试 lead=1
@role 1 林默 lead spine=linmo
@role 2 苏晚 spine=suwan
@attr 1 精神力 initial=3 max=5 skin=2
@line 0 start=c1
=== r1 第一卷
)";

} // namespace storyc::test
