// Loading one chapter file: decrypt + parse into records, next to its two
// halves done by the bare libraries, and the markup conversion per line.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <simdjson.h>

#include <string>

#include "engine/json/Json.h"
#include "net/payload/AesEncryptUtil.h"
#include "net/payload/Base64.h"
#include "story/JGameDataMaps.h"
#include "story/QznUtils.h"

namespace {
// Both the sample's encryption and the decryption below derive their key from this one text.
// Change it for one side alone and the chapter no longer decrypts.
const char* kKeyText = "benchbenchbench1";

// About 1 MiB of JSON: 2,000 nodes of dialogue with Chinese text, characters and options.
const std::string& ChapterJson()
{
    // Built once, on the first call, and kept for the whole run. The benchmarks call this before
    // their timed loops, so the string building is never measured.
    static const std::string json = [] {
        const std::string line = "林走进书房，{big}桌上的刀{/big}还在原处，他想起了昨夜{clue:12}门口的脚印{/clue}。";
        std::string out = "[";
        for (int i = 0; i < 2000; ++i) {
            if (i)
                out += ",";
            // Every 50th node is a choice: optype 1 with two options, so nodes 0, 50 … 1950 give
            // 40 of them. The others carry an empty optionlist. The conid runs from 10000 to
            // 11999.
            out += R"({"conid":)" + std::to_string(10000 + i) + R"(,"chapterid":3,"branchid":0,"pconid":0,"index":)" + std::to_string(i)
                + R"(,"cont":")" + line + R"(","cont2":"","optype":)" + (i % 50 == 0 ? "1" : "0") + R"(,"optime":0,"type":1,"roleid":7,)"
                + R"("roledata":{"say":{"roleid":7,"name":"林","emoji":"talk","front":1},"to":[{"roleid":7,"emoji":"talk"},{"roleid":8,"emoji":"idle"}],"clo":[]},)"
                + R"("bginfo":{"bgfile":"bg/study.png","bgfile2":"","bgid":5},"bgmfile":"follow","skyinfo":{"skyid":4},"sounds":["sfx/rain.wav"],"voices":["voice/)"
                + std::to_string(i) + R"(.mp3"],"optionlist":)" + (i % 50 == 0 ? R"([{"opid":1,"title":"先去书房"},{"opid":2,"title":"留在客厅"}])" : "[]")
                + R"(,"effect":{"over":0,"addon":[]},"rootchapterid":1})";
        }
        return out + "]";
    }();
    return json;
}

const std::string& ChapterCipher()
{
    // Encrypted on first use, then shared. GetHash turns the key text into the AES key, the same
    // way the decrypting benchmarks do.
    static const std::string cipher = AesEncryptUtil::Encrypt(ChapterJson(), AesEncryptUtil::GetHash(kKeyText));
    return cipher;
}

void BM_ChapterLoad(benchmark::State& state)
{
    // FormJson is handed only the cipher text, so the key has to be set before the loop.
    AesEncryptUtil::SetPayloadKey(kKeyText);
    const std::string& cipher = ChapterCipher();
    for (auto _ : state) {
        // The result is tested for null first, then for its size; 2000 must stay equal to the node
        // count of the loop in ChapterJson.
        auto nodes = JGameDataMaps::FormJson<JConInfo>(cipher);
        if (!nodes || nodes->size() != 2000)
            state.SkipWithError("chapter did not load");
        benchmark::DoNotOptimize(nodes);
    }
    // The rate counts Base64 cipher bytes, which are about a third more than the JSON. The parse
    // benchmarks count JSON bytes, so compare times, or convert with plain_bytes.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * cipher.size()));
    state.counters["plain_bytes"] = static_cast<double>(ChapterJson().size());
}
BENCHMARK(BM_ChapterLoad)->Unit(benchmark::kMillisecond);

