/*
 * Generates a new RSA key pair and random keys, then stores them in two JSON files whose values
 * have to agree. Write builds both documents in memory first, so a bad client file is rejected
 * before anything on disk changes. The server document is built from scratch, while the client
 * document starts from what is already on disk. Both go through WriteText, which fills a temporary
 * file and renames it over the target.
 */
#include "server/KeySetWriter.h"

#include <nlohmann/json.hpp>
#include <openssl/rand.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "server/PasswordHash.h"
#include "server/RsaPrivateKey.h"

namespace server {

namespace {
engine::Status WriteText(const std::string& path, const std::string& text, bool secret)
{
    namespace fs = std::filesystem;
    fs::path p(path);
    if (p.has_parent_path())
        fs::create_directories(p.parent_path());
    // The temporary file sits beside the target, so the rename stays on one file system and a
    // failed write leaves the old file intact.
    fs::path temp = p;
    temp += ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out)
            return engine::Status::Fail("cannot write " + temp.string());
        // Narrowed to the owner while the file is still empty, before the private key goes in.
        if (secret)
            fs::permissions(temp, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
        out << text << "\n";
        if (!out.flush())
            return engine::Status::Fail("cannot write " + temp.string());
    }
    // The block above has closed the stream by now; Windows can refuse to rename a file that is
    // still open.
    std::error_code ec;
    fs::rename(temp, p, ec);
    if (ec)
        return engine::Status::Fail("cannot replace " + path + ": " + ec.message());
    return {};
}
}

std::string KeySetWriter::RandomAlnum(size_t count)
{
    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string out;
    // A byte from 248 to 255 adds nothing and the loop draws again; 200, for example, gives 200 %
    // 62 = 14, the letter O.
    while (out.size() < count) {
        unsigned char b = 0;
        RAND_bytes(&b, 1);
        if (b < 248) // 248 = 4 × 62: no value is more likely than another
            out += alphabet[b % 62];
    }
    return out;
}

engine::Status KeySetWriter::Write(const Options& o)
{
    auto rsa = RsaPrivateKey::Generate(2048);
    if (!rsa)
        return engine::Status::Fail(rsa.Error());
    std::string appKey = PasswordHash::RandomHex(16);
    std::string payloadKey = RandomAlnum(16);
    std::string bootstrapFile = PasswordHash::RandomHex(16) + ".txt";
    std::string base = o.publicUrl;
    // Without this, a trailing slash would double up when "/res" is appended below.
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    std::string listen = o.listen;
    if (listen.empty()) {
        size_t scheme = base.find("://");
        listen = scheme == std::string::npos ? base : base.substr(scheme + 3);
    }

    nlohmann::ordered_json serverSettings = {
        { "listen", listen },
        { "database", o.database },
        { "storydir", o.storyDir },
        { "appkey", appKey },
        { "payloadkey", payloadKey },
        { "rsaprivatekey", rsa->PrivatePem() },
        { "tlscert", "" },
        { "tlskey", "" },
        { "publicurl", base },
        { "resourcepath", "/res" },
        { "resourcedir", "" },
        { "bootstrapfile", bootstrapFile },
        { "signwindowseconds", 300 },
        { "tokendays", 30 },
        { "maxbodybytes", 65536 },
        { "threads", 64 },
    };

    nlohmann::ordered_json client = nlohmann::ordered_json::object();
    // A client file that cannot be opened is no error: the fields then go into an empty object.
    if (std::ifstream in(o.clientPath); in) {
        std::stringstream text;
        text << in.rdbuf();
        // With exceptions off, malformed text yields a discarded value, which the object check
        // below also catches.
        client = nlohmann::ordered_json::parse(text.str(), nullptr, false);
        if (!client.is_object())
            return engine::Status::Fail(o.clientPath + " exists but is not a JSON object");
    }
    client["bootstrapHost"] = base + "/res";
    client["bootstrapFile"] = bootstrapFile;
    client["versionCheckUrls"] = { base, base, base };
    client["appKey"] = appKey;
    client["payloadKey"] = payloadKey;
    client["serverPublicKey"] = rsa->PublicKeyBase64();
    // Unlike the fields above, which are replaced on every run, these defaults only fill gaps.
    if (!client.contains("channel"))
        client["channel"] = "hobev";
    // The sample content writes its rigs with this extension.
    if (!client.contains("rigPackageExtension"))
        client["rigPackageExtension"] = "rig";
    if (!client.contains("novelId"))
        client["novelId"] = 3782;

    // The server file goes first; if that fails, the client file keeps its old keys.
    if (auto st = WriteText(o.serverPath, serverSettings.dump(2), true); !st)
        return st;
    return WriteText(o.clientPath, client.dump(2), false);
}

} // namespace server
