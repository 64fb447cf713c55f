/*
 * Keeps a table of panel builders by name, filled by Register and used by Instantiate.
 */
#include "framework/Prefabs.h"

#include <unordered_map>

#include "engine/core/Log.h"

namespace {
std::unordered_map<std::string, Prefabs::Factory>& Registry()
{
    // Built on first use, so Register also works during static initialisation.
    static std::unordered_map<std::string, Prefabs::Factory> registry;
    return registry;
}
}

// Registering a name again replaces its builder.
void Prefabs::Register(const std::string& name, Factory factory) { Registry()[name] = std::move(factory); }

bool Prefabs::Has(const std::string& name) { return Registry().count(name) != 0; }

engine::Node* Prefabs::Instantiate(const std::string& name, engine::Node* parent)
{
    auto it = Registry().find(name);
    // An empty factory is treated like an unknown name, although Has reports it as present.
    if (it == Registry().end() || !it->second) {
        engine::Log::Error("no panel template named " + name);
        return nullptr;
    }
    return it->second(parent);
}
