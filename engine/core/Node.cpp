/*
 * Keeps the scene tree: a parent owns its children through unique pointers, while a child points
 * back with a plain one, so a move detaches and reinserts the node and must keep both sides in
 * step. Whether a node is active in the hierarchy is cached per node and pushed down when a flag
 * or a parent changes. An activity version and a scene version count changes for other code to
 * notice. Destroy merely queues the node with the engine.
 */
#include "engine/core/Node.h"

#include <algorithm>

#include "engine/core/Component.h"
#include "engine/core/Engine.h"

namespace engine {

Node::Node(std::string name)
    : mName(std::move(name))
{
}

Node::~Node()
{
    // Components go before children so a component may still look at them.
    mComponents.clear();
    mChildren.clear();
}

Node* Node::Create(std::string name, Node* parent)
{
    if (!parent)
        parent = Engine::Instance().Root();
    auto node = std::make_unique<Node>(std::move(name));
    Node* raw = node.get();
    raw->mParent = parent;
    // A new node's own flag starts on, so the parent's cached flag alone decides.
    raw->mActiveInHierarchy = parent->mActiveInHierarchy;
    parent->mChildren.push_back(std::move(node));
    MarkSceneDirty();
    return raw;
}

void Node::Destroy(Node* node)
{
    if (node)
        Engine::Instance().QueueDestroy(node);
}

void Node::SetActive(bool active)
{
    if (active == mActive)
        return;
    mActive = active;
    ++ActivityCounter::version;
    RefreshActiveInHierarchy();
}

void Node::RefreshActiveInHierarchy()
{
    bool now = mActive && (!mParent || mParent->mActiveInHierarchy);
    if (now == mActiveInHierarchy)
        return; // nothing below changes either
    mActiveInHierarchy = now;
    // A child that is switched off itself computes false again and stops there, so its subtree is
    // not walked.
    for (auto& child : mChildren)
        child->RefreshActiveInHierarchy();
}

void Node::SetParent(Node* parent)
{
    if (!parent)
        parent = Engine::Instance().Root();
    if (parent == mParent || parent == this)
        return;
    for (Node* p = parent; p; p = p->mParent)
        if (p == this)
            return; // would make a cycle
    // This pointer keeps the node alive between the two lists; dropping it would destroy the node
    // in the middle of its own method.
    auto self = mParent->DetachChild(this);
    mParent = parent;
    parent->mChildren.push_back(std::move(self));
    RefreshActiveInHierarchy();
    ++ActivityCounter::version;
    MarkSceneDirty();
}

std::unique_ptr<Node> Node::DetachChild(Node* child)
{
    auto it = std::find_if(mChildren.begin(), mChildren.end(), [child](auto& c) { return c.get() == child; });
    if (it == mChildren.end())
        return nullptr;
    auto owned = std::move(*it);
    mChildren.erase(it);
    return owned;
}

int Node::SiblingIndex() const
{
    if (!mParent)
        return 0;
    auto& siblings = mParent->mChildren;
    for (size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i].get() == this)
            return static_cast<int>(i);
    return -1;
}

void Node::SetSiblingIndex(int index)
{
    if (!mParent)
        return;
    auto self = mParent->DetachChild(this);
    auto& siblings = mParent->mChildren;
    // The index counts the list without this node: in A, B, C, moving A to 1 gives B, A, C, and 1
    // << 30 is clamped to 2, the end.
    index = std::clamp(index, 0, static_cast<int>(siblings.size()));
    siblings.insert(siblings.begin() + index, std::move(self));
    MarkSceneDirty();
}

void Node::SetAsLastSibling() { SetSiblingIndex(1 << 30); }
void Node::SetAsFirstSibling() { SetSiblingIndex(0); }

Node* Node::Find(std::string_view path) const
{
    const Node* current = this;
    // An empty path returns this node, and "Top/" returns Top, since nothing is left after the
    // slash. Among children of equal name the first wins.
    while (!path.empty()) {
        auto slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const Node* next = nullptr;
        for (auto& child : current->mChildren)
            if (child->mName == part) {
                next = child.get();
                break;
            }
        if (!next)
            return nullptr;
        current = next;
        if (slash == std::string_view::npos)
            break;
        path.remove_prefix(slash + 1);
    }
    return const_cast<Node*>(current);
}

void Node::Attach(std::unique_ptr<Component> component)
{
    Component* raw = component.get();
    raw->mNode = this;
    mComponents.push_back(std::move(component));
    Engine::Instance().Register(raw);
    // Runs last, so Awake already has its node and can find itself and earlier components through
    // it.
    raw->Awake();
    MarkSceneDirty();
}

void Node::RemoveComponent(Component* component)
{
    std::erase_if(mComponents, [component](auto& c) { return c.get() == component; });
}

void Node::MarkSceneDirty()
{
    ++Engine::Instance().sceneVersion;
}

} // namespace engine
