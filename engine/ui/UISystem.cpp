#include "engine/ui/UISystem.h"

#include <algorithm>
#include <cstring>

#include "engine/core/Engine.h"
#include "engine/core/Node.h"
#include "engine/media/Texture.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/ContentSizeFitter.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectMask2D.h"

namespace engine {

namespace {
    // Mixes whole 32-bit words: the draw list hashes every graphic every frame.
    struct Hasher {
        uint64_t h = 0x9E3779B97F4A7C15ull;
        void Word(uint32_t w)
        {
            h ^= w + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
            h *= 0xFF51AFD7ED558CCDull;
        }
        template <class T>
        void Add(const T& v)
        {
            static_assert(sizeof(T) % 4 == 0);
            uint32_t words[sizeof(T) / 4];
            std::memcpy(words, &v, sizeof(T));
            for (uint32_t w : words)
                Word(w);
        }
    };

    template <class T>
    T* Enabled(T* c)
    {
        return c && c->enabled && !c->IsDestroyed() ? c : nullptr;
    }

    // The fitter's axes take the content's size before the node is placed.
    void ApplyFitter(Node* node, Vec2 parentSize)
    {
        auto* fitter = Enabled(UISystem::Instance().PartsOf(node).fitter);
        if (!fitter)
            return;
        auto& rt = node->Rect();
        auto pick = [](eFitMode mode, float mn, float pref) { return mode == eFitMode::MinSize ? mn : pref; };
        if (fitter->horizontalFit != eFitMode::Unconstrained) {
            auto sizes = GetLayoutSizes(node);
            float want = pick(fitter->horizontalFit, sizes.min.x, sizes.preferred.x);
            rt.sizeDelta.x = want - (rt.anchorMax.x - rt.anchorMin.x) * parentSize.x;
        }
        if (fitter->verticalFit != eFitMode::Unconstrained) {
            // The height of wrapped text depends on the width just decided.
            rt.computedSize.x = rt.SizeIn(parentSize).x;
            auto sizes = GetLayoutSizes(node);
            float want = pick(fitter->verticalFit, sizes.min.y, sizes.preferred.y);
            rt.sizeDelta.y = want - (rt.anchorMax.y - rt.anchorMin.y) * parentSize.y;
        }
    }

