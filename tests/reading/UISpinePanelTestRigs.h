#pragma once
// Rigs and a stand-in chapter cache for the stage's tests: characters shaped
// like the sample story's (feet at the origin, a body and a head), with a
// still and a speaking expression, one expression without a speaking
// variant, and a second skin.
#include <map>
#include <memory>
#include <string>

#include "engine/rig/RigBuilder.h"
#include "engine/rig/RigContainer.h"
#include "story/ContentRecords.h"
#include "story/StoryEnums.h"

namespace stagetest {

inline std::string RigDescription(const std::string& name)
{
    return R"({"version":1,"name":")" + name + R"(",
      "bones":[{"name":"root"},{"name":"body","parent":"root"},{"name":"head","parent":"body","y":520}],
      "slots":[{"name":"body","bone":"body","attachment":"body"},{"name":"head","bone":"head","attachment":"head"}],
      "skins":[{"name":"default","attachments":[
          {"slot":"body","name":"body","image":"img/body.png","y":260},
          {"slot":"head","name":"head","image":"img/head.png","y":110}]},
        {"name":"coat","attachments":[{"slot":"body","name":"body","image":"img/coat.png","y":260}]}],
      "animations":[
        {"name":"normal","duration":2,"bones":[{"bone":"head","rotate":[{"time":0,"angle":0},{"time":1,"angle":2},{"time":2,"angle":0}]}]},
        {"name":"normal_1","duration":0.6,"bones":[{"bone":"head","rotate":[{"time":0,"angle":0},{"time":0.3,"angle":4},{"time":0.6,"angle":0}]}]},
        {"name":"sad","duration":2,"bones":[{"bone":"head","rotate":[{"time":0,"angle":-5}]}]}]})";
}

inline std::shared_ptr<const engine::RigData> MakeRig(const std::string& name, engine::Color body)
{
    engine::RigBuilder::Pictures pictures {
        { "img/body.png", engine::RigBuilder::SolidPng(300, 520, body).Value() },
        { "img/coat.png", engine::RigBuilder::SolidPng(300, 520, { 0.2f, 0.8f, 0.3f, 1 }).Value() },
        { "img/head.png", engine::RigBuilder::SolidPng(200, 240, { 0.96f, 0.84f, 0.72f, 1 }).Value() },
    };
    std::string bytes = engine::RigBuilder::Build(RigDescription(name), pictures).Value();
    return engine::RigContainer::Read({ reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size() }).Value();
}

// What the chapter cache holds, by character id as text; a missing entry is
// a rig still loading (or one that failed).
struct RigCache {
    std::map<std::string, std::shared_ptr<const engine::RigData>> rigs;

    std::function<RigTemplatePtr(const std::string&)> Provider()
    {
        return [this](const std::string& key) -> RigTemplatePtr {
            auto it = rigs.find(key);
            return it == rigs.end() ? nullptr : it->second;
        };
    }
};

inline JRoleInfo Role(int id, RigCache& cache, int front = 0, std::string emoji = "normal")
{
    JRoleInfo role;
    role.roleid = id;
    role.front = front;
    role.emoji = std::move(emoji);
    role.FuncTargetSpine = cache.Provider();
    return role;
}

inline JRoleInfo Roader(int id, RigCache& cache)
{
    JRoleInfo role = Role(id, cache);
    role.type = static_cast<int>(eRoleType::TYPE_ROLE_ROADER);
    return role;
}

} // namespace stagetest
