/*
 * Runs a table of offers through ContentUpdate::PackagesToFetch, with version 2 installed for both
 * kinds, and checks which packages remain. A package that is turned down comes back with an empty
 * url, so the url alone tells the outcome.
 */
#include <gtest/gtest.h>

#include "startup/update/ContentUpdate.h"
#include "tests/testkit/TestApp.h"

namespace {

// The defaults make a well-formed package of 100 bytes with a digest of 32 characters, so a row
// spells out only what it wants to break.
UpdateData Package(int ptype, int version, std::string name, int size = 100, std::string md5 = std::string(32, 'a'))
{
    UpdateData p;
    p.ptype = ptype;
    p.resversion = version;
    p.resname = std::move(name);
    p.filesize = size;
    p.filehash = std::move(md5);
    p.url = "http://127.0.0.1/res/packages/" + p.resname;
    return p;
}

} // namespace

TEST(ContentUpdateTest, TakesOnlyNewerWellFormedPackages)
{
    const std::vector<UpdateFile> files { { 120, "gamedata.json" }, { 121, "chapters/2.json" } };
    struct Case {
        const char* what;
        UpdateData res, dat;
        std::vector<UpdateFile> files;
        bool takesRes, takesDat;
    };
    // In most rows both packages share a fault and both are dropped. A file list without type 120
    // costs only the data package, while one name used for both drops the two of them, though each
    // would pass alone.
    for (const auto& c : std::initializer_list<Case> {
             { "both newer", Package(1, 3, "res_2_3.zip"), Package(2, 3, "dat_2_3.zip"), files, true, true },
             { "nothing offered", {}, {}, {}, false, false },
             { "same version", Package(1, 2, "res.zip"), Package(2, 2, "dat.zip"), files, false, false },
             { "a version that goes backwards", Package(1, 1, "res.zip"), Package(2, 1, "dat.zip"), files, false, false },
             { "kinds swapped", Package(2, 3, "res.zip"), Package(1, 3, "dat.zip"), files, false, false },
             { "unsafe names", Package(1, 3, "../../res.zip"), Package(2, 3, "sub/dat.zip"), files, false, false },
             { "zero bytes", Package(1, 3, "res.zip", 0), Package(2, 3, "dat.zip", 0), files, false, false },
             { "no digest", Package(1, 3, "res.zip", 100, ""), Package(2, 3, "dat.zip", 100, "xyz"), files, false, false },
             { "a data package without the game data", Package(1, 3, "res.zip"), Package(2, 3, "dat.zip"),
                 { { 121, "chapters/2.json" } }, true, false },
             { "the same package named twice", Package(1, 3, "same.zip"), Package(2, 3, "same.zip"), files, false, false },
         }) {
        // Resinfo takes the data package before the resource package, the reverse of the order in
        // Case.
        Resinfo offered { c.files, c.dat, c.res };
        Resinfo taken = ContentUpdate::PackagesToFetch(offered, 2, 2);
        EXPECT_EQ(!taken.res.url.empty(), c.takesRes) << c.what;
        EXPECT_EQ(!taken.dat.url.empty(), c.takesDat) << c.what;
        if (c.takesDat) {
            EXPECT_EQ(taken.files.size(), c.files.size()) << c.what;
        }
    }
}
