/*
 * Lays out the UI canvases, turns the result into a sorted list of draw items and hands that list
 * to the attached outputs. A frame goes UpdateLayout, then BuildDrawList, then the outputs; the
 * second step walks the node records the first one leaves in mCaches, so the order is fixed. Both
 * steps record the values they read as words and do the work again only when those words differ
 * from last time. Raw node and component pointers are kept between frames, and the engine's scene
 * version decides when they are dropped. Hit tests and coordinate conversions read the last
 * results without refreshing them.
 */
#include "engine/ui/UISystem.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <type_traits>

#include "engine/core/Engine.h"
#include "engine/core/Node.h"
#include "engine/media/Sprite.h"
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
            // The running state feeds into the step, so the same words in another order give
            // another hash.
            h ^= w + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
            h *= 0xFF51AFD7ED558CCDull;
        }
        template <class T>
        void Add(const T& v)
        {
            // The copy goes by whole words, so a type whose size is not a multiple of four must
            // not compile here.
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
        // Missing, disabled and destroyed components all come out as null, so callers need a
        // single test.
        return c && c->enabled && !c->IsDestroyed() ? c : nullptr;
    }

    // The fitter's axes take the content's size before the node is placed.
    void ApplyFitter(Node* node, const NodeUIParts& parts, Vec2 parentSize)
    {
        auto* fitter = Enabled(parts.fitter);
        if (!fitter)
            return;
        auto& rt = node->Rect();
        // Unconstrained never gets here, so whatever is not MinSize takes the preferred size.
        auto pick = [](eFitMode mode, float mn, float pref) { return mode == eFitMode::MinSize ? mn : pref; };
        if (fitter->horizontalFit != eFitMode::Unconstrained) {
            auto sizes = GetLayoutSizes(node);
            float want = pick(fitter->horizontalFit, sizes.min.x, sizes.preferred.x);
            // sizeDelta is the size on top of the stretch between the anchors. With anchors at
            // 0.25 and 0.75 in a parent 300 wide, a wanted width of 200 is stored as 200 - 150 =
            // 50.
            rt.sizeDelta.x = want - (rt.anchorMax.x - rt.anchorMin.x) * parentSize.x;
        }
        if (fitter->verticalFit != eFitMode::Unconstrained) {
            // The height of wrapped text depends on the width just decided.
            rt.computedSize.x = rt.SizeIn(parentSize).x;
            // Asked afresh: sizes read before computedSize.x was set could belong to the old
            // width.
            auto sizes = GetLayoutSizes(node);
            float want = pick(fitter->verticalFit, sizes.min.y, sizes.preferred.y);
            rt.sizeDelta.y = want - (rt.anchorMax.y - rt.anchorMin.y) * parentSize.y;
        }
    }

    // The nodes one layout visited, in order, with the index past each one's subtree.
    struct Visited {
        std::vector<Node*>& nodes;
        std::vector<const NodeUIParts*>& parts;
        std::vector<NodeLayoutRefs>& refs;
        std::vector<uint32_t>& ends;
        // `sized`: a layout asks how big the node wants to be (it has a
        // fitter, or its parent has a layout group); only then do its label,
        // image and layout element feed the layout.
        size_t Add(Node* node, const NodeUIParts* p, bool sized)
        {
            nodes.push_back(node);
            parts.push_back(p);
            NodeLayoutRefs r;
            if (p) {
                r.layout = p->layout;
                r.fitter = p->fitter;
                if (sized || p->fitter) {
                    r.element = p->element;
                    r.label = p->label;
                    r.image = p->image;
                }
            }
            refs.push_back(r);
            // For now the subtree ends just past the node itself, which is right for an inactive
            // node. For the others the caller uses the returned index to raise it once the
            // descendants are in.
            ends.push_back(uint32_t(nodes.size()));
            return nodes.size() - 1;
        }
    };

    void LayoutChildren(Node* node, const NodeUIParts& parts, uint64_t pass, Visited& visited)
    {
        auto& prt = node->Rect();
        // The group runs before the loop reads the children's rectangles, and it needs this node's
        // computedSize, so a node must be sized before its children are laid out.
        if (auto* group = Enabled(parts.layout))
            group->SetLayout(prt.computedSize);
        for (auto& owned : node->Children()) {
            Node* child = owned.get();
            if (!child->ActiveSelf()) {
                // The node is still recorded, with null parts, so that LayoutInputs sees its
                // active flag flip and the canvas is laid out again. Its descendants are not
                // visited.
                visited.Add(child, nullptr, false);
                continue;
            }
            const NodeUIParts& childParts = UISystem::Instance().PartsOf(child);
            // Goes by the group being there, not by its being enabled, so the child's size sources
            // are recorded even while the group is off.
            size_t at = visited.Add(child, &childParts, parts.layout != nullptr);
            ApplyFitter(child, childParts, prt.computedSize);
            auto& rt = child->Rect();
            // The order matters: the fitter has settled sizeDelta, the size follows from it, the
            // matrix comes next, and the recursion below builds on both.
            rt.computedSize = rt.SizeIn(prt.computedSize);
            rt.localToCanvas = prt.localToCanvas * rt.LocalMatrix(prt.computedSize, prt.pivot);
            rt.layoutPass = pass;
            LayoutChildren(child, childParts, pass, visited);
            // A child at index 3 with two descendants leaves six nodes in the list, so its end
            // becomes 6 and its subtree is indices 3 to 5.
            visited.ends[at] = uint32_t(visited.nodes.size());
        }
    }

    // Bit 0 is enabled and bit 1 is destroyed; callers put their own flags from bit 2 up.
    uint32_t Flags(const Component* c) { return uint32_t(c->enabled) | uint32_t(c->IsDestroyed()) << 1; }

    // Everything of a placed node's rectangle the layout reads or writes: the
    // fields from the anchors to localToCanvas, which lie in one run of
    // floats. The asserts point whoever adds a field to RectTransform here:
    // one the layout reads and this leaves out would go unseen.
    static_assert(std::is_standard_layout_v<RectTransform>);
    static_assert(offsetof(RectTransform, anchorMin) == 0 && offsetof(RectTransform, localRotation) == 48
            && offsetof(RectTransform, computedSize) == 52 && offsetof(RectTransform, localToCanvas) == 60
            && sizeof(Affine2) == 24 && sizeof(RectTransform) == 96,
        "a new RectTransform field: add it below if the layout reads it");
    // 84 is where localToCanvas ends: offset 60 plus 24 bytes, or 21 words in all. layoutPass must
    // stay out of them, since it changes with each run and no record would then match the one
    // before.
    void AddRect(LayoutWords& out, const RectTransform& rt) { out.AddBytes(&rt, 84 / 4); }
}

