#include "reading/TypewriterText.h"

#include <algorithm>
#include <cmath>
#include <regex>
#include <vector>

#include "engine/core/AnimationRate.h"
#include "engine/core/Time.h"
#include "engine/ui/RichText.h"
#include "engine/ui/Utf8.h"

using namespace engine;

namespace {
// Below this the head counts as not started and the edge as having no width.
constexpr double kTolerance = 1e-5;
}

void TypewriterText::SetHeadCharSmoothIndex(float head)
{
    m_HeadCharSmoothIndex = head;
    SetVerticesDirty();
}

void TypewriterText::SetFadeCharLength(float length)
{
    m_FadeCharLength = length;
    SetVerticesDirty();
}

TypewriterText& TypewriterText::StartSmoothText(std::string text, float allDuration)
{
    if (mReveal != 0) {
        StopCoroutine(mReveal);
        mReveal = 0;
    }
    mPlaying = false;
    mAllDuration = allDuration;
    // Through the empty text so the label lays out again even for the same text.
    SetText("");
    SetText(std::move(text));
    uint64_t generation = ++mRevealGeneration;
    CoroutineId id = StartCoroutine(Reveal());
    // The step may already have ended (an empty text with no soft edge), and its
    // completion may have started another text; only a step still running is ours.
    if (generation == mRevealGeneration && mPlaying)
        mReveal = id;
    return *this;
}

void TypewriterText::StopSmoothText()
{
    if (mReveal == 0 || !mPlaying)
        return;
    StopCoroutine(mReveal);
    ShowFinish();
    Finish();
}

void TypewriterText::ShowFinish()
{
    SetHeadCharSmoothIndex(m_FadeCharLength + float(utf8::Utf16Length(Text())));
}

TypewriterText& TypewriterText::OnComplete(std::function<void()> callback)
{
    mActionPlayFinish = std::move(callback);
    return *this;
}

void TypewriterText::Finish()
{
    // Idle before the callback runs: the reading view starts the next text or
    // asks IsPlaying from inside it.
    mPlaying = false;
    mReveal = 0;
    if (auto callback = mActionPlayFinish) // a copy: the callback may replace itself
        callback();
}

Task TypewriterText::Reveal()
{
    mPlaying = true;
    const float charCount = float(utf8::Utf16Length(Text()));
    // No duration types everything at once; dividing by it would give an
    // infinite speed, and 0 × infinity on a frame without time is no number.
    const bool instant = !(mAllDuration > 0);
    const float speed = instant ? 0.0f : charCount / mAllDuration;
    SetHeadCharSmoothIndex(0);
    mEdgeGathered = 0;
    FindTags();
    for (;;) {
        if (m_HeadCharSmoothIndex >= m_FadeCharLength + charCount) {
            Finish();
            co_return;
        }
        float advance = instant ? m_FadeCharLength + charCount : float(Time::deltaTime) * speed;
        bool jumped = false;
        // Tags show nothing, so the head jumps them instead of idling on them.
        if (!mRichTextMap.empty() && m_HeadCharSmoothIndex < charCount) {
            auto tag = mRichTextMap.find(int(m_HeadCharSmoothIndex));
            if (tag != mRichTextMap.end()) {
                advance += float(tag->second);
                jumped = true;
            }
        }
        // The head moves every frame, so the line ends on time; its soft
        // edge is drawn anew at the ambient steps (at 50 ms a character a
        // step of 1/30 s moves it two thirds of one), at the first and at the
        // last position, after a jump over a tag, and whenever the label
        // rebuilds for another reason.
        const bool first = m_HeadCharSmoothIndex <= kTolerance;
        m_HeadCharSmoothIndex += advance;
        float step = 0;
        if (AnimationRate::Due(mEdgeGathered, float(Time::deltaTime), step) || first || jumped
            || m_HeadCharSmoothIndex >= m_FadeCharLength + charCount)
            SetVerticesDirty();
        // The next frame, whenever it comes: the reveal asks for no frame
        // sooner than a loop paced to the ambient steps would run one.
        co_await WaitUntil([] { return true; });
    }
}

void TypewriterText::FindTags()
{
    mRichTextMap.clear();
    const std::string& text = Text();
    if (text.empty())
        return;
    // Something that only looks like a tag ("<3>") is shown by the label as
    // text, so it is typed like text rather than popping in at once.
    std::vector<bool> shownByte(text.size(), false);
    for (const StyledChar& c : RichText::Parse(text, RichTextEnabled()))
        if (c.sourceByte < shownByte.size())
            shownByte[c.sourceByte] = true;

    static const std::regex pattern(tagMatch);
    size_t countedBytes = 0;
    size_t countedUtf16 = 0;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator(); ++it) {
        size_t start = size_t(it->position(0));
        size_t length = size_t(it->length(0));
        if (std::any_of(shownByte.begin() + long(start), shownByte.begin() + long(start + length), [](bool b) { return b; }))
            continue;
        countedUtf16 += utf8::Utf16Length(std::string_view(text).substr(countedBytes, start - countedBytes));
        countedBytes = start;
        mRichTextMap[int(countedUtf16)] = int(utf8::Utf16Length(std::string_view(text).substr(start, length)));
    }
}

void TypewriterText::ModifyMesh(UIMesh& mesh)
{
    if (!IsActiveAndEnabled())
        return;
    if (m_HeadCharSmoothIndex < 0)
        m_HeadCharSmoothIndex = 0;
    if (m_HeadCharSmoothIndex <= kTolerance) {
        mesh.Clear();
        return;
    }
    if (m_FadeCharLength < 0)
        m_FadeCharLength = 0;

    // Two positions per character, its left and its right edge, so the ramp
    // runs across each character's quad rather than stepping per character.
    const double head = m_HeadCharSmoothIndex;
    const double whole = std::floor(head);
    const double headPos = std::clamp(2 * whole + (head - whole), 0.0, 2 * head + 1);
    const double tailPos = std::clamp(headPos - 2.0 * m_FadeCharLength, 0.0, headPos);
    const double edge = headPos - tailPos;
    if (edge <= kTolerance || mesh.vertices.size() < 4)
        return;

    // The head counts characters of the text, tags included, while tags have
    // no quads: each quad stands where its character starts in the text.
    const std::vector<LabelChar>& chars = Characters();
    const size_t quads = mesh.vertices.size() / 4;
    const bool bySource = chars.size() == quads;
    for (size_t q = 0; q < quads; ++q) {
        const double left = 2.0 * (bySource ? chars[q].sourceUtf16 : q);
        for (size_t v = 0; v < 4; ++v) {
            const double pos = (v == 0 || v == 3) ? left : left + 1;
            const double t = std::clamp((pos - tailPos) / edge, 0.0, 1.0);
            uint8_t& alpha = mesh.vertices[q * 4 + v].color.a;
            // Scaled from the built alpha, so a label faded by its colour stays faded.
            alpha = uint8_t(std::floor((1.0 - t) * alpha));
        }
    }
}
