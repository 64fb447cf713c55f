#pragma once
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/json/Json.h"
#include "story/StoryConfig.h"

namespace storytest {

// A record as read from `json`, and the same record after being written and
// read back: a field the writer forgets shows up as a difference.
template <class T>
std::vector<std::pair<std::string, T>> BothForms(std::string_view json)
{
    auto read = engine::json::Parse<T>(json);
    EXPECT_TRUE(read.Ok()) << read.Error();
    if (!read)
        return {};
    auto back = engine::json::Parse<T>(engine::json::Write(read.Value()));
    EXPECT_TRUE(back.Ok()) << back.Error();
    return { { "as read", read.Value() }, { "round trip", back.ValueOr(T {}) } };
}

// Sets the harmonious flag for the lifetime of the object.
class Harmonious {
public:
    explicit Harmonious(bool on)
    {
        StoryConfig::SetHarmoniousSource([on] { return on; });
    }
    ~Harmonious() { StoryConfig::SetHarmoniousSource(nullptr); }
};

} // namespace storytest
