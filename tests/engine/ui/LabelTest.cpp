/*
 * Checks the label's text layout and mesh: one quad per character, tag colours, wrapping,
 * alignment, mesh modifiers and the default font. MakeLabel runs a layout pass first, so that the
 * label has its size before characters are placed. After that, GetMesh and Characters give the
 * current state, and SetVerticesDirty asks for a new mesh when something the label cannot see has
 * changed.
 */
#include <gtest/gtest.h>

#include "engine/ui/ContentSizeFitter.h"
#include "engine/ui/IMeshModifier.h"
#include "engine/ui/Label.h"
#include "tests/engine/ui/UITest.h"

using namespace engine;

namespace {
// Fades characters from index `from` on, the way a text reveal does.
class HideFrom : public Component, public IMeshModifier {
public:
    int from = 0;
    int calls = 0;
    void ModifyMesh(UIMesh& mesh) override
    {
        ++calls;
        // A character owns four vertices in a row, so character 2 starts at vertex 8. If from lies
        // past the end, the loop does nothing.
        for (size_t v = size_t(from) * 4; v < mesh.vertices.size(); ++v)
            mesh.vertices[v].color.a = 0;
    }
};
}

class LabelTest : public uitest::UITest {
protected:
    Label* MakeLabel(const std::string& text, Vec2 size = { 600, 400 })
    {
        Node* n = Box("Label", {}, size);
        auto* l = n->AddComponent<Label>();
        l->SetFontSize(40);
        l->SetText(text);
        ui().UpdateLayout();
        return l;
    }
};

TEST_F(LabelTest, OneQuadPerShownCharacterWithTagColours)
{
    auto* l = MakeLabel("谁<color=#FF0000>在</color> 书房？");
    auto& mesh = l->GetMesh();
    ASSERT_EQ(l->CharacterCount(), 6); // 谁 在, a space, 书 房 ？
    EXPECT_EQ(mesh.vertices.size(), size_t(l->CharacterCount()) * 4);
    EXPECT_EQ(mesh.indices.size(), size_t(l->CharacterCount()) * 6);
    // Vertex 4 is the first corner of the second quad, the character inside the tag.
    EXPECT_EQ(mesh.vertices[4].color, (Color32 { 255, 0, 0, 255 }));
    EXPECT_EQ(mesh.vertices[0].color, (Color32 { 255, 255, 255, 255 }));
    // The source index of each quad leads back into the tagged text.
    EXPECT_EQ(l->Text().substr(l->Characters()[1].sourceByte, 3), "在");
}

TEST_F(LabelTest, LabelAlphaFadesTaggedTextToo)
{
    auto* l = MakeLabel("<color=#00FF00>绿</color>");
    l->SetColor({ 1, 1, 1, 0.5f });
    // The tag replaces the label's colour but not its alpha: 0.5 · 255 = 127.5 rounds to 128,
    // while green stays full.
    EXPECT_EQ(l->GetMesh().vertices[0].color.a, 128);
    EXPECT_EQ(l->GetMesh().vertices[0].color.g, 255);
}

TEST_F(LabelTest, WrapsInsideItsWidthAndGrowsWithAFitter)
{
    auto* l = MakeLabel("这是一段很长的中文文字，用来检查自动换行是否正确。", { 400, 100 });
    EXPECT_GT(l->LineCount(), 1);
    for (auto& c : l->Characters())
        EXPECT_LE(c.box.XMax(), l->LocalRect().XMax() + 0.5f);
    auto* fit = l->GetNode()->AddComponent<ContentSizeFitter>();
    fit->verticalFit = eFitMode::PreferredSize;
    ui().UpdateLayout();
    EXPECT_NEAR(l->GetNode()->Rect().computedSize.y, l->PreferredHeight(), 0.01f);
    // The preferred height counts the wrapped lines, so it depends on the width the label has now.
    EXPECT_NEAR(l->PreferredHeight(), l->LineCount() * l->LineHeight(), 0.5f);
}

TEST_F(LabelTest, ModifiersRunAfterEachRebuildWithoutNewLayout)
{
    auto* l = MakeLabel("一二三四五");
    auto* mod = l->GetNode()->AddComponent<HideFrom>();
    mod->from = 2;
    // The label does not notice a changed field on the modifier, so the mesh has to be marked by
    // hand.
    l->SetVerticesDirty();
    auto& mesh = l->GetMesh();
    EXPECT_EQ(mesh.vertices[4].color.a, 255);
    EXPECT_EQ(mesh.vertices[8].color.a, 0);
    int calls = mod->calls;
    l->GetMesh();
    EXPECT_EQ(mod->calls, calls) << "no rebuild without a change";
    mod->from = 4;
    l->SetVerticesDirty();
    // Vertex 12 belongs to character 3, which was faded before. It is opaque again because a
    // rebuild starts from fresh vertices, not from the modified ones.
    EXPECT_EQ(l->GetMesh().vertices[12].color.a, 255);
    EXPECT_EQ(mod->calls, calls + 1);
}

TEST_F(LabelTest, CentredTextSitsInTheMiddleOfItsBox)
{
    auto* l = MakeLabel("中", { 400, 200 });
    l->SetAlignment(eAlignment::MiddleCenter);
    Rect box = l->Characters()[0].box;
    // The expected centre is 0,0 and not 200,100, because the boxes are in the node's own space,
    // centred here.
    EXPECT_NEAR(box.Center().x, 0, 1);
    EXPECT_NEAR(box.Center().y, 0, 1);
}

TEST_F(LabelTest, ChineseGlyphsComeFromTheSimplifiedChineseFace)
{
    auto font = Font::Default();
    EXPECT_NE(font->Primary().path.find("NotoSansCJK"), std::string::npos) << font->Primary().path;
    EXPECT_EQ(font->Primary().index, 2); // the SC face of the collection
    EXPECT_TRUE(font->HasGlyph(U'侦'));
    // A font that cannot be opened comes back as a failed result, which the caller must check.
    EXPECT_FALSE(Font::Open({ "/nonexistent/font.ttf", 0 }).Ok());
    EXPECT_GT(font->Advance(U'侦', 40, false, false), 30);
}
