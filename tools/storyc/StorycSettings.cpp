/*
 * Loads the settings from a JSON file and refuses one that cannot be opened, does not parse or has
 * an empty payloadKey, so callers given a value may use the key without testing it again.
 */
#include "tools/storyc/StorycSettings.h"

#include <fstream>
#include <sstream>

namespace storyc {

engine::Result<StorycSettings> StorycSettings::Load(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return engine::Result<StorycSettings>::Fail("cannot read the settings file " + path);
    std::stringstream text;
    text << in.rdbuf();
    auto settings = engine::json::Parse<StorycSettings>(text.str());
    if (!settings)
        return engine::Result<StorycSettings>::Fail("the settings file " + path + " is not JSON: " + settings.Error());
    if (settings->payloadKey.empty())
        return engine::Result<StorycSettings>::Fail("the settings file " + path + " has no payloadKey");
    return settings;
}

} // namespace storyc
