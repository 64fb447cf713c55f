#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/tween/Tween.h"

// The edge a sliding block hides behind.
enum class BlockType : int {
    Bottom = 0,
    Right = 1,
    Left = 2,
};

// An element that slides in from an edge and back out: between ShowPos and
// HidePos, worked out from where its template put it (hidden, just beyond
// its edge), over TweenTimer seconds. Toasts and side drawers use it.
class UIBlockShower : public engine::Component {
public:
    BlockType AnchoredType = BlockType::Bottom;
    engine::Vec2 ShowPos {};
    engine::Vec2 HidePos {};
    bool enableBlock = false; // the current state; the template sets the first
    float TweenTimer = 0.5f;

    bool EnableBlock() const { return enableBlock; }
    // Stores the state and slides the element to match.
    void SetEnableBlock(bool enable);
    // Shows now and hides `showTimer` seconds later; a second call restarts the time.
    void DisPlayInTime(float showTimer);
    // Hides `showTimer` seconds from now, replacing any pending hide.
    void UpdateDelayHide(float showTimer);
    void DoHide();
    bool HasPendingHide() const { return mDelayHide != 0; }

    void Start() override;

protected:
    // The creation work: positions from the template's placement, then the
    // first state. Runs at the first use or at Start, whichever comes first.
    virtual void Init();
    void ComputePositions();
    void SlideTo(engine::Vec2 position);
    void CancelDelayHide();

    bool mInitDone = false;
    engine::CoroutineId mDelayHide = 0;
    engine::Tween mSlide;
};