// References given out by PartsOf end here. Slots point into mParts, so the two are emptied
// together; the table keeps its size and need not grow again for the next scene shape.
void UISystem::ClearParts()
{
    mParts.clear();
    std::fill(mPartsTable.begin(), mPartsTable.end(), PartsSlot {});
}

// Returns the node's entry, making an empty one and setting `added` when there is none. The node
// must not be null, because a null key marks a free slot.
NodeUIParts& UISystem::FindParts(const Node* node, bool& added)
{
    // With 256 slots, 128 entries fit; the next call finds 129 * 2 = 258 and doubles the table to
    // 512. An empty table starts at 256, so the size stays a power of two and size - 1 works as a
    // mask.
    if ((mParts.size() + 1) * 2 > mPartsTable.size()) {
        // Half full at most: probes stay short.
        std::vector<PartsSlot> old(std::max<size_t>(256, mPartsTable.size() * 2));
        old.swap(mPartsTable);
        const size_t mask = mPartsTable.size() - 1;
        for (const PartsSlot& slot : old)
            if (slot.node) {
                // The low address bits hardly vary between nodes, so they are shifted out, and the
                // index comes from the upper half of the product. The lookup below must use the
                // same formula or entries would be lost when the table grows.
                size_t i = (uintptr_t(slot.node) >> 4) * 0x9E3779B97F4A7C15ull >> 32 & mask;
                while (mPartsTable[i].node)
                    i = (i + 1) & mask;
                mPartsTable[i] = slot;
            }
    }
    const size_t mask = mPartsTable.size() - 1;
    size_t i = (uintptr_t(node) >> 4) * 0x9E3779B97F4A7C15ull >> 32 & mask;
    // Ends at the node or at a free slot, and there is always a free one because the table is at
    // most half full. Entries are never removed singly, so a gap proves the node is not in the
    // table.
    while (mPartsTable[i].node) {
        if (mPartsTable[i].node == node) {
            added = false;
            return *mPartsTable[i].parts;
        }
        i = (i + 1) & mask;
    }
    added = true;
    // A deque does not move its elements when it grows at the end, so pointers in the table and
    // references held by callers stay good.
    NodeUIParts& parts = mParts.emplace_back();
    mPartsTable[i] = { node, &parts };
    return parts;
}

