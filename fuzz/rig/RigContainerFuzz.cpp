// Fuzzes the rig package reader. An input that starts with "PK" is read as a
// package as it is. Any other input is taken as a "SpineObj" description: it
// is packed with two small pictures and read, then the package is read again
// with one byte changed (where depends on the input), so text seeds reach the
// zip reader too.
#include <cstdint>
#include <string>

#include "engine/rig/RigAnimationState.h"
#include "engine/rig/RigBuilder.h"
#include "engine/rig/RigContainer.h"
#include "engine/rig/RigSkeleton.h"

namespace {
const engine::RigBuilder::Pictures& Pictures()
{
    static const engine::RigBuilder::Pictures pictures {
        { "img/a.png", engine::RigBuilder::SolidPng(16, 16, { 1, 1, 1, 1 }).ValueOr("") },
        { "img/b.png", engine::RigBuilder::SolidPng(4, 2, { 0, 0, 1, 1 }).ValueOr("") },
    };
    return pictures;
}

// A rig that reads must also play: every animation on a few tracks with mixes.
void Exercise(const std::shared_ptr<const engine::RigData>& rig)
{
    engine::RigSkeleton skeleton(rig);
    engine::RigAnimationState state(rig);
    engine::RigMesh mesh;
    int track = 0;
    for (const auto& a : rig->Animations()) {
        state.Data().SetMix(a.Name(), a.Name(), 0.2f);
        state.SetAnimation(track % 3, &a, track % 2 == 0);
        ++track;
        state.Update(0.37f);
        state.Apply(skeleton);
        skeleton.UpdateWorldTransform();
        skeleton.BuildMesh(mesh);
    }
    for (const auto& s : rig->Skins())
        (void)skeleton.SetSkin(s.name);
}

void ReadBytes(const std::string& bytes)
{
    auto rig = engine::RigContainer::Read({ reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size() });
    if (rig)
        Exercise(*rig);
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string input(reinterpret_cast<const char*>(data), size);
    if (input.rfind("PK", 0) == 0) {
        ReadBytes(input);
        return 0;
    }
    std::vector<std::pair<std::string, std::string>> entries { { "SpineObj", input } };
    for (const auto& p : Pictures())
        entries.push_back(p);
    auto zipped = engine::RigBuilder::Zip(entries);
    if (!zipped)
        return 0;
    ReadBytes(*zipped);
    uint32_t h = 2166136261u;
    for (unsigned char c : input)
        h = (h ^ c) * 16777619u;
    std::string damaged = *zipped;
    damaged[h % damaged.size()] ^= static_cast<char>((h >> 8) | 1);
    ReadBytes(damaged);
    return 0;
}
