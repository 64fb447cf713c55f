// The tour of the screens: the real client in a real SDL window (a private
// Xvfb without a display) reads the sample story along a scripted path
// against the real storyserver and pictures every screen; each picture must
// show something, its Chinese text must be drawn, and nothing may lie over
// the reading screen's text panel while the reader reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include <nlohmann/json.hpp>

#include "engine/media/Texture.h"
#include "tests/testkit/TestApp.h"
#include "tests/testkit/VirtualDisplay.h"
#include "tools/explore/Explorer.h"

namespace {

struct Box {
    int x = 0, y = 0, w = 0, h = 0;
};

Box BoxOf(const nlohmann::json& j) { return { j[0].get<int>(), j[1].get<int>(), j[2].get<int>(), j[3].get<int>() }; }

int Luma(engine::Color32 c) { return (c.r * 299 + c.g * 587 + c.b * 114) / 1000; }

// Pixels of a box far (in brightness) from the box's own middle brightness:
// the strokes of glyphs drawn on their backdrop.
int Ink(const engine::Texture& t, Box b)
{
    std::vector<int> lumas;
    for (int y = std::max(0, b.y); y < std::min(t.Height(), b.y + b.h); ++y)
        for (int x = std::max(0, b.x); x < std::min(t.Width(), b.x + b.w); ++x)
            lumas.push_back(Luma(t.GetPixel(x, y)));
    if (lumas.empty())
        return 0;
    std::vector<int> sorted = lumas;
    std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
    const int middle = sorted[sorted.size() / 2];
    return static_cast<int>(std::count_if(lumas.begin(), lumas.end(), [&](int l) { return std::abs(l - middle) > 50; }));
}

// Whether a label's box holds glyphs: the strokes of a few of them (a box
// may be far larger than its short line), but not a solid block (a box
// painted over).
bool Inked(const engine::Texture& t, Box b)
{
    const int ink = Ink(t, b);
    return ink >= 60 && ink < b.w * b.h * 7 / 10;
}

// A blank picture is (nearly) one colour.
bool Blank(const engine::Texture& t)
{
    std::map<uint32_t, int> colours;
    int darkest = 255, brightest = 0;
    for (int y = 0; y < t.Height(); y += 3)
        for (int x = 0; x < t.Width(); x += 3) {
            auto c = t.GetPixel(x, y);
            ++colours[(uint32_t(c.r) >> 3) << 10 | (uint32_t(c.g) >> 3) << 5 | (uint32_t(c.b) >> 3)];
            darkest = std::min(darkest, Luma(c));
            brightest = std::max(brightest, Luma(c));
        }
    return colours.size() < 16 || brightest - darkest < 60;
}

} // namespace

TEST(WindowTourTest, EveryScreenIsPicturedWithItsChineseTextAndNothingLiesOverTheTextPanel)
{
    testkit::VirtualDisplay display;
    ASSERT_TRUE(display.Ok()) << display.Why();
    testkit::TempDir work;
    explore::ExploreOptions o;
    o.clientBinary = DS_CLIENT_PATH;
    o.serverBinary = DS_SERVER_PATH;
    o.workDir = work.Path() + "/work";
    o.source = std::string(DS_SOURCE_DIR) + "/content/story";
    const std::string build = DS_BUILD_DIR;
    o.assets = build + "/assets";
    o.serverStory = build + "/story-server";
    o.clientSettings = build + "/settings.json";
    o.window = "1280x720";
    // Kept for a person to look at, with the other screenshot tests' pictures.
    const std::string pictures = (std::filesystem::current_path() / "test-artifacts" / "window-tour").string();
    std::error_code ec;
    std::filesystem::remove_all(pictures, ec);
    o.tourDir = pictures;
    // The main story: the first ways, death with revive, then a way past the
    // second death, the questioning, a wrong deduction before the right one,
    // the ending and the credits into the bonus chapter. Then the side
    // story, which waits for a share.
    o.only = { { 0, { 0, 2, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 1 } }, { 2, {} } };
    o.jobs = 1;
    // Generous: a busy machine draws slowly; the client's own stall check ends a stuck run.
    o.pathSeconds = 1800;
    o.stallMinutes = 5;
    explore::ExploreResult r = explore::Explorer(o).Run();
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.paths.size(), 2u);
    for (const auto& p : r.paths)
        EXPECT_EQ(p.trace.outcome, "ending") << "line " << p.line << ": " << p.trace.detail << "; see " << p.log;

    std::map<std::string, nlohmann::json> shots;
    std::ifstream list(pictures + "/tour.jsonl");
    for (std::string line; std::getline(list, line);) {
        auto j = nlohmann::json::parse(line, nullptr, false);
        if (j.is_object())
            shots[j.value("name", "")] = j;
    }
    for (const char* screen : { "login", "menu", "reading-with-characters", "choice", "questioning", "clue", "reasoning",
             "reasoning-result", "attributes", "notes", "clues", "map", "diary", "log", "save-slots", "settings", "system-menu",
             "ending", "revive", "share", "credits" }) {
        SCOPED_TRACE(screen);
        auto shot = shots.find(screen);
        ASSERT_NE(shot, shots.end()) << "no picture of " << screen << " in " << pictures;
        const nlohmann::json& j = shot->second;
        auto loaded = engine::Texture::LoadFile(pictures + "/" + j.value("file", ""));
        ASSERT_TRUE(loaded) << loaded.Error();
        const engine::Texture& picture = **loaded;
        EXPECT_FALSE(Blank(picture));
        // Chinese text is drawn: the topmost screen's (the last drawn text's
        // screen), all of its last label and most of the rest. Screens under
        // it may lie under a dimming mask.
        const auto& all = j["labels"];
        ASSERT_FALSE(all.empty()) << "no Chinese text on screen";
        nlohmann::json labels = nlohmann::json::array();
        for (const auto& label : all)
            if (label["screen"] == all.back()["screen"])
                labels.push_back(label);
        size_t inked = 0;
        for (const auto& label : labels)
            inked += Inked(picture, BoxOf(label["rect"]));
        EXPECT_TRUE(Inked(picture, BoxOf(labels.back()["rect"]))) << labels.back().dump();
        EXPECT_GE(inked * 2, labels.size()) << inked << " of " << labels.size() << " labels of " << all.back()["screen"] << " drawn";
        // While reading (no screen opened over it), nothing covers the text panel.
        if (j.contains("textPanel") && j["opened"].empty()) {
            EXPECT_TRUE(j["overTextPanel"].empty()) << j["overTextPanel"].dump();
        }
    }
}