// The components are scanned at the first request for a node after a scene change; later requests
// only look the entry up. Use the reference no longer than the scene version lasts.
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
            // Components destroyed after this scan stay in the entry, which is why users of the
            // parts test IsDestroyed again.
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
                // For the kinds with one slot the first component found keeps it, even while it is
                // disabled. Graphics and groups are kept in full, in component order.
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

// Outputs, the screen size and the layout pass counter are left alone, so an attached window keeps
// receiving frames after a new scene is installed.
void UISystem::Install()
{
    mCanvases.clear();
    mDrawList.clear();
    mItemStates.clear();
    mCaches.clear();
    mDrawnCanvases.clear();
    mDrawListStale = true;
    mLayoutsRun = mLayoutsSkipped = 0;
    ClearParts();
    // A version the engine is not expected to hold, so the next PartsOf starts from an empty
    // table.
    mPartsVersion = ~0ull;
    EventSystem::Instance().Reset();
    RegisterSystems();
    mInstalled = true;
    mInstalledRoot = Engine::Instance().Root();
}

// An engine whose root is another node counts as not installed, which makes EnsureInstalled drop
// the old scene's state. With the same root it only puts the systems back and keeps the caches.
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
    // A surface of zero or negative size counts as one pixel, which keeps zero out of the scale
    // calculations.
    Vec2 size { float(std::max(width, 1)), float(std::max(height, 1)) };
    if (size == mScreenSize)
        return;
    mScreenSize = size;
    Node::MarkSceneDirty();
}

// A fresh cache is not valid, so its canvas cannot be skipped. The parts stay, as they depend only
// on the scene's shape.
void UISystem::ForgetLayout()
{
    mCaches.clear();
    mDrawListStale = true;
}