void BM_DecryptOnly(benchmark::State& state)
{
    const auto key = AesEncryptUtil::GetHash(kKeyText);
    const std::string& cipher = ChapterCipher();
    for (auto _ : state)
        benchmark::DoNotOptimize(AesEncryptUtil::Decrypt(cipher, key));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * cipher.size()));
}
BENCHMARK(BM_DecryptOnly)->Unit(benchmark::kMillisecond);

// The floor: OpenSSL's own Base64 decoder and AES-128-ECB, no checks of ours.
void BM_RawOpensslAesBase64(benchmark::State& state)
{
    const auto key = AesEncryptUtil::GetHash(kKeyText);
    const std::string& cipher = ChapterCipher();
    // Sized once, outside the loop, so no allocation is timed. Base64 decodes to three quarters of
    // its length, so both buffers have room to spare.
    std::string bytes(cipher.size(), '\0'), plain(cipher.size(), '\0');
    // Fetched once because the lookup by name is not part of the decryption cost. It is freed
    // after the loop.
    EVP_CIPHER* aes = EVP_CIPHER_fetch(nullptr, "AES-128-ECB", nullptr);
    for (auto _ : state) {
        int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()), reinterpret_cast<const unsigned char*>(cipher.data()),
            static_cast<int>(cipher.size()));
        // EVP_DecodeBlock counts padding as decoded zero bytes, so one is taken off per trailing
        // '='. For "QQ==" it returns 3, less 2 leaves 1. Without this the length would not be
        // whole 16-byte blocks.
        n -= (cipher.end()[-1] == '=') + (cipher.end()[-2] == '=');
        EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
        // ECB uses no IV, hence the null.
        EVP_DecryptInit_ex2(ctx, aes, key.data(), nullptr, nullptr);
        int a = 0, b = 0;
        EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(plain.data()), &a, reinterpret_cast<unsigned char*>(bytes.data()), n);
        // Checks and strips the block padding, writing after the a bytes already out; a + b is the
        // plain length.
        EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(plain.data()) + a, &b);
        EVP_CIPHER_CTX_free(ctx);
        benchmark::DoNotOptimize(a + b);
    }
    EVP_CIPHER_free(aes);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * cipher.size()));
}
BENCHMARK(BM_RawOpensslAesBase64)->Unit(benchmark::kMillisecond);

void BM_ParseIntoRecords(benchmark::State& state)
{
    const std::string& json = ChapterJson();
    for (auto _ : state)
        benchmark::DoNotOptimize(engine::json::Parse<std::vector<JConInfo>>(json));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * json.size()));
}
BENCHMARK(BM_ParseIntoRecords)->Unit(benchmark::kMillisecond);

// The floor of reading: simdjson's DOM parse of the same text, no records.
void BM_PlainSimdjsonParse(benchmark::State& state)
{
    // simdjson reads past the end of its input, so the text is copied once into a padded buffer.
    simdjson::padded_string padded(ChapterJson());
    // Reused across iterations to keep its buffers. Each doc points into the parser and is valid
    // only until the next parse.
    simdjson::dom::parser parser;
    for (auto _ : state) {
        simdjson::dom::element doc;
        if (parser.parse(padded).get(doc) != simdjson::SUCCESS)
            state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(doc);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * padded.size()));
}
BENCHMARK(BM_PlainSimdjsonParse)->Unit(benchmark::kMillisecond);

void BM_MarkupConversion(benchmark::State& state)
{
    const std::string lines[] = {
        "林走进书房，{big}桌上的刀{/big}还在原处。",
        "他想起了昨夜{clue:12}门口的脚印{/clue}，和{big}那封信{/big}。",
        "窗外的雨声越来越大。",
        "“你来得正好。”{split}她转过身来。",
    };
    size_t i = 0;
    for (auto _ : state) {
        const std::string& line = lines[i++ & 3];
        benchmark::DoNotOptimize(QznUtils::ConverRichText(line));
        benchmark::DoNotOptimize(QznUtils::CaculateDilogLength(line));
    }
    // One item is one line put through both calls.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_MarkupConversion);
}

BENCHMARK_MAIN();
