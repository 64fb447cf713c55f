// Writes the zip extractor's seed archives into a folder: plain files,
// folders, a nested path, an entry named to leave its folder, a link entry,
// a stored (uncompressed) entry and an empty archive.
//
//   make_zip_seeds FOLDER
#include <sys/stat.h>
#include <zip.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {
struct Entry {
    std::string name;
    std::string content;
    bool link = false;
    bool stored = false;
};

bool Write(const std::string& path, const std::vector<Entry>& entries)
{
    int err = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z)
        return false;
    for (const auto& e : entries) {
        zip_int64_t index = -1;
        if (!e.name.empty() && e.name.back() == '/') {
            index = zip_dir_add(z, e.name.c_str(), ZIP_FL_ENC_UTF_8);
        } else {
            zip_source_t* src = zip_source_buffer(z, e.content.data(), e.content.size(), 0);
            index = zip_file_add(z, e.name.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
            if (index >= 0 && e.stored)
                zip_set_file_compression(z, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
        }
        if (index >= 0 && e.link)
            zip_file_set_external_attributes(z, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX, (S_IFLNK | 0777) << 16);
    }
    if (entries.empty()) { // libzip writes no file for an empty archive: the bare end record
        zip_discard(z);
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f)
            return false;
        const unsigned char end[22] = { 'P', 'K', 5, 6 };
        std::fwrite(end, 1, sizeof end, f);
        std::fclose(f);
        return true;
    }
    return zip_close(z) == 0;
}
}

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_zip_seeds FOLDER\n");
        return 2;
    }
    std::string dir = argv[1];
    std::filesystem::create_directories(dir);
    std::string text(300, 'a');
    bool ok = Write(dir + "/files.zip", { { "a.txt", "hello" }, { "sub/", "" }, { "sub/b.json", "{\"k\":[1,2,3]}" }, { "deep/x/y/z.bin", text } })
        && Write(dir + "/escape.zip", { { "../outside.txt", "no" }, { "ok.txt", "yes" }, { "/abs.txt", "no" } })
        && Write(dir + "/link.zip", { { "link", "/etc/passwd", true }, { "after.txt", "z" } })
        && Write(dir + "/stored.zip", { { "plain.txt", "stored bytes", false, true }, { "中文/名字.txt", "汉字" } })
        && Write(dir + "/empty.zip", {});
    return ok ? 0 : 1;
}
