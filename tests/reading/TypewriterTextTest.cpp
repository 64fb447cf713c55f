#include "reading/TypewriterText.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/AnimationRate.h"
#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/ui/Utf8.h"
#include "story/Constant.h"
#include "tests/engine/ui/UITest.h"

using namespace engine;

namespace {

// Twenty characters without markup.
const std::string kTwenty = "一二三四五六七八九十甲乙丙丁戊己庚辛壬癸";

// Alpha of the left and the right edge of a quad.
struct Edge {
    int left;
    int right;
};

} // namespace

class TypewriterTextTest : public uitest::UITest {
protected:
    void SetUp() override
    {
        UITest::SetUp();
        Engine::Instance().targetFrameRate = 60;
        // One frame first, so the reveal's first step sees a real frame time.
        RunFrames(1);
    }

    TypewriterText* MakeTyper(const std::string& text = "")
    {
        Node* n = Box("Typer", {}, { 1600, 400 });
        auto* t = n->AddComponent<TypewriterText>();
        t->SetFontSize(40);
        t->SetText(text);
        ui().UpdateLayout();
        return t;
    }

    static std::vector<Edge> Edges(TypewriterText* t)
    {
        const UIMesh& mesh = t->GetMesh();
        std::vector<Edge> edges;
        for (size_t v = 0; v + 3 < mesh.vertices.size(); v += 4) {
            // Vertices 0 and 3 are the left edge, 1 and 2 the right one.
            EXPECT_EQ(mesh.vertices[v].color.a, mesh.vertices[v + 3].color.a);
            EXPECT_EQ(mesh.vertices[v + 1].color.a, mesh.vertices[v + 2].color.a);
            edges.push_back({ mesh.vertices[v].color.a, mesh.vertices[v + 1].color.a });
        }
        return edges;
    }

    static bool AllOpaque(TypewriterText* t)
    {
        for (auto e : Edges(t))
            if (e.left != 255 || e.right != 255)
                return false;
        return true;
    }

    double Frame() const { return backend.FrameSeconds(); }
};

TEST_F(TypewriterTextTest, HeadMovesAtTheSpeedOfItsDurationAndEndsPastTheSoftEdge)
{
    struct Case {
        int chars;
        float duration;
    };
    for (auto [chars, duration] : std::initializer_list<Case> {
             { 20, 1.0f },
             { 10, 2.0f },
             { 7, 7 * Constant::DURATION_ONE_TEXT / 1000.0f }, // as the reading view times a line
             { 1, 0.05f }, // shorter than the soft edge
         }) {
        SCOPED_TRACE(std::to_string(chars) + " characters in " + std::to_string(duration) + " s");
        std::string text;
        for (int i = 0; i < chars; ++i)
            text += "字";
        auto* t = MakeTyper();
        int finished = 0;
        t->StartSmoothText(text, duration).OnComplete([&] { ++finished; });
        ASSERT_TRUE(t->IsPlaying());
        const double speed = chars / duration;

        float before = t->HeadCharSmoothIndex();
        RunFrames(1);
        EXPECT_NEAR(t->HeadCharSmoothIndex() - before, speed * Frame(), 1e-3);

        // The completion comes when the head passes the text plus the 3 fading characters.
        double elapsed = Frame();
        while (!finished && elapsed < 10) {
            RunFrames(1);
            elapsed += Frame();
        }
        EXPECT_EQ(finished, 1);
        EXPECT_NEAR(elapsed, (chars + 3) / speed, 2 * Frame());
        EXPECT_FALSE(t->IsPlaying());
        EXPECT_TRUE(AllOpaque(t));
        EXPECT_EQ(Edges(t).size(), size_t(chars));
        RunFor(1);
        EXPECT_EQ(finished, 1);
        Node::Destroy(t->GetNode());
        RunFrames(1);
    }
}

