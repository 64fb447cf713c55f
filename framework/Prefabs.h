#pragma once
#include <functional>
#include <string>

#include "engine/core/Node.h"

// Panel templates by name ("Prefabs/UILoading"): each builds its widget tree
// under a parent, as the engine editor's templates would.
class Prefabs {
public:
    using Factory = std::function<engine::Node*(engine::Node* parent)>;
    static void Register(const std::string& name, Factory factory);
    static bool Has(const std::string& name);
    // Builds the template under `parent`; none when the name is unknown.
    static engine::Node* Instantiate(const std::string& name, engine::Node* parent);
};
