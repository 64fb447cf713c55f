// uiart_gen OUTDIR: draws every interface picture of UIPictures into
// OUTDIR/<Folder>/<name>.png. Fails when a listed picture has no drawing.
#include <filesystem>
#include <iostream>
#include <string>

#include "framework/UIPictures.h"
#include "tools/uiart/Painter.h"
#include "tools/uiart/PictureBook.h"

namespace {
// Returns false after reporting the failure to stderr, so main can count it and carry on with the
// remaining pictures.
bool Make(const std::filesystem::path& out, const std::string& name, int width, int height)
{
    Painter painter(width, height);
    if (!PictureBook::Draw(name, painter)) {
        std::cerr << "uiart: no drawing for " << name << "\n";
        return false;
    }
    auto path = out / (name + ".png");
    std::error_code ec;
    // The name may carry a folder, so the parent is created per picture. With the error code this
    // overload does not throw on a filesystem error.
    std::filesystem::create_directories(path.parent_path(), ec);
    if (!painter.Save(path.string())) {
        std::cerr << "uiart: cannot write " << path << "\n";
        return false;
    }
    return true;
}
}

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: uiart_gen OUTDIR\n";
        return 2;
    }
    std::filesystem::path out = argv[1];
    int made = 0, failed = 0;
    for (const auto& info : UIPictures::All) {
        // An entry whose name equals a family prefix only lends its size to the numbered pictures
        // below, so it is not drawn itself.
        bool numbered = false;
        for (const auto& family : UIPictures::Numbered)
            numbered = numbered || std::string(family.prefix) == info.name;
        if (numbered)
            continue;
        (Make(out, info.name, info.width, info.height) ? made : failed) += 1;
    }
    for (const auto& family : UIPictures::Numbered) {
        const UIPictureInfo* info = UIPictures::Find(family.prefix);
        // Both ends are inclusive and numbers are not padded: first 1 and last 3 give prefix1,
        // prefix2 and prefix3, all the same size.
        for (int n = family.first; n <= family.last; ++n)
            (Make(out, family.prefix + std::to_string(n), info->width, info->height) ? made : failed) += 1;
    }
    std::cout << "uiart: " << made << " pictures in " << out.string() << "\n";
    // One failure is enough for exit code 1.
    return failed == 0 ? 0 : 1;
}
