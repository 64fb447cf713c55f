#pragma once
#include <functional>

#include "engine/core/Task.h"
#include "framework/UIBase.h"

namespace engine {
class Node;
}

// The entry screen: a note, then a headphone hint, then a spinning mark
// while the start-up works.
class UIEntry : public UIBase {
public:
    engine::Node* TvNoteTitle = nullptr;
    engine::Node* TvNoteText = nullptr;
    engine::Node* HeadsetTip = nullptr;
    engine::Node* HeadsetText = nullptr;
    engine::Node* IVLoadingAbove = nullptr;
    engine::Node* mLoadingParent = nullptr;

    void Start() override;
    bool OpenFadeTranlate() const override { return false; }
    // Runs the splash and then `next`; the loading mark starts after `next`.
    engine::Task ShowSplash(std::function<void()> next);
    // The entry screen without its notes: the loading mark at once.
    void ShowLoadingOnly();

    // Seconds from the start of the splash to `next`.
    static constexpr double kSplashSeconds = 1.5 + 2.5;

private:
    void FadeTo(engine::Node* node, float alpha, double seconds);
    void StartLoadingMark();
};