// The head moves every frame, but the soft edge is drawn anew only at the
// ambient animation steps (AnimationRate): at 60 frames a second the text's
// mesh changes in about every other frame, only ever forward, and the line
// still ends on time, all shown.
TEST_F(TypewriterTextTest, SoftEdgeIsDrawnAnewAtTheAmbientSteps)
{
    ASSERT_GT(AnimationRate::Hz(), 0);
    ASSERT_LT(AnimationRate::Hz(), 60);
    auto* t = MakeTyper();
    int finished = 0;
    t->StartSmoothText(kTwenty, 1.0f).OnComplete([&] { ++finished; });
    auto shown = [&] {
        int sum = 0;
        for (auto e : Edges(t))
            sum += e.left + e.right;
        return sum;
    };
    int frames = 0, redrawn = 0, last = shown();
    while (!finished && frames < 600) {
        RunFrames(1);
        ++frames;
        const int now = shown();
        redrawn += now != last;
        EXPECT_GE(now, last) << "the edge never goes back";
        last = now;
    }
    EXPECT_EQ(finished, 1);
    const double expected = frames * AnimationRate::Hz() * Frame();
    EXPECT_LE(redrawn, expected + 3);
    EXPECT_GE(redrawn, expected - 3);
    EXPECT_TRUE(AllOpaque(t));
}

TEST_F(TypewriterTextTest, SoftEdgeRampsOpacityAcrossTheLastCharacters)
{
    struct Case {
        const char* name;
        float head;
        float fade;
        std::vector<Edge> edges; // first quads; the rest are transparent
    };
    for (auto& c : std::vector<Case> {
             { "middle of the text", 5, 3, { { 255, 255 }, { 255, 255 }, { 255, 212 }, { 170, 127 }, { 85, 42 }, { 0, 0 } } },
             { "part-way through a character", 2.5f, 1, { { 255, 255 }, { 255, 191 }, { 63, 0 }, { 0, 0 } } },
             { "edge longer than what is typed", 1, 3, { { 255, 127 }, { 0, 0 } } },
             { "head at the end", 11, 3, { { 255, 255 }, { 255, 255 }, { 255, 255 }, { 255, 255 }, { 255, 255 }, { 255, 255 }, { 255, 255 }, { 255, 255 } } },
         }) {
        SCOPED_TRACE(c.name);
        auto* t = MakeTyper("一二三四五六七八");
        t->SetFadeCharLength(c.fade);
        t->SetHeadCharSmoothIndex(c.head);
        auto edges = Edges(t);
        ASSERT_EQ(edges.size(), 8u);
        for (size_t i = 0; i < edges.size(); ++i) {
            Edge want = i < c.edges.size() ? c.edges[i] : Edge { 0, 0 };
            // One unit of slack: the ramp is truncated from a floating value.
            EXPECT_NEAR(edges[i].left, want.left, 1) << "character " << i;
            EXPECT_NEAR(edges[i].right, want.right, 1) << "character " << i;
        }
        Node::Destroy(t->GetNode());
        RunFrames(1);
    }
}

TEST_F(TypewriterTextTest, OutOfRangeHeadAndEdgeAreClampedAndStored)
{
    auto* t = MakeTyper("一二三");
    // No head yet: nothing is visible, not even the first character.
    EXPECT_TRUE(t->GetMesh().vertices.empty());

    t->SetHeadCharSmoothIndex(-2);
    EXPECT_TRUE(t->GetMesh().vertices.empty());
    EXPECT_EQ(t->HeadCharSmoothIndex(), 0);

    // Without an edge the label shows its text as built.
    t->SetFadeCharLength(-1);
    t->SetHeadCharSmoothIndex(1);
    EXPECT_TRUE(AllOpaque(t));
    EXPECT_EQ(Edges(t).size(), 3u);
    EXPECT_EQ(t->FadeCharLength(), 0);
}

