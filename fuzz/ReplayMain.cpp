// Replay driver for fuzz targets built without libFuzzer: runs every file of
// the seed folder given on the command line, then a bounded number of
// mutations of them (byte flips, truncations, insertions) from a fixed seed,
// so a CTest run checks the target against bad input deterministically.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv)
{
    std::vector<std::string> seeds;
    for (int i = 1; i < argc; ++i) {
        std::filesystem::path p(argv[i]);
        std::error_code ec;
        if (std::filesystem::is_directory(p, ec)) {
            for (auto& entry : std::filesystem::directory_iterator(p))
                if (entry.is_regular_file()) {
                    std::ifstream in(entry.path(), std::ios::binary);
                    seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
                }
        }
    }
    if (seeds.empty())
        seeds.emplace_back("");
    for (auto& s : seeds)
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(s.data()), s.size());

    int iterations = 20000;
    if (const char* env = std::getenv("DS_FUZZ_ITERATIONS"))
        iterations = std::atoi(env);
    std::mt19937 rng(12345);
    for (int i = 0; i < iterations; ++i) {
        std::string s = seeds[rng() % seeds.size()];
        int edits = 1 + static_cast<int>(rng() % 8);
        for (int e = 0; e < edits; ++e) {
            switch (rng() % 4) {
            case 0:
                if (!s.empty())
                    s[rng() % s.size()] = static_cast<char>(rng());
                break;
            case 1:
                if (!s.empty())
                    s.resize(rng() % s.size());
                break;
            case 2:
                s.insert(s.begin() + (s.empty() ? 0 : rng() % s.size()), static_cast<char>(rng()));
                break;
            case 3:
                if (s.size() > 1) {
                    size_t a = rng() % s.size(), b = rng() % s.size();
                    std::swap(s[a], s[b]);
                }
                break;
            }
        }
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(s.data()), s.size());
    }
    std::printf("replayed %zu seeds and %d mutations\n", seeds.size(), iterations);
    return 0;
}