    void LayoutChildren(Node* node, uint64_t pass)
    {
        auto& prt = node->Rect();
        if (auto* group = Enabled(UISystem::Instance().PartsOf(node).layout))
            group->SetLayout(prt.computedSize);
        for (auto& owned : node->Children()) {
            Node* child = owned.get();
            if (!child->ActiveSelf())
                continue;
            ApplyFitter(child, prt.computedSize);
            auto& rt = child->Rect();
            rt.computedSize = rt.SizeIn(prt.computedSize);
            rt.localToCanvas = prt.localToCanvas * rt.LocalMatrix(prt.computedSize, prt.pivot);
            rt.layoutPass = pass;
            LayoutChildren(child, pass);
        }
    }
}

void UISystem::ClearParts()
{
    mParts.clear();
    std::fill(mPartsTable.begin(), mPartsTable.end(), PartsSlot {});
}

NodeUIParts& UISystem::FindParts(const Node* node, bool& added)
{
    if ((mParts.size() + 1) * 2 > mPartsTable.size()) {
        // Half full at most: probes stay short.
        std::vector<PartsSlot> old(std::max<size_t>(256, mPartsTable.size() * 2));
        old.swap(mPartsTable);
        const size_t mask = mPartsTable.size() - 1;
        for (const PartsSlot& slot : old)
            if (slot.node) {
                size_t i = (uintptr_t(slot.node) >> 4) * 0x9E3779B97F4A7C15ull >> 32 & mask;
                while (mPartsTable[i].node)
                    i = (i + 1) & mask;
                mPartsTable[i] = slot;
            }
    }
    const size_t mask = mPartsTable.size() - 1;
    size_t i = (uintptr_t(node) >> 4) * 0x9E3779B97F4A7C15ull >> 32 & mask;
    while (mPartsTable[i].node) {
        if (mPartsTable[i].node == node) {
            added = false;
            return *mPartsTable[i].parts;
        }
        i = (i + 1) & mask;
    }
    added = true;
    NodeUIParts& parts = mParts.emplace_back();
    mPartsTable[i] = { node, &parts };
    return parts;
}

const NodeUIParts& UISystem::PartsOf(const Node* node)
{
    // Adding, removing or moving nodes and components changes the scene version.
    uint64_t version = Engine::Instance().sceneVersion;
    if (version != mPartsVersion) {
        ClearParts();
        mPartsVersion = version;
    }
    bool added = false;
    NodeUIParts& p = FindParts(node, added);
    if (added) {
        for (auto& c : node->Components()) {
            Component* raw = c.get();
            if (raw->IsDestroyed())
                continue;
            if (auto* g = dynamic_cast<Graphic*>(raw)) {
                p.graphics.push_back(g);
                if (auto* label = dynamic_cast<Label*>(g); label && !p.label)
                    p.label = label;
                else if (auto* image = dynamic_cast<Image*>(g); image && !p.image)
                    p.image = image;
            } else if (auto* cg = dynamic_cast<CanvasGroup*>(raw)) {
                p.groups.push_back(cg);
            } else if (auto* cv = dynamic_cast<Canvas*>(raw); cv && !p.canvas) {
                p.canvas = cv;
            } else if (auto* lg = dynamic_cast<LayoutGroup*>(raw); lg && !p.layout) {
                p.layout = lg;
            } else if (auto* f = dynamic_cast<ContentSizeFitter*>(raw); f && !p.fitter) {
                p.fitter = f;
            } else if (auto* m = dynamic_cast<RectMask2D*>(raw); m && !p.mask) {
                p.mask = m;
            } else if (auto* le = dynamic_cast<LayoutElement*>(raw); le && !p.element) {
                p.element = le;
            }
        }
    }
    return p;
}

UISystem& UISystem::Instance()
{
    // Never destroyed: a program that leaves a scene standing at exit has the
    // engine destroy it among the other statics, possibly after this system
    // would have gone, and every graphic forgets itself here as it goes.
    static UISystem* system = new UISystem;
    return *system;
}

void UISystem::RegisterSystems()
{
    // Handles are never reused, so removing ones an engine reset already
    // dropped does nothing, and the systems are never in twice.
    auto& engine = Engine::Instance();
    engine.RemoveSystem(mEarlySystem);
    engine.RemoveSystem(mRenderSystem);
    mEarlySystem = engine.AddSystem(eFramePhase::Early, [] { EventSystem::Instance().ProcessInput(); });
    mRenderSystem = engine.AddSystem(eFramePhase::Render, [this] { RenderFrame(); });
}

void UISystem::Install()
{
    mCanvases.clear();
    mDrawList.clear();
    ClearParts();
    mPartsVersion = ~0ull;
    EventSystem::Instance().Reset();
    RegisterSystems();
    mInstalled = true;
    mInstalledRoot = Engine::Instance().Root();
}

bool UISystem::IsInstalled() const { return mInstalled && mInstalledRoot == Engine::Instance().Root(); }

void UISystem::EnsureInstalled()
{
    if (!IsInstalled())
        Install();
    else
        RegisterSystems();
}

void UISystem::SetScreenSize(int width, int height)
{
    Vec2 size { float(std::max(width, 1)), float(std::max(height, 1)) };
    if (size == mScreenSize)
        return;
    mScreenSize = size;
    Node::MarkSceneDirty();
}

void UISystem::UpdateLayout()
{
    ++mLayoutPass;
    mCanvases.clear();
    // Canvases are found at any depth; a canvas inside another is just a node.
    auto find = [&](auto&& self, Node* node) -> void {
        if (!node->ActiveSelf())
            return;
        if (auto* canvas = Enabled(PartsOf(node).canvas)) {
            mCanvases.push_back(canvas);
            return;
        }
        for (auto& c : node->Children())
            self(self, c.get());
    };
    find(find, Engine::Instance().Root());
    std::stable_sort(mCanvases.begin(), mCanvases.end(), [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    for (Canvas* canvas : mCanvases) {
        Node* node = canvas->GetNode();
        auto& rt = node->Rect();
        rt.computedSize = canvas->SizeFor(mScreenSize);
        rt.localToCanvas = Affine2::Translate(rt.computedSize * rt.pivot);
        rt.layoutPass = mLayoutPass;
        LayoutChildren(node, mLayoutPass);
    }
}

void UISystem::Refresh()
{
    UpdateLayout();
    BuildDrawList();
}

Affine2 UISystem::CanvasToScreenMatrix(const Canvas* canvas) const
{
    float s = canvas ? canvas->ScaleFor(mScreenSize) : 1;
    return Affine2 { s, 0, 0, -s, 0, mScreenSize.y };
}

void UISystem::BuildDrawList()
{
    mDrawList.clear();
    Rect screen { 0, 0, mScreenSize.x, mScreenSize.y };
    for (Canvas* canvas : mCanvases) {
        Affine2 toScreen = CanvasToScreenMatrix(canvas);
        auto walk = [&](auto&& self, Node* node, Rect clip, float alpha, bool blocks) -> void {
            if (!node->ActiveSelf())
                return;
            const NodeUIParts& parts = PartsOf(node);
            for (CanvasGroup* group : parts.groups) {
                if (!group->enabled || group->IsDestroyed())
                    continue;
                if (group->ignoreParentGroups) {
                    alpha = group->Alpha();
                    blocks = group->blocksRaycasts;
                } else {
                    alpha *= group->Alpha();
                    blocks = blocks && group->blocksRaycasts;
                }
            }
            Affine2 m = toScreen * node->Rect().localToCanvas;
            for (Graphic* g : parts.graphics) {
                if (!g->enabled || g->IsDestroyed())
                    continue;
                DrawItem item;
                item.graphic = g;
                item.toScreen = m;
                item.screenBounds = m.ApplyBounds(g->LocalBounds());
                item.clip = clip;
                item.tint = g->GetTint();
                item.tint.a *= alpha;
                item.raycast = g->raycastTarget && blocks;
                Hasher h;
                h.Add(g->VisualVersion());
                h.Add(m);
                h.Add(item.tint);
                h.Add(clip);
                h.Add(g->TextureVersion());
                item.signature = h.h;
                mDrawList.push_back(item);
            }
            if (Enabled(parts.mask)) {
                auto& rt = node->Rect();
                Rect local { -rt.pivot.x * rt.computedSize.x, -rt.pivot.y * rt.computedSize.y, rt.computedSize.x, rt.computedSize.y };
                clip = clip.Intersect(m.ApplyBounds(local));
            }
            for (auto& child : node->Children())
                self(self, child.get(), clip, alpha, blocks);
        };
        walk(walk, canvas->GetNode(), screen, 1.0f, true);
    }
}

void UISystem::RenderFrame()
{
    Refresh();
    auto outputs = mOutputs;
    for (auto& o : outputs)
        if (o.fn)
            o.fn(mDrawList);
}

int UISystem::AddOutput(std::function<void(const std::vector<DrawItem>&)> output)
{
    int handle = mNextOutput++;
    mOutputs.push_back({ handle, std::move(output) });
    return handle;
}

void UISystem::RemoveOutput(int handle)
{
    std::erase_if(mOutputs, [handle](const Output& o) { return o.handle == handle; });
}

void UISystem::ForgetGraphic(Graphic* graphic)
{
    for (auto& item : mDrawList)
        if (item.graphic == graphic) {
            item.graphic = nullptr;
            item.raycast = false;
        }
}

Canvas* UISystem::CanvasOf(const Node* node) const
{
    for (const Node* n = node; n; n = n->Parent())
        if (auto* c = n->GetComponent<Canvas>(); c && std::find(mCanvases.begin(), mCanvases.end(), c) != mCanvases.end())
            return c;
    return mCanvases.empty() ? nullptr : mCanvases.front();
}

float UISystem::CanvasScale() const
{
    if (!mCanvases.empty())
        return mCanvases.front()->ScaleFor(mScreenSize);
    Canvas probe;
    return probe.ScaleFor(mScreenSize);
}

Vec2 UISystem::CanvasSize() const
{
    float s = CanvasScale();
    return { mScreenSize.x / s, mScreenSize.y / s };
}

Vec2 UISystem::CanvasToScreen(Vec2 p) const
{
    float s = CanvasScale();
    return { p.x * s, mScreenSize.y - p.y * s };
}

Vec2 UISystem::ScreenToCanvas(Vec2 p) const
{
    float s = CanvasScale();
    return { p.x / s, (mScreenSize.y - p.y) / s };
}

Rect UISystem::CanvasRectOf(const Node* node) const
{
    auto& rt = node->Rect();
    Rect local { -rt.pivot.x * rt.computedSize.x, -rt.pivot.y * rt.computedSize.y, rt.computedSize.x, rt.computedSize.y };
    return rt.localToCanvas.ApplyBounds(local);
}

Rect UISystem::ScreenRectOf(const Node* node) const
{
    auto& rt = node->Rect();
    Rect local { -rt.pivot.x * rt.computedSize.x, -rt.pivot.y * rt.computedSize.y, rt.computedSize.x, rt.computedSize.y };
    return (CanvasToScreenMatrix(CanvasOf(node)) * rt.localToCanvas).ApplyBounds(local);
}

Vec2 UISystem::ScreenCenterOf(const Node* node) const { return ScreenRectOf(node).Center(); }

Vec2 UISystem::ScreenToLocal(const Node* node, Vec2 screenPoint) const
{
    Affine2 m = CanvasToScreenMatrix(CanvasOf(node)) * node->Rect().localToCanvas;
    return m.Inverse().Apply(screenPoint);
}

std::vector<Graphic*> UISystem::RaycastAll(Vec2 p) const
{
    std::vector<Graphic*> hits;
    for (auto it = mDrawList.rbegin(); it != mDrawList.rend(); ++it) {
        if (!it->raycast || !it->graphic || !it->clip.Contains(p))
            continue;
        if (it->graphic->HitTest(it->toScreen.Inverse().Apply(p)))
            hits.push_back(it->graphic);
    }
    return hits;
}

} // namespace engine
