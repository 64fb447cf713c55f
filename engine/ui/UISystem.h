#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "engine/core/Math.h"
#include "engine/ui/LayoutGroup.h"

namespace engine {

class Node;
class Canvas;
class Graphic;
class CanvasGroup;
class LayoutGroup;
class ContentSizeFitter;
class RectMask2D;
class LayoutElement;
class Label;
class Image;

// The UI components of one node, found once per change of the scene's shape
// instead of by casting every component every frame.
struct NodeUIParts {
    std::vector<Graphic*> graphics;
    std::vector<CanvasGroup*> groups;
    Canvas* canvas = nullptr;
    LayoutGroup* layout = nullptr;
    ContentSizeFitter* fitter = nullptr;
    RectMask2D* mask = nullptr;
    // The first of each kind the layout asks about (graphics are in `graphics` too).
    LayoutElement* element = nullptr;
    Label* label = nullptr;
    Image* image = nullptr;
};

// The parts of a node whose fields its layout reads (its label, image
// and layout element only when a layout asks the node's size).
struct NodeLayoutRefs {
    const LayoutGroup* layout = nullptr;
    const ContentSizeFitter* fitter = nullptr;
    const LayoutElement* element = nullptr;
    const Label* label = nullptr;
    const Image* image = nullptr;
};

// One graphic as it will be drawn this frame, in draw order.
struct DrawItem {
    Graphic* graphic = nullptr;
    Affine2 toScreen;  // own space -> screen pixels (y down)
    Rect screenBounds; // pixels, x/y the top-left corner, y down
    Rect clip;         // pixels; the screen unless a RectMask2D cuts it
    Color tint;        // tint × the alpha of the transparency groups above
    bool raycast = false;
    uint64_t signature = 0; // changes when the drawn pixels of this item change
};

// The UI's frame work: lays out every canvas, builds the draw list, hands it
// to the attached renderers, and converts between screen pixels (origin
// top-left, y down, as input arrives) and canvas units (origin lower-left,
// y up). Install() once per engine (again after Engine::Reset).
class UISystem {
public:
    static UISystem& Instance();

    // Adds the UI's per-frame systems to the engine and forgets all state
    // from an earlier scene. Call it after every Engine::Reset().
    void Install();
    bool IsInstalled() const;

    // The drawing surface in pixels (the window's drawable size).
    void SetScreenSize(int width, int height);
    Vec2 ScreenSize() const { return mScreenSize; }

    // Lays out every canvas now (layout groups, fitters, rectangles). Runs by
    // itself before each drawn frame and before input is handled; call it
    // when code needs fresh sizes within a frame.
    void UpdateLayout();
    // Layout plus the draw list.
    void Refresh();
    const std::vector<DrawItem>& DrawList() const { return mDrawList; }

    // Canvas scale (pixels per canvas unit) and size of the first canvas.
    float CanvasScale() const;
    Vec2 CanvasSize() const;
    Vec2 CanvasToScreen(Vec2 canvasPoint) const;
    Vec2 ScreenToCanvas(Vec2 screenPoint) const;
    // A node's rectangle after the last layout: in canvas units (lower-left
    // origin), and in screen pixels (top-left origin, y down).
    Rect CanvasRectOf(const Node* node) const;
    Rect ScreenRectOf(const Node* node) const;
    // The screen point of a node's centre, for taps in tests and tools.
    Vec2 ScreenCenterOf(const Node* node) const;
    // A screen point in the node's own space.
    Vec2 ScreenToLocal(const Node* node, Vec2 screenPoint) const;

    // The topmost graphics under a screen point, topmost first.
    std::vector<Graphic*> RaycastAll(Vec2 screenPoint) const;

    // Something that draws the draw list after each frame's layout (a window,
    // a software target). Returns a handle for RemoveOutput.
    int AddOutput(std::function<void(const std::vector<DrawItem>&)> output);
    void RemoveOutput(int handle);