void UISystem::UpdateLayout()
{
    ++mLayoutPass;
    // The caches point at nodes and parts, which stay while the scene's shape does.
    uint64_t version = Engine::Instance().sceneVersion;
    // This must come before any cache is read: PartsOf frees the old parts as soon as it sees a
    // new version, and the caches still point at them.
    if (version != mCacheVersion) {
        mCaches.clear();
        mCacheVersion = version;
        mDrawListStale = true;
    }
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
    // Stable, so canvases with equal sortingOrder keep their tree order: A, B, C with orders 1, 0,
    // 1 become B, A, C.
    std::stable_sort(mCanvases.begin(), mCanvases.end(), [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    bool same = mCaches.size() == mCanvases.size();
    for (size_t i = 0; same && i < mCanvases.size(); ++i)
        same = mCaches[i].canvas == mCanvases[i];
    // mCaches runs parallel to mCanvases by index. A canvas that only changed place takes its
    // record along and may still skip its layout; a new one starts with an empty record that is
    // not valid.
    if (!same) {
        std::vector<CanvasCache> caches(mCanvases.size());
        for (size_t i = 0; i < mCanvases.size(); ++i) {
            auto it = std::find_if(mCaches.begin(), mCaches.end(), [&](const CanvasCache& c) { return c.canvas == mCanvases[i]; });
            if (it != mCaches.end())
                caches[i] = std::move(*it);
            caches[i].canvas = mCanvases[i];
        }
        mCaches.swap(caches);
    }
    for (size_t i = 0; i < mCanvases.size(); ++i)
        LayoutCanvas(mCanvases[i], mCaches[i]);
}

// Serves both to write a record and to check one, depending on the mode `out` is in, so the words
// must come in the same order both times. When checking, the walk stops at the first difference.
void UISystem::LayoutInputs(const CanvasCache& cache, LayoutWords& out) const
{
    out.AddValue(cache.canvas->SizeFor(mScreenSize));
    for (size_t i = 0; i < cache.nodes.size() && !out.Differs(); ++i) {
        const Node* node = cache.nodes[i];
        const NodeLayoutRefs& r = cache.refs[i];
        // Recorded and active gives 3, recorded but now inactive 2, passed over but now active 1,
        // and still inactive 0. Switching a node either way therefore changes the word.
        bool recorded = cache.parts[i] != nullptr;
        // A node the layout passed over while inactive has nothing more to it.
        out.Add(uint32_t(node->ActiveSelf()) | uint32_t(recorded) << 1);
        if (!node->ActiveSelf() || !recorded)
            continue;
        AddRect(out, node->Rect());
        if (r.layout) {
            out.Add(Flags(r.layout));
            r.layout->AddLayoutInputs(out);
        }
        if (r.fitter) {
            out.Add(Flags(r.fitter));
            out.Add(uint32_t(r.fitter->horizontalFit) | uint32_t(r.fitter->verticalFit) << 8);
        }
        if (const LayoutElement* le = r.element) {
            out.Add(Flags(le) | uint32_t(le->ignoreLayout) << 2);
            float sizes[] = { le->minWidth, le->minHeight, le->preferredWidth, le->preferredHeight, le->flexibleWidth, le->flexibleHeight };
            out.AddValue(sizes);
        }
        if (const Label* label = r.label) {
            out.Add(Flags(label));
            out.AddValue(label->TextVersion());
        }
        if (const Image* image = r.image) {
            const auto& sprite = image->GetSprite();
            // The extra bit tells a missing sprite from one whose native size is zero.
            out.Add(Flags(image) | uint32_t(sprite != nullptr) << 2);
            out.AddValue(sprite ? sprite->NativeSize() : Vec2 {});
        }
    }
}

void UISystem::LayoutCanvas(Canvas* canvas, CanvasCache& cache)
{
    // The layout reads nothing but what LayoutInputs records, so with the
    // same record after a layout that changed nothing in it, it would come
    // out the same again.
    bool wasValid = cache.valid;
    // Without a valid record there is no list of nodes to walk, so the layout has to run.
    if (wasValid) {
        mWordsIO.Check(cache.inputs);
        LayoutInputs(cache, mWordsIO);
        if (cache.settled && mWordsIO.Same()) {
            ++mLayoutsSkipped;
            return;
        }
        // What this layout starts from, to tell whether it changes any of it.
        mWordsIO.Write(cache.scratch);
        LayoutInputs(cache, mWordsIO);
    }
    ++mLayoutsRun;
    Node* node = canvas->GetNode();
    auto& rt = node->Rect();
    rt.computedSize = canvas->SizeFor(mScreenSize);
    // Local space has its origin at the pivot, canvas space at the lower-left corner. An 800 by
    // 600 canvas with its pivot at 0.5, 0.5 moves by 400, 300.
    rt.localToCanvas = Affine2::Translate(rt.computedSize * rt.pivot);
    rt.layoutPass = mLayoutPass;
    cache.nodes.clear();
    cache.parts.clear();
    cache.refs.clear();
    cache.ends.clear();
    Visited visited { cache.nodes, cache.parts, cache.refs, cache.ends };
    const NodeUIParts& parts = PartsOf(node);
    visited.Add(node, &parts, false);
    LayoutChildren(node, parts, mLayoutPass, visited);
    cache.ends[0] = uint32_t(cache.nodes.size());
    mWordsIO.Write(mWords);
    LayoutInputs(cache, mWordsIO);
    // A layout may write values it also reads, such as a fitter's sizeDelta, and could then come
    // out differently when run again. With nothing changing, the first run cannot settle as it has
    // nothing to compare with, the second finds before and after equal, and the third frame is
    // skipped.
    cache.settled = wasValid && mWords == cache.scratch;
    // Only ever set here and cleared by RebuildDrawList, so several layouts between two draw lists
    // do not lose a change.
    if (!wasValid || mWords != cache.inputs)
        cache.changed = true;
    // Swapping rather than copying leaves the old buffer in mWords for the next layout.
    cache.inputs.swap(mWords);
    cache.valid = true;
}

void UISystem::DrawInputs(const CanvasCache& cache, LayoutWords& out) const
{
    out.AddValue(CanvasToScreenMatrix(cache.canvas));
    for (size_t i = 0; i < cache.nodes.size() && !out.Differs(); ++i) {
        const NodeUIParts* p = cache.parts[i];
        // No word is written for a skipped node, because its active flag is already in the
        // layout's record.
        if (!p || !cache.nodes[i]->ActiveSelf())
            continue;
        for (const CanvasGroup* group : p->groups) {
            out.Add(Flags(group) | uint32_t(group->ignoreParentGroups) << 2 | uint32_t(group->blocksRaycasts) << 3);
            out.AddValue(group->Alpha());
        }
        for (const Graphic* g : p->graphics)
            out.Add(Flags(g) | uint32_t(g->raycastTarget) << 2);
        if (p->mask)
            out.Add(Flags(p->mask));
    }
}

void UISystem::Refresh()
{
    // The draw list is built from the nodes and matrices the layout has just recorded, so the
    // layout goes first.
    UpdateLayout();
    BuildDrawList();
}

// Flips y as well as scaling. At scale 2 on a screen 1080 high, canvas point (100, 50) lands at
// (200, 980). A null canvas gets scale 1.
Affine2 UISystem::CanvasToScreenMatrix(const Canvas* canvas) const
{
    float s = canvas ? canvas->ScaleFor(mScreenSize) : 1;
    return Affine2 { s, 0, 0, -s, 0, mScreenSize.y };
}

namespace {
    // Call it once toScreen, clip and the faded tint are final, since it hashes them as they
    // stand. The raycast flag is left out because it does not alter pixels.
    uint64_t Signature(Graphic* g, const DrawItem& item)
    {
        Hasher h;
        h.Add(g->VisualVersion());
        h.Add(item.toScreen);
        h.Add(item.tint);
        h.Add(item.clip);
        h.Add(g->TextureVersion());
        return h.h;
    }
}

void UISystem::BuildDrawList()
{
    // The draw list's shape (which graphics, in which order, where, clipped
    // and faded how) follows from what each canvas's layout records hold and
    // from the groups', graphics' and masks' flags; while none of that
    // changed, only the items whose graphic changed are made again.
    bool rebuild = mDrawListStale || mDrawnCanvases != mCanvases;
    // Goes through all the caches even when a rebuild is already certain, so that each one's
    // drawInputs is brought up to date.
    for (CanvasCache& cache : mCaches) {
        mWordsIO.Check(cache.drawInputs);
        DrawInputs(cache, mWordsIO);
        if (!mWordsIO.Same()) {
            // The check may have stopped at the first difference, so the whole record is written
            // in a second walk.
            mWordsIO.Write(cache.drawInputs);
            DrawInputs(cache, mWordsIO);
            cache.changed = true;
        }
        rebuild = rebuild || cache.changed;
    }
    if (rebuild) {
        RebuildDrawList();
        return;
    }
    for (size_t i = 0; i < mDrawList.size(); ++i) {
        DrawItem& item = mDrawList[i];
        Graphic* g = item.graphic;
        ItemState& state = mItemStates[i];
        if (!g || (g->VisualVersion() == state.visualVersion && g->TextureVersion() == state.textureVersion))
            continue;
        item.screenBounds = item.toScreen.ApplyBounds(g->LocalBounds());
        item.tint = g->GetTint();
        // The tint is fetched fresh and the kept group alpha applied once, so fading does not pile
        // up from frame to frame.
        item.tint.a *= state.alpha;
        item.signature = Signature(g, item);
        state.visualVersion = g->VisualVersion();
        state.textureVersion = g->TextureVersion();
    }
}

// Walks the recorded nodes in a flat loop, with a stack of open ancestors in place of recursion.
// Parents come before children and earlier siblings before later ones, so later items draw on top.
void UISystem::RebuildDrawList()
{
    mDrawList.clear();
    mItemStates.clear();
    Rect screen { 0, 0, mScreenSize.x, mScreenSize.y };
    struct Open {
        uint32_t end;
        Rect clip;
        float alpha;
        bool blocks;
    };
    std::vector<Open> open;
    for (CanvasCache& cache : mCaches) {
        Affine2 toScreen = CanvasToScreenMatrix(cache.canvas);
        open.clear();
        // The nodes in the order the layout visited them: each one's clip,
        // alpha and raycast blocking come from the nearest open ancestor.
        for (uint32_t i = 0; i < cache.nodes.size(); ++i) {
            // An ancestor with end 6 covers indices up to 5 and is closed when the loop reaches 6.
            // Several can close at the same node.
            while (!open.empty() && open.back().end <= i)
                open.pop_back();
            Node* node = cache.nodes[i];
            const NodeUIParts* p = cache.parts[i];
            if (!p || !node->ActiveSelf())
                continue;
            Rect clip = open.empty() ? screen : open.back().clip;
            float alpha = open.empty() ? 1.0f : open.back().alpha;
            bool blocks = open.empty() ? true : open.back().blocks;
            for (CanvasGroup* group : p->groups) {
                if (!group->enabled || group->IsDestroyed())
                    continue;
                // Such a group starts over instead of multiplying: alpha 0.5 under a parent of 0.5
                // gives 0.5 here and 0.25 in the other branch. It also discards groups that come
                // before it on the same node.
                if (group->ignoreParentGroups) {
                    alpha = group->Alpha();
                    blocks = group->blocksRaycasts;
                } else {
                    alpha *= group->Alpha();
                    blocks = blocks && group->blocksRaycasts;
                }
            }
            Affine2 m = toScreen * node->Rect().localToCanvas;
            for (Graphic* g : p->graphics) {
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
                item.signature = Signature(g, item);
                mDrawList.push_back(item);
                // Pushed together with the item, because BuildDrawList pairs the two lists by
                // index.
                mItemStates.push_back({ g->VisualVersion(), g->TextureVersion(), alpha });
            }
            // Done after the node's own graphics, so a mask cuts its descendants but not the node
            // that carries it.
            if (Enabled(p->mask)) {
                auto& rt = node->Rect();
                Rect local { -rt.pivot.x * rt.computedSize.x, -rt.pivot.y * rt.computedSize.y, rt.computedSize.x, rt.computedSize.y };
                // The clip is an upright rectangle, so a rotated mask cuts to its bounds on
                // screen. Intersecting means a nested mask can only narrow the clip.
                clip = clip.Intersect(m.ApplyBounds(local));
            }
            // A node with nothing below it has no one to pass its state to, so it is not pushed.
            if (cache.ends[i] > i + 1)
                open.push_back({ cache.ends[i], clip, alpha, blocks });
        }
        cache.changed = false;
    }
    mDrawnCanvases = mCanvases;
    mDrawListStale = false;
}

void UISystem::RenderFrame()
{
    Refresh();
    // A copy, so an output may add or remove outputs while it runs. One removed during the loop is
    // still called for this frame.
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

// The item is blanked rather than erased, which keeps mItemStates in step by index. Until the next
// rebuild, readers of the list can meet a null graphic.
void UISystem::ForgetGraphic(Graphic* graphic)
{
    mDrawListStale = true;
    for (auto& item : mDrawList)
        if (item.graphic == graphic) {
            item.graphic = nullptr;
            item.raycast = false;
        }
}

// A canvas nested in another is not in mCanvases, so the climb goes on to the outer one. A node
// under no listed canvas gets the first canvas, or null when there are none.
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
    // With no canvas laid out, a default Canvas supplies the scale, so the conversions still work.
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

// Undoes CanvasToScreen: at scale 2 and height 1080, (20, 1040) becomes (10, 20). Both use the
// first canvas's scale, whatever canvas the point is meant for.
Vec2 UISystem::ScreenToCanvas(Vec2 p) const
{
    float s = CanvasScale();
    return { p.x / s, (mScreenSize.y - p.y) / s };
}

Rect UISystem::CanvasRectOf(const Node* node) const
{
    auto& rt = node->Rect();
    // The node's own space has its origin at the pivot: size 100 by 40 with pivot 0.5, 0.5 runs
    // from (-50, -20).
    Rect local { -rt.pivot.x * rt.computedSize.x, -rt.pivot.y * rt.computedSize.y, rt.computedSize.x, rt.computedSize.y };
    return rt.localToCanvas.ApplyBounds(local);
}

// Unlike CanvasToScreen, this takes the scale of the node's own canvas, so it holds for nodes on
// canvases after the first.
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
    // Later items are drawn on top, so walking backwards gives the topmost hit first.
    for (auto it = mDrawList.rbegin(); it != mDrawList.rend(); ++it) {
        if (!it->raycast || !it->graphic || !it->clip.Contains(p))
            continue;
        // The cheap clip test has passed by now; only then is the matrix inverted to bring the
        // point into the graphic's own space, where HitTest decides.
        if (it->graphic->HitTest(it->toScreen.Inverse().Apply(p)))
            hits.push_back(it->graphic);
    }
    return hits;
}

} // namespace engine