TEST_F(TypewriterTextTest, LabelAlphaStillFadesTypedText)
{
    auto* t = MakeTyper("一二三");
    t->SetColor({ 1, 1, 1, 0.5f });
    t->ShowFinish();
    for (auto e : Edges(t)) {
        EXPECT_EQ(e.left, 128);
        EXPECT_EQ(e.right, 128);
    }
}

TEST_F(TypewriterTextTest, FindsTheTagsTheLabelHides)
{
    struct Case {
        const char* text;
        bool rich;
        std::map<int, int> tags; // UTF-16 start → length
    };
    for (auto& c : std::vector<Case> {
             { "他说<color=#ff0000>快跑</color>吧", true, { { 2, 15 }, { 19, 8 } } },
             { "谁<b>在</b>", true, { { 1, 3 }, { 5, 4 } } },
             { "😀<i>x</i>", true, { { 2, 3 }, { 6, 4 } } }, // a character of two units before the tag
             { "<b>a\nb</b>", true, { { 0, 3 }, { 6, 4 } } },
             { "1<2>3", true, {} }, // not markup: the label shows it
             { "<b\n>x", true, {} },
             { "谁<b>在</b>", false, {} },
         }) {
        SCOPED_TRACE(c.text);
        auto* t = MakeTyper();
        t->SetRichText(c.rich);
        t->StartSmoothText(c.text, 1);
        EXPECT_EQ(t->RichTextMap(), c.tags);
        Node::Destroy(t->GetNode());
        RunFrames(1);
    }
}

TEST_F(TypewriterTextTest, HeadJumpsATagInOneFrame)
{
    const std::string text = "他说<color=#ff0000>快跑</color>吧";
    const int length = int(utf8::Utf16Length(text)); // 28
    auto* t = MakeTyper();
    int finished = 0;
    // A third of a character per frame, so without the jump the head would stop inside the tags.
    t->StartSmoothText(text, length / 20.0f).OnComplete([&] { ++finished; });
    std::vector<float> heads { t->HeadCharSmoothIndex() };
    bool redSeenAfterJump = false;
    for (int frame = 0; frame < 600 && !finished; ++frame) {
        float before = t->HeadCharSmoothIndex();
        RunFrames(1);
        float after = t->HeadCharSmoothIndex();
        heads.push_back(after);
        auto edges = Edges(t);
        ASSERT_EQ(edges.size(), 5u); // 他 说 快 跑 吧: the tags have no quads
        if (after < 17) {
            // Until the head is past the tag, the text behind it stays hidden.
            EXPECT_EQ(edges[2].left, 0) << "head " << after;
        } else if (before < 17) {
            // 快 is the first character after the tag: it starts fading in at once,
            // while 吧, behind the closing tag, is still far off.
            redSeenAfterJump = edges[2].left > 0;
            EXPECT_EQ(edges[0].left, 255);
            EXPECT_EQ(edges[1].right, 255);
            EXPECT_EQ(edges[4].left, 0);
        }
    }
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(redSeenAfterJump);
    for (float h : heads) {
        EXPECT_FALSE(h >= 3 && h < 17) << "head inside the opening tag: " << h;
        EXPECT_FALSE(h >= 20 && h < 27) << "head inside the closing tag: " << h;
    }
}

TEST_F(TypewriterTextTest, StopSmoothTextShowsEverythingAndCompletesOnce)
{
    auto* t = MakeTyper();
    int finished = 0;
    t->OnComplete([&] { ++finished; });
    t->StopSmoothText(); // idle: nothing to cut short
    EXPECT_EQ(finished, 0);

    t->StartSmoothText(kTwenty, 1).OnComplete([&] { ++finished; });
    RunFor(0.3);
    ASSERT_TRUE(t->IsPlaying());
    EXPECT_FALSE(AllOpaque(t));
    t->StopSmoothText();
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(t->IsPlaying());
    EXPECT_FLOAT_EQ(t->HeadCharSmoothIndex(), 23);
    EXPECT_TRUE(AllOpaque(t));
    t->StopSmoothText();
    RunFor(2);
    EXPECT_EQ(finished, 1);
}

