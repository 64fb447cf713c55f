#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/RectTransform.h"

namespace engine {

class Component;

// An object of the scene: a rectangle transform, children and components.
// A node is owned by its parent; the scene root is owned by the engine.
class Node {
public:
    explicit Node(std::string name);
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;
    ~Node();

    // Creates a node as the last child of `parent` (the scene root when none).
    static Node* Create(std::string name, Node* parent = nullptr);
    // Destroys the node, its children and their components at the end of the frame.
    static void Destroy(Node* node);

    const std::string& Name() const { return mName; }
    void SetName(std::string name) { mName = std::move(name); }

    Node* Parent() const { return mParent; }
    const std::vector<std::unique_ptr<Node>>& Children() const { return mChildren; }
    size_t ChildCount() const { return mChildren.size(); }
    Node* Child(size_t index) const { return index < mChildren.size() ? mChildren[index].get() : nullptr; }
    // Moves this node under `parent` as its last child.
    void SetParent(Node* parent);
    int SiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsLastSibling();
    void SetAsFirstSibling();
    // Finds a descendant by a slash-separated path of names ("Top/Menu/Btn").
    Node* Find(std::string_view path) const;

    bool ActiveSelf() const { return mActive; }
    // This node and every parent active (kept as the flags change, not walked).
    bool ActiveInHierarchy() const { return mActiveInHierarchy; }
    void SetActive(bool active);
    // See ActivityCounter: moves whenever anything's activity may have changed.
    static uint64_t ActivityVersion() { return ActivityCounter::version; }
    bool IsPendingDestroy() const { return mPendingDestroy; }

    RectTransform& Rect() { return mRect; }
    const RectTransform& Rect() const { return mRect; }

    template <class T, class... Args>
    T* AddComponent(Args&&... args)
    {
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = owned.get();
        Attach(std::move(owned));
        return raw;
    }
    template <class T>
    T* GetComponent() const
    {
        for (auto& c : mComponents)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->IsDestroyed())
                return t;
        return nullptr;
    }
    template <class T>
    T* GetComponentInChildren() const
    {
        if (auto* t = GetComponent<T>())
            return t;
        for (auto& child : mChildren)
            if (auto* t = child->GetComponentInChildren<T>())
                return t;
        return nullptr;
    }
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out) const
    {
        for (auto& c : mComponents)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->IsDestroyed())
                out.push_back(t);
        for (auto& child : mChildren)
            child->GetComponentsInChildren(out);
    }
    const std::vector<std::unique_ptr<Component>>& Components() const { return mComponents; }

    // Expires when the node is freed; see Component::AliveToken.
    std::weak_ptr<void> AliveToken() const
    {
        if (!mAliveToken)
            mAliveToken = std::make_shared<char>(0);
        return mAliveToken;
    }

    // Bumped by anything that changes how the node looks; the renderer uses it
    // to skip frames in which nothing changed.
    static void MarkSceneDirty();

private:
    friend class Engine;
    friend class Component;
    void Attach(std::unique_ptr<Component> component);
    void RemoveComponent(Component* component);
    std::unique_ptr<Node> DetachChild(Node* child);
    // Sets the kept hierarchy flag from the parent's and passes it down.
    void RefreshActiveInHierarchy();

    std::string mName;
    Node* mParent = nullptr;
    std::vector<std::unique_ptr<Node>> mChildren;
    std::vector<std::unique_ptr<Component>> mComponents;
    RectTransform mRect;
    bool mActive = true;
    bool mActiveInHierarchy = true;
    bool mPendingDestroy = false;
    mutable std::shared_ptr<char> mAliveToken;
};

inline bool Component::IsActiveAndEnabled() const
{
    return enabled && !mDestroyed && mNode && mNode->ActiveInHierarchy();
}

template <class T>
T* Component::GetComponent() const
{
    return mNode ? mNode->GetComponent<T>() : nullptr;
}

} // namespace engine
