#pragma once
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/tween/Tween.h"

namespace engine {
class Graphic;
}

// A tiny animator for one graphic, driven by named bool parameters as a
// state machine with two states would be. While "Play" is true the graphic's
// opacity breathes between its resting value and `dimTo` times it (one way
// over `halfCycleSeconds`, back and forth without end); when "Play" turns
// false it settles back to its resting opacity over `settleSeconds`. Setting
// a parameter to the value it has already changes nothing; other parameter
// names are kept but drive nothing.
class UIFadeAnimator : public engine::Component {
public:
    static constexpr const char* PLAY = "Play";

    float dimTo = 0.8f;
    double halfCycleSeconds = 1.2;
    double settleSeconds = 0.2;

    void SetBool(std::string_view name, bool value);
    bool GetBool(std::string_view name) const;
    // Whether the opacity is moving now.
    bool IsAnimating() const;

protected:
    void OnDestroy() override;

private:
    void OnPlay(bool play);
    engine::Graphic* Target() const;

    std::map<std::string, bool, std::less<>> mParams;
    engine::Tween mMotion;
    float mRestAlpha = 1;
};
