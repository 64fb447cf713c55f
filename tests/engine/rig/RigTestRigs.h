/*
 * Builds a complete rig in memory, so that a test needs no asset on disk. The JSON text and two
 * solid-colour pictures go through RigBuilder into a package string, and RigContainer reads that
 * string back into shared constant rig data. Rig() runs the whole path, while Package() and Read()
 * give its two halves to tests that want the bytes in between.
 */
#pragma once
// A small rig used by the rig tests: root -> body -> head, three slots, a
// default and a "coat" skin, and animations that key each kind of value.
#include <string>

#include "engine/rig/RigBuilder.h"
#include "engine/rig/RigContainer.h"

namespace rigtest {

// The image names here must match the keys in Pictures(). The coat skin attaches something to the
// body slot alone, which leaves head and mouth to the default skin. normal_1 has its last key at
// 0.5 s but states a duration of 1, so its keys alone do not give its length.
inline const char* kSpineObj = R"({
  "version": 1, "name": "tester",
  "bones": [
    { "name": "root" },
    { "name": "body", "parent": "root", "y": 10 },
    { "name": "head", "parent": "body", "y": 100, "rotation": 10 }
  ],
  "slots": [
    { "name": "body", "bone": "body", "attachment": "body" },
    { "name": "head", "bone": "head", "attachment": "head", "color": "FF000080" },
    { "name": "mouth", "bone": "head", "attachment": "closed" }
  ],
  "skins": [
    { "name": "default", "attachments": [
      { "slot": "body", "name": "body", "image": "img/a.png", "width": 40, "height": 80 },
      { "slot": "head", "name": "head", "image": "img/a.png", "rect": [0, 0, 8, 8] },
      { "slot": "mouth", "name": "closed", "image": "img/b.png" },
      { "slot": "mouth", "name": "open", "image": "img/b.png", "y": 5 }
    ]},
    { "name": "coat", "attachments": [
      { "slot": "body", "name": "body", "image": "img/b.png", "width": 50, "height": 90 }
    ]}
  ],
  "animations": [
    { "name": "normal", "bones": [
      { "bone": "head", "rotate": [ { "time": 0, "angle": 0 }, { "time": 1, "angle": 20 }, { "time": 2, "angle": 0 } ] }
    ]},
    { "name": "normal_1", "duration": 1, "slots": [
      { "slot": "mouth", "attachment": [ { "time": 0, "name": "open" }, { "time": 0.5, "name": "closed" } ] }
    ]},
    { "name": "walk", "bones": [
      { "bone": "body", "translate": [ { "time": 0, "x": 0, "y": 0 }, { "time": 1, "x": 100, "y": -10 } ],
                        "scale": [ { "time": 0, "x": 1, "y": 1, "curve": "stepped" }, { "time": 0.5, "x": 2, "y": 3 } ] }
    ], "slots": [
      { "slot": "head", "color": [ { "time": 0, "color": "FFFFFFFF" }, { "time": 1, "color": "00000000" } ] }
    ]},
    { "name": "turn", "bones": [
      { "bone": "head", "rotate": [ { "time": 0, "angle": 340 } ] }
    ]}
  ]
})";

// Pictures for kSpineObj: a 16×16 and a 4×2 PNG.
inline engine::RigBuilder::Pictures Pictures()
{
    // The 16 pixel side matters to the head's 8×8 rect, which ends at 8 / 16 = 0.5 in uv.
    return { { "img/a.png", engine::RigBuilder::SolidPng(16, 16, { 1, 1, 1, 1 }).Value() },
        { "img/b.png", engine::RigBuilder::SolidPng(4, 2, { 0, 0, 1, 1 }).Value() } };
}

inline std::string Package() { return engine::RigBuilder::Build(kSpineObj, Pictures()).Value(); }

inline engine::Result<std::shared_ptr<const engine::RigData>> Read(const std::string& bytes)
{
    return engine::RigContainer::Read({ reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size() });
}

// The package is a temporary that dies at the end of this statement, so the returned data must not
// point into it.
inline std::shared_ptr<const engine::RigData> Rig() { return Read(Package()).Value(); }

} // namespace rigtest