    // Takes a destroyed graphic out of the draw list.
    void ForgetGraphic(Graphic* graphic);
    // Makes sure the UI's per-frame systems are in the engine, which an
    // engine reset drops; a canvas calls this when it wakes. State from an
    // earlier scene is forgotten when the scene root changed.
    void EnsureInstalled();
    uint64_t LayoutPass() const { return mLayoutPass; }
    // The node's UI components (kept while the scene's shape is unchanged).
    const NodeUIParts& PartsOf(const Node* node);
    // Forgets what the last layout and draw list were made from: the next
    // frame lays out every canvas and builds the whole draw list again.
    void ForgetLayout();
    // Layouts run and skipped since Install (a canvas each), for tests and benchmarks.
    uint64_t CanvasLayoutsRun() const { return mLayoutsRun; }
    uint64_t CanvasLayoutsSkipped() const { return mLayoutsSkipped; }

private:
    // What one canvas's last layout and draw list were made from. `nodes`
    // holds the canvas's node and every node the layout visited, in the
    // order it visited them (an inactive node stands for itself alone);
    // valid while the scene version is unchanged. `inputs` are the words
    // everything the layout reads came to after it ran; a canvas whose
    // words still match, and whose last layout changed nothing it reads
    // (`settled`), lays out to the same result, so its layout is skipped.
    struct CanvasCache {
        Canvas* canvas = nullptr;
        std::vector<Node*> nodes;
        std::vector<const NodeUIParts*> parts;
        std::vector<NodeLayoutRefs> refs;
        std::vector<uint32_t> ends; // index past each node's subtree
        std::vector<uint32_t> inputs, scratch;
        std::vector<uint32_t> drawInputs; // what the draw list adds: groups, graphics' flags, masks, the screen matrix
        bool valid = false;
        bool settled = false;
        bool changed = true; // its draw list items must be built again
    };
    // A kept draw item's graphic state, to refresh just the items whose graphic changed.
    struct ItemState {
        uint64_t visualVersion = 0;
        uint64_t textureVersion = 0;
        float alpha = 1;
    };
    UISystem() = default;
    void RenderFrame();
    void BuildDrawList();
    void RebuildDrawList();
    void LayoutCanvas(Canvas* canvas, CanvasCache& cache);
    void LayoutInputs(const CanvasCache& cache, LayoutWords& out) const;
    void DrawInputs(const CanvasCache& cache, LayoutWords& out) const;
    Canvas* CanvasOf(const Node* node) const;
    Affine2 CanvasToScreenMatrix(const Canvas* canvas) const;

    // Every node's parts, found through an open-addressed table keyed by the
    // node (the layout, the draw list and every widget's state ask for them
    // several times a node each frame). The parts themselves stay in place
    // while the table grows.
    struct PartsSlot {
        const Node* node = nullptr;
        NodeUIParts* parts = nullptr;
    };
    NodeUIParts& FindParts(const Node* node, bool& added);
    void ClearParts();
    std::vector<PartsSlot> mPartsTable;
    std::deque<NodeUIParts> mParts;
    uint64_t mPartsVersion = ~0ull;
    Vec2 mScreenSize { 1920, 1080 };
    std::vector<Canvas*> mCanvases;
    std::vector<DrawItem> mDrawList;
    std::vector<ItemState> mItemStates; // beside mDrawList
    std::vector<CanvasCache> mCaches;    // beside mCanvases
    std::vector<Canvas*> mDrawnCanvases; // the canvases mDrawList was built from
    uint64_t mCacheVersion = ~0ull;
    bool mDrawListStale = true;
    std::vector<uint32_t> mWords; // spare words for a layout's record
    LayoutWords mWordsIO;
    uint64_t mLayoutsRun = 0, mLayoutsSkipped = 0;
    struct Output {
        int handle;
        std::function<void(const std::vector<DrawItem>&)> fn;
    };
    std::vector<Output> mOutputs;
    int mNextOutput = 1;
    uint64_t mLayoutPass = 0;
    void RegisterSystems();
    const Node* mInstalledRoot = nullptr;
    int mEarlySystem = 0, mRenderSystem = 0;
    bool mInstalled = false;
};

} // namespace engine