TEST_F(TypewriterTextTest, CompletionSeesTheTypewriterIdle)
{
    auto* t = MakeTyper();
    bool playingInCallback = true;
    t->StartSmoothText("一二", 0.1f).OnComplete([&] { playingInCallback = t->IsPlaying(); });
    RunFor(1);
    EXPECT_FALSE(playingInCallback);
}

TEST_F(TypewriterTextTest, EmptyTextWaitsForACutAndNoDurationTypesAtOnce)
{
    struct Case {
        const char* text;
        float duration;
        bool endsByItself;
    };
    for (auto [text, duration, endsByItself] : std::initializer_list<Case> {
             { "", 1, false }, // no speed: the head never moves
             { "", 0, true },
             { "一二三", 0, true },
             { "一二三", -1, true },
         }) {
        SCOPED_TRACE(std::string("\"") + text + "\" in " + std::to_string(duration) + " s");
        auto* t = MakeTyper();
        int finished = 0;
        // As for a text started before the first frame: no frame time yet.
        Time::deltaTime = 0;
        t->StartSmoothText(text, duration).OnComplete([&] { ++finished; });
        EXPECT_EQ(finished, 0);
        RunFrames(1);
        if (endsByItself) {
            EXPECT_EQ(finished, 1);
            EXPECT_FALSE(t->IsPlaying());
            EXPECT_TRUE(AllOpaque(t));
        } else {
            RunFor(3);
            EXPECT_EQ(finished, 0);
            EXPECT_TRUE(t->IsPlaying());
            EXPECT_TRUE(t->GetMesh().vertices.empty());
            t->StopSmoothText();
            EXPECT_EQ(finished, 1);
            EXPECT_FALSE(t->IsPlaying());
        }
        RunFor(1);
        EXPECT_EQ(finished, 1);
        Node::Destroy(t->GetNode());
        RunFrames(1);
    }
}

TEST_F(TypewriterTextTest, NewTextReplacesTheOneBeingTyped)
{
    auto* t = MakeTyper();
    int firstDone = 0, secondDone = 0;
    t->StartSmoothText("<b>一二三四五六七八九十</b>", 1).OnComplete([&] { ++firstDone; });
    RunFor(0.5);
    ASSERT_TRUE(t->IsPlaying());
    t->StartSmoothText("甲乙丙", 1).OnComplete([&] { ++secondDone; });
    EXPECT_TRUE(t->IsPlaying());
    EXPECT_LT(t->HeadCharSmoothIndex(), 1); // starts over for the new text
    EXPECT_TRUE(t->RichTextMap().empty());
    EXPECT_EQ(Edges(t).size(), 3u);
    RunFor(3);
    EXPECT_EQ(firstDone, 0);
    EXPECT_EQ(secondDone, 1);
    EXPECT_TRUE(AllOpaque(t));
}

TEST_F(TypewriterTextTest, CompletionMayStartTheNextText)
{
    auto* t = MakeTyper();
    std::vector<std::string> done;
    t->StartSmoothText("第一句", 0.2f).OnComplete([&] {
        done.push_back("第一句");
        t->StartSmoothText("第二句话", 0.2f).OnComplete([&] { done.push_back("第二句话"); });
    });
    ASSERT_TRUE(RunUntil([&] { return !done.empty(); }, 2));
    EXPECT_TRUE(t->IsPlaying());
    EXPECT_EQ(t->Text(), "第二句话");
    ASSERT_TRUE(RunUntil([&] { return done.size() == 2; }, 2));
    EXPECT_FALSE(t->IsPlaying());
    EXPECT_EQ(done, (std::vector<std::string> { "第一句", "第二句话" }));
    // The second text can still be cut short only while it types.
    t->StopSmoothText();
    EXPECT_EQ(done.size(), 2u);
}
