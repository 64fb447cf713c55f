/*
 * Queues injected input and turns it into calls on components. ProcessInput drains the queue in
 * order: pointer events look upwards from the hit node for a handler, text goes to the selected
 * node, and key presses go there before the key listeners. A press stores its press, click and
 * drag targets, which later moves and the release use. These node pointers are kept between events
 * without a check that the node still exists, so Forget must be called before a node goes away.
 */
#include "engine/ui/EventSystem.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UISystem.h"

namespace engine {

namespace {
    // Headless: text input goes nowhere and the clipboard is a string.
    class MemoryTextInputHost : public ITextInputHost {
    public:
        void StartTextInput(Rect) override { }
        void StopTextInput() override { }
        std::string GetClipboardText() override { return mClipboard; }
        void SetClipboardText(const std::string& text) override { mClipboard = text; }

    private:
        std::string mClipboard;
    };

    // Collects into a separate vector, so callers do not walk the node's component list while
    // handlers run. The dynamic_cast finds interfaces unrelated to the component base, and
    // inactive or disabled components are left out.
    template <class I>
    std::vector<I*> HandlersOn(Node* node)
    {
        std::vector<I*> out;
        for (auto& c : node->Components())
            if (auto* h = dynamic_cast<I*>(c.get()); h && c->IsActiveAndEnabled())
                out.push_back(h);
        return out;
    }

    // The first node from `node` upwards with a handler of this kind.
    template <class I>
    Node* FindHandlerNode(Node* node)
    {
        for (Node* n = node; n; n = n->Parent())
            if (!HandlersOn<I>(n).empty())
                return n;
        return nullptr;
    }

