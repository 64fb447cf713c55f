#pragma once
// What the reading screen's screenshot tests look for in a picture: ink in a
// rectangle, pixels that changed between two pictures of the same scene, and
// a stand-in for the controller's background cache.
#include <algorithm>
#include <cstdlib>
#include <memory>

#include "engine/core/Math.h"
#include "engine/core/Node.h"
#include "engine/media/BuiltinPictures.h"
#include "engine/media/Texture.h"
#include "framework/MonoBase.h"
#include "framework/MsgIds.h"
#include "framework/MsgRecords.h"

namespace screenprobe {

inline int Distance(engine::Color32 a, engine::Color32 b)
{
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

// How many pixels of a screen rectangle (clipped to the picture) pass `is`.
template <class Fn>
int CountPixels(const engine::Texture& t, engine::Rect r, Fn is)
{
    int n = 0;
    for (int y = std::max(0, int(r.y)); y < std::min(t.Height(), int(r.YMax())); ++y)
        for (int x = std::max(0, int(r.x)); x < std::min(t.Width(), int(r.XMax())); ++x)
            n += is(x, y);
    return n;
}

// Pixels of a screen rectangle far from one colour.
inline int CountInk(const engine::Texture& t, engine::Rect r, engine::Color32 bg)
{
    return CountPixels(t, r, [&](int x, int y) { return Distance(t.GetPixel(x, y), bg) > 90; });
}

// Pixels of a screen rectangle that changed between two pictures of the
// same scene: what was drawn over it.
inline int CountChanged(const engine::Texture& before, const engine::Texture& after, engine::Rect r)
{
    return CountPixels(after, r, [&](int x, int y) { return Distance(before.GetPixel(x, y), after.GetPixel(x, y)) > 60; });
}

// Pixels of a screen rectangle that a light text inked between two pictures:
// brighter than before, so a dark backdrop laid under the text does not count.
inline int CountBrighter(const engine::Texture& before, const engine::Texture& after, engine::Rect r)
{
    return CountPixels(after, r, [&](int x, int y) {
        auto a = after.GetPixel(x, y), b = before.GetPixel(x, y);
        return (a.r + a.g + a.b) - (b.r + b.g + b.b) > 60;
    });
}

inline bool IsUnder(const engine::Node* node, const engine::Node* ancestor)
{
    for (; node; node = node->Parent())
        if (node == ancestor)
            return true;
    return false;
}

// Answers the reading screen's background requests with one built-in
// picture, as the controller answers them from its chapter cache.
class BackgroundSource : public LogicBase {
public:
    explicit BackgroundSource(const char* picture = "Read/main_interface_bg") : mPicture(picture) { }
    void Start() override
    {
        MsgIds = { ChannelLogic::GetBGTexture, ChannelLogic::NextContent, ChannelLogic::CommitOption };
        RegistMsg(MsgIds);
    }
    void AnalysisMsg(MsgBase& msg) override
    {
        if (msg.MsgId != ChannelLogic::GetBGTexture)
            return;
        auto& request = msg.As<MsgAction<std::shared_ptr<engine::Texture>>>();
        if (request.Func)
            request.Func(engine::BuiltinPictures::GetTexture(mPicture));
    }

private:
    const char* mPicture;
};

}
