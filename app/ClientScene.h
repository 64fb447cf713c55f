#pragma once
#include "app/ClientOptions.h"

namespace engine {
class Node;
}

// Builds the client's scene in code: the root with the message centre, every
// logic component and panel of the client, the bridge, the audio players and
// the loader, as the engine editor's scene would hold them.
class ClientScene {
public:
    static void Build(const ClientOptions& options);
    // The canvas every panel hangs from.
    static engine::Node* Canvas();
};