    // Every handler of that kind on the node hears the event, in component order.
    template <class I, class Fn>
    void Execute(Node* node, Fn&& fn)
    {
        if (!node)
            return;
        for (I* h : HandlersOn<I>(node)) {
            // An exception from one handler is logged here, so the handlers after it still hear
            // the event.
            try {
                fn(h);
            } catch (const std::exception& e) {
                Log::Exception(e);
            }
        }
    }
}

EventSystem& EventSystem::Instance()
{
    static EventSystem system;
    return system;
}

ITextInputHost& EventSystem::TextInputHost()
{
    static MemoryTextInputHost memory;
    // Without an installed host the in-memory one answers, so callers can use the reference
    // without a check.
    return mHost ? *mHost : memory;
}

// mNextListener is not rewound, so a handle from before the reset cannot match a listener added
// after it.
void EventSystem::Reset()
{
    mQueue.clear();
    mHover.clear();
    mPress = mClickTarget = mDrag = mSelected = nullptr;
    mDragging = mPointerDown = mEligibleForClick = false;
    mKeyListeners.clear();
    mKeyUpListeners.clear();
    mScrollListeners.clear();
    mSecondaryListeners.clear();
    mHeldKeys.clear();
}

void EventSystem::Forget(Node* node)
{
    if (!node)
        return;
    bool inHover = std::find(mHover.begin(), mHover.end(), node) != mHover.end();
    // Drops the whole chain, not just this node. No exit events are sent, and the next move sends
    // enter again to whatever is under the pointer.
    if (inHover)
        mHover.clear();
    if (inHover || node == mPress || node == mClickTarget || node == mDrag) {
        // Losing any node of the press or hover chain cancels the whole gesture, so the coming
        // release causes no click or end of drag.
        mPress = mClickTarget = mDrag = nullptr;
        mDragging = false;
        mEligibleForClick = false;
    }
    if (node == mSelected)
        mSelected = nullptr;
}

// The Inject methods only append to the queue; handlers run later, in ProcessInput.
void EventSystem::InjectPointerMove(Vec2 screen) { mQueue.push_back({ Input::Kind::Move, screen }); }
void EventSystem::InjectPointerDown(Vec2 screen, ePointerButton button)
{
    Input in { Input::Kind::Down, screen };
    in.button = button;
    mQueue.push_back(in);
}
void EventSystem::InjectPointerUp(Vec2 screen, ePointerButton button)
{
    Input in { Input::Kind::Up, screen };
    in.button = button;
    mQueue.push_back(in);
}
void EventSystem::InjectScroll(Vec2 screen, Vec2 wheelDelta)
{
    Input in { Input::Kind::Scroll, screen };
    in.delta = wheelDelta;
    mQueue.push_back(in);
}
void EventSystem::InjectKey(eKey key, int modifiers, bool repeat)
{
    Input in { Input::Kind::Key };
    in.key = key;
    in.modifiers = modifiers;
    in.repeat = repeat;
    mQueue.push_back(in);
}
void EventSystem::InjectKeyUp(eKey key, int modifiers)
{
    Input in { Input::Kind::KeyUp };
    in.key = key;
    in.modifiers = modifiers;
    mQueue.push_back(in);
}
void EventSystem::ReleaseAllKeys()
{
    // InjectKeyUp only queues, so mHeldKeys does not change under this loop. The keys count as
    // held until ProcessInput handles the releases.
    for (eKey key : mHeldKeys)
        InjectKeyUp(key);
}
void EventSystem::InjectText(const std::string& utf8)
{
    Input in { Input::Kind::Text };
    in.text = utf8;
    mQueue.push_back(in);
}
void EventSystem::InjectComposition(const std::string& utf8, int cursor)
{
    Input in { Input::Kind::Composition };
    in.text = utf8;
    in.cursor = cursor;
    mQueue.push_back(in);
}
void EventSystem::InjectTap(Vec2 screen)
{
    InjectPointerMove(screen);
    InjectPointerDown(screen);
    InjectPointerUp(screen);
}
void EventSystem::InjectDrag(Vec2 from, Vec2 to, int steps)
{
    InjectPointerMove(from);
    InjectPointerDown(from);
    // At least one step, which also keeps the division below valid. With 4 steps from x = 0 to x =
    // 100 the moves land on 25, 50, 75 and 100.
    steps = std::max(steps, 1);
    for (int i = 1; i <= steps; ++i)
        InjectPointerMove(Lerp(from, to, float(i) / steps));
    InjectPointerUp(to);
}

Node* EventSystem::HitNode(Vec2 screen) const
{
    auto hits = UISystem::Instance().RaycastAll(screen);
    // Only the first hit counts; a graphic behind it gets events only if it sits on an ancestor.
    return hits.empty() ? nullptr : hits.front()->GetNode();
}

void EventSystem::SetSelected(Node* node)
{
    if (node == mSelected)
        return;
    Node* old = mSelected;
    // Set before the callbacks, so a handler that asks for the selection already sees the new
    // node. A null node just clears the focus.
    mSelected = node;
    Execute<IDeselectHandler>(old, [](IDeselectHandler* h) { h->OnDeselect(); });
    Execute<ISelectHandler>(node, [](ISelectHandler* h) { h->OnSelect(); });
}

int EventSystem::AddKeyListener(std::function<bool(const KeyEventData&)> listener)
{
    // All four listener lists take handles from this one counter, so a handle is never shared
    // between lists.
    int handle = mNextListener++;
    mKeyListeners.push_back({ handle, std::move(listener) });
    return handle;
}

void EventSystem::RemoveKeyListener(int handle)
{
    std::erase_if(mKeyListeners, [handle](const KeyListener& l) { return l.handle == handle; });
}

int EventSystem::AddKeyUpListener(std::function<void(const KeyEventData&)> listener)
{
    int handle = mNextListener++;
    mKeyUpListeners.push_back({ handle, std::move(listener) });
    return handle;
}

void EventSystem::RemoveKeyUpListener(int handle)
{
    std::erase_if(mKeyUpListeners, [handle](const KeyUpListener& l) { return l.handle == handle; });
}

// Reflects the key events processed so far, not those still waiting in the queue.
bool EventSystem::IsKeyHeld(eKey key) const { return std::find(mHeldKeys.begin(), mHeldKeys.end(), key) != mHeldKeys.end(); }

int EventSystem::AddScrollListener(std::function<bool(const PointerEventData&)> listener)
{
    int handle = mNextListener++;
    mScrollListeners.push_back({ handle, std::move(listener) });
    return handle;
}

void EventSystem::RemoveScrollListener(int handle)
{
    std::erase_if(mScrollListeners, [handle](const PointerListener& l) { return l.handle == handle; });
}

int EventSystem::AddSecondaryClickListener(std::function<bool(const PointerEventData&)> listener)
{
    int handle = mNextListener++;
    mSecondaryListeners.push_back({ handle, std::move(listener) });
    return handle;
}

void EventSystem::RemoveSecondaryClickListener(int handle)
{
    std::erase_if(mSecondaryListeners, [handle](const PointerListener& l) { return l.handle == handle; });
}

void EventSystem::ProcessInput()
{
    if (mQueue.empty())
        return;
    // Hit-test against what the scene is now, not against the last drawn frame.
    UISystem::Instance().Refresh();
    while (!mQueue.empty()) {
        // Taken off the queue before it is handled, because handlers may inject more input. Such
        // input joins the end and is processed in this same loop.
        Input in = std::move(mQueue.front());
        mQueue.pop_front();
        switch (in.kind) {
        case Input::Kind::Move: HandleMove(in.position); break;
        case Input::Kind::Down: HandleDown(in); break;
        case Input::Kind::Up: HandleUp(in); break;
        case Input::Kind::Scroll: HandleScroll(in); break;
        case Input::Kind::Key: HandleKey(in); break;
        case Input::Kind::KeyUp: HandleKeyUp(in); break;
        case Input::Kind::Text:
            Execute<ITextInputHandler>(mSelected, [&](ITextInputHandler* h) { h->OnTextInput(in.text); });
            break;
        case Input::Kind::Composition:
            Execute<ITextInputHandler>(mSelected, [&](ITextInputHandler* h) { h->OnComposition(in.text, in.cursor); });
            break;
        }
    }
}

void EventSystem::UpdateHover(Node* hit, PointerEventData& e)
{
    // Runs from the hit node up to the root. If the pointer goes from child A to child B of one
    // parent, A exits and B enters, while the parent stays in both chains and hears nothing.
    std::vector<Node*> chain;
    for (Node* n = hit; n; n = n->Parent())
        chain.push_back(n);
    auto old = mHover;
    // Updated before any callback, so a Forget made by a handler acts on the new chain. The loops
    // below use local copies and are not disturbed.
    mHover = chain;
    for (Node* n : old)
        if (std::find(chain.begin(), chain.end(), n) == chain.end())
            Execute<IPointerExitHandler>(n, [&](IPointerExitHandler* h) { h->OnPointerExit(e); });
    // Walks the chain backwards so that outer nodes hear enter before the nodes inside them; exits
    // go the other way, innermost first.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        if (std::find(old.begin(), old.end(), *it) == old.end())
            Execute<IPointerEnterHandler>(*it, [&](IPointerEnterHandler* h) { h->OnPointerEnter(e); });
}

void EventSystem::HandleMove(Vec2 p)
{
    PointerEventData e;
    // Must be computed before mPointer is overwritten: from (10, 10) to (14, 13) the delta is (4,
    // 3).
    e.delta = p - mPointer;
    e.position = p;
    e.pressPosition = mPressPosition;
    mPointer = p;
    Node* hit = HitNode(p);
    e.pointerEnter = hit;
    e.pointerPress = mPress;
    UpdateHover(hit, e);
    // Hover is already updated by now; the rest applies only to a press that found a drag handler.
    if (!mPointerDown || !mDrag)
        return;
    e.pointerDrag = mDrag;
    if (!mDragging) {
        // Measured from the press point rather than the last move, so many small moves add up to a
        // drag.
        if ((p - mPressPosition).Length() < dragThreshold)
            return;
        mDragging = true;
        // Once a drag starts, the release no longer clicks, even if the pointer comes back to
        // where it was pressed.
        mEligibleForClick = false;
        e.dragging = true;
        Execute<IBeginDragHandler>(mDrag, [&](IBeginDragHandler* h) { h->OnBeginDrag(e); });
        // The press is over for the pressed widget once the drag takes it.
        if (mPress && mPress != mDrag) {
            Execute<IPointerUpHandler>(mPress, [&](IPointerUpHandler* h) { h->OnPointerUp(e); });
            mPress = nullptr;
        }
    }
    e.dragging = true;
    // Checked again because OnBeginDrag or OnPointerUp may have led to Forget, which clears mDrag.
    // The move that starts a drag also sends its first OnDrag.
    if (mDrag)
        Execute<IDragHandler>(mDrag, [&](IDragHandler* h) { h->OnDrag(e); });
}

void EventSystem::HandleDown(const Input& in)
{
    if (mPointerDown)
        return; // one pointer: a second press before the release is ignored
    // Brings hover and mPointer to the press position first. mPointerDown is still false, so this
    // move cannot start a drag.
    HandleMove(in.position);
    mPointerDown = true;
    mPressPosition = in.position;
    Node* hit = HitNode(in.position);
    PointerEventData e;
    e.position = e.pressPosition = in.position;
    e.button = in.button;
    e.pointerEnter = hit;
    // The three targets are searched separately and may differ: pressing a button inside a
    // draggable list can give the button as click target and the list as drag target.
    mPress = FindHandlerNode<IPointerDownHandler>(hit);
    mClickTarget = FindHandlerNode<IPointerClickHandler>(hit);
    mDrag = FindHandlerNode<IDragHandler>(hit);
    mDragging = false;
    mEligibleForClick = true;
    e.pointerPress = mPress;
    // A press takes the focus to a text field, or away from everything: a
    // button keeps no focus after a tap, so Space and Enter still reach the
    // key listeners (the reading view advances on them) instead of pressing
    // the last tapped button again.
    SetSelected(FindHandlerNode<ITextInputHandler>(hit));
    Execute<IPointerDownHandler>(mPress, [&](IPointerDownHandler* h) { h->OnPointerDown(e); });
}

void EventSystem::HandleUp(const Input& in)
{
    if (!mPointerDown)
        return;
    // Runs while the pointer still counts as down, so the last stretch of movement can itself
    // start a drag and cancel the click.
    HandleMove(in.position);
    mPointerDown = false;
    Node* hit = HitNode(in.position);
    PointerEventData e;
    e.position = in.position;
    e.pressPosition = mPressPosition;
    e.button = in.button;
    e.pointerEnter = hit;
    e.pointerPress = mPress;
    e.pointerDrag = mDrag;
    e.dragging = mDragging;
    // The gesture is copied to locals and cleared before the callbacks, so handlers run with no
    // press in progress.
    Node* press = mPress;
    Node* clickTarget = mClickTarget;
    Node* drag = mDrag;
    bool dragging = mDragging;
    bool eligible = mEligibleForClick;
    mPress = mClickTarget = mDrag = nullptr;
    mDragging = false;
    Execute<IPointerUpHandler>(press, [&](IPointerUpHandler* h) { h->OnPointerUp(e); });
    // Compares handler nodes, not hit graphics: pressing a button's label and releasing on its
    // background still clicks, because both lead up to the same button.
    if (eligible && clickTarget && FindHandlerNode<IPointerClickHandler>(hit) == clickTarget)
        Execute<IPointerClickHandler>(clickTarget, [&](IPointerClickHandler* h) { h->OnPointerClick(e); });
    // The search for an end handler starts at the drag node and goes upwards, since that node may
    // implement only IDragHandler.
    if (dragging && drag)
        Execute<IEndDragHandler>(FindHandlerNode<IEndDragHandler>(drag), [&](IEndDragHandler* h) { h->OnEndDrag(e); });
    if (in.button != ePointerButton::Left && !dragging) {
        // Iterates over a copy so listeners can add or remove listeners meanwhile. The newest is
        // asked first, and the first to return true stops the rest.
        auto listeners = mSecondaryListeners;
        for (auto it = listeners.rbegin(); it != listeners.rend(); ++it)
            if (it->fn && it->fn(e))
                break;
    }
}

void EventSystem::HandleScroll(const Input& in)
{
    PointerEventData e;
    e.position = in.position;
    e.scrollDelta = in.delta;
    {
        // Listeners come before the widgets: one that returns true keeps the scroll from the node
        // under the pointer.
        auto listeners = mScrollListeners;
        for (auto it = listeners.rbegin(); it != listeners.rend(); ++it)
            if (it->fn && it->fn(e))
                return;
    }
    Node* target = FindHandlerNode<IScrollHandler>(HitNode(in.position));
    Execute<IScrollHandler>(target, [&](IScrollHandler* h) { h->OnScroll(e); });
}

void EventSystem::HandleKeyUp(const Input& in)
{
    // Removed before the listeners run, so IsKeyHeld is already false for this key inside them.
    // Unlike key presses, a release goes to every listener and none can take it.
    std::erase(mHeldKeys, in.key);
    KeyEventData e { in.key, in.modifiers };
    auto listeners = mKeyUpListeners;
    for (auto it = listeners.rbegin(); it != listeners.rend(); ++it)
        if (it->fn)
            it->fn(e);
}

void EventSystem::HandleKey(const Input& in)
{
    // Repeats arrive as further key events; the check keeps one entry per key.
    if (!IsKeyHeld(in.key))
        mHeldKeys.push_back(in.key);
    KeyEventData e { in.key, in.modifiers };
    e.repeat = in.repeat;
    if (mSelected) {
        bool taken = false;
        // OnKey stands before the || so that every handler is called, even after one has taken the
        // key.
        Execute<ITextInputHandler>(mSelected, [&](ITextInputHandler* h) { taken = h->OnKey(e) || taken; });
        if (taken)
            return;
        if (in.key == eKey::Space || in.key == eKey::Enter) {
            // Accepts a submit handler only on the selected node itself; one on an ancestor does
            // not count, and the key goes on to the listeners.
            Node* target = FindHandlerNode<ISubmitHandler>(mSelected) == mSelected ? mSelected : nullptr;
            if (target) {
                Execute<ISubmitHandler>(target, [](ISubmitHandler* h) { h->OnSubmit(); });
                // The key is used up even if the handler did nothing, as with a button that is not
                // interactable.
                return;
            }
        }
        if (in.key == eKey::Escape && !HandlersOn<ICancelHandler>(mSelected).empty()) {
            Execute<ICancelHandler>(mSelected, [](ICancelHandler* h) { h->OnCancel(); });
            return;
        }
    }
    // Reached when nothing is selected or the selected node left the key alone. The newest
    // listener goes first, so a recently added one can take a key from older ones.
    auto listeners = mKeyListeners;
    for (auto it = listeners.rbegin(); it != listeners.rend(); ++it)
        if (it->fn && it->fn(e))
            return;
}

} // namespace engine
