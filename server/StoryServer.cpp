/*
 * Answers the requests that the HTTP transport passes in, and owns the database, the game service
 * and the transport. The constructor wires these together, Bind opens the port and settles the
 * public address, and Run then serves. Answer sends each request to the command API, the encrypted
 * directory text or a file of the resource folder. Refused requests and exceptions get a JSON
 * envelope with an HTTP error status, while the outcome of a command travels inside a 200 answer.
 * Bind must come before Run, since package addresses may contain the bound port.
 */
#include "server/StoryServer.h"

#include <sched.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "engine/core/Log.h"
#include "net/payload/AesEncryptUtil.h"
#include "server/HttpTransport.h"

namespace server {

namespace {
// The processors this process may run on (fewer than the machine's when it
// was started under taskset or in a container limited to some of them).
int UsableProcessors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return std::max(1, CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}
constexpr const char* kJson = "application/json; charset=utf-8";

HttpResponse Text(int status, std::string body, const char* type)
{
    HttpResponse res;
    res.status = status;
    res.body = std::move(body);
    res.contentType = type;
    return res;
}

// The envelope answer of a request the server cannot take.
HttpResponse Refusal(const HttpRequest& req, int status)
{
    // Only 413 has an error code of its own; any other status becomes BAD_PARAMS with its number
    // in the message.
    ApiReply reply = ApiReply::Fail(status == 413 ? eApiCode::TOO_LARGE : eApiCode::BAD_PARAMS,
        status == 413 ? "请求内容过大" : "请求无效: HTTP " + std::to_string(status));
    return Text(status, reply.Envelope(RequestGuard::PeekCmd(req.Query()), NowMs() / 1000), kJson);
}

// Returns 0 to 15, or -1 for anything but a hex digit; 'f' gives 102 - 97 + 10 = 15.
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A URL path's %-escapes decoded; false on a broken escape or a NUL.
bool DecodePath(std::string_view in, std::string& out)
{
    out.clear();
    for (size_t i = 0; i < in.size(); ++i) {
        char c = in[i];
        if (c == '%') {
            // Both digits must lie inside the input, so "%4" at the end is refused. "%41" gives hi
            // 4 and lo 1, hence 4 * 16 + 1 = 65, the letter A. lo is -1 whenever hi is bad, so
            // testing lo covers both.
            int hi = i + 2 < in.size() ? HexValue(in[i + 1]) : -1, lo = hi >= 0 ? HexValue(in[i + 2]) : -1;
            if (lo < 0)
                return false;
            c = static_cast<char>(hi * 16 + lo);
            // Steps over the two digits, so an escape is decoded once: "%2541" yields "%41", not
            // "A".
            i += 2;
        }
        if (c == '\0')
            return false;
        out += c;
    }
    return true;
}

const char* ContentType(const std::filesystem::path& file)
{
    static const std::pair<const char*, const char*> kTypes[] = {
        { ".txt", "text/plain" }, { ".json", "application/json" }, { ".html", "text/html" }, { ".css", "text/css" },
        { ".js", "text/javascript" }, { ".png", "image/png" }, { ".jpg", "image/jpeg" }, { ".jpeg", "image/jpeg" },
        { ".gif", "image/gif" }, { ".webp", "image/webp" }, { ".svg", "image/svg+xml" }, { ".mp3", "audio/mpeg" },
        { ".ogg", "audio/ogg" }, { ".wav", "audio/wav" }, { ".mp4", "video/mp4" }, { ".zip", "application/zip" },
        { ".ttf", "font/ttf" }, { ".otf", "font/otf" }, { ".xml", "application/xml" },
    };
    std::string ext = file.extension().string();
    // Suffixes are compared in lower case, so .JPG finds image/jpeg. The unsigned char parameter
    // is needed because tolower is undefined for most negative values.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const auto& [suffix, type] : kTypes)
        if (ext == suffix)
            return type;
    return "application/octet-stream";
}

// One "bytes=" range of a file of `size` bytes; false when it cannot be served.
// Absent or several ranges serve the whole file.
enum class eRange { Whole, Part, Unsatisfiable };
// first and last are both inclusive. For a file of 1000 bytes, "bytes=-200" gives 800 to 999,
// "bytes=900-5000" is cut to 900 to 999, and "bytes=1000-" is unsatisfiable. A header that does
// not parse is ignored and the whole file is served.
eRange ParseRange(const std::string& header, uint64_t size, uint64_t& first, uint64_t& last)
{
    first = 0;
    last = size ? size - 1 : 0;
    std::string_view h(header);
    if (h.substr(0, 6) != "bytes=" || h.find(',') != std::string_view::npos)
        return eRange::Whole;
    h.remove_prefix(6);
    size_t dash = h.find('-');
    if (dash == std::string_view::npos)
        return eRange::Whole;
    auto number = [](std::string_view t, uint64_t& v) {
        // Nineteen digits stay below 2^64, so the sum cannot overflow.
        if (t.empty() || t.size() > 19)
            return false;
        v = 0;
        for (char c : t) {
            if (c < '0' || c > '9')
                return false;
            v = v * 10 + static_cast<uint64_t>(c - '0');
        }
        return true;
    };
    std::string_view a = h.substr(0, dash), b = h.substr(dash + 1);
    uint64_t x = 0, y = 0;
    if (a.empty()) { // the last y bytes
        if (!number(b, y))
            return eRange::Whole;
        if (y == 0 || size == 0)
            return eRange::Unsatisfiable;
        first = size - std::min(y, size);
        return eRange::Part;
    }
    if (!number(a, x) || (!b.empty() && (!number(b, y) || y < x)))
        return eRange::Whole;
    if (x >= size)
        return eRange::Unsatisfiable;
    first = x;
    last = b.empty() ? size - 1 : std::min(y, size - 1);
    return eRange::Part;
}
}

StoryServer::StoryServer(ServerSettings settings, std::shared_ptr<const StoryBook> story, std::unique_ptr<Database> db, RsaPrivateKey rsa)
    : mSettings(std::move(settings))
    , mDb(std::move(db))
{
    // The service is given a reference to the database, so mDb has to outlive it. The header
    // declares mDb, mService and mHttp in that order and members are destroyed in reverse, so the
    // transport goes first and the database last; keep that order.
    mService = std::make_unique<GameService>(mSettings, std::move(story), *mDb, std::move(rsa));
    HttpLimits limits;
    limits.headerSeconds = mSettings.headerseconds;
    limits.bodySeconds = mSettings.bodyseconds;
    limits.keepAliveSeconds = mSettings.keepaliveseconds;
    limits.maxConnections = mSettings.maxconnections;
    limits.maxPerAddress = mSettings.maxconnsperaddress;
    limits.workers = mSettings.threads;
    // Half the usable processors, held between 1 and 4: 1 processor gives 0, raised to 1; 6 give
    // 3; 16 give 8, lowered to 4.
    limits.ioThreads = std::clamp(UsableProcessors() / 2, 1, 4);
    // Bodies above the command limit still get a readable envelope from the
    // service; only absurd sizes are cut off by the transport.
    limits.maxBodyBytes = static_cast<size_t>(mSettings.maxbodybytes) * 4 + 1024;
    mHttp = std::make_unique<HttpTransport>(limits, [this](const HttpRequest& req) { return Answer(req); }, mSettings.tlscert, mSettings.tlskey);
    if (!mSettings.resourcedir.empty() && !std::filesystem::is_directory(mSettings.resourcedir))
        engine::Log::Warning("resource folder " + mSettings.resourcedir + " does not exist; no static content is served");
}

// Defined here because the header only declares HttpTransport, and unique_ptr needs the complete
// type to delete it.
StoryServer::~StoryServer() = default;

std::string StoryServer::PublicBase() const
{
    // Without a public URL the address is built from mHost and mPort, which Bind sets; until then
    // the port is 0.
    if (!mSettings.publicurl.empty())
        return mSettings.publicurl;
    return std::string(mSettings.tlscert.empty() ? "http://" : "https://") + mHost + ":" + std::to_string(mPort);
}

std::string StoryServer::BootstrapText() const
{
    std::string base = PublicBase();
    JServerUrl directory { base, base, { base } };
    return AesEncryptUtil::Encrypt(engine::json::Write(directory), AesEncryptUtil::GetHash(mSettings.payloadkey));
}

HttpResponse StoryServer::Answer(const HttpRequest& req)
{
    if (req.refusal)
        return Refusal(req, req.refusal);
    try {
        std::string_view path = req.Path();
        if (path == "/api/v2" && req.method == "POST")
            return Api(req);
        if (req.method == "GET" || req.method == "HEAD") {
            HttpResponse res;
            // An empty bootstrapfile has to be ruled out, or the bare resource path with its slash
            // would match. The directory text wins over a file of the same name in the folder.
            if (!mSettings.bootstrapfile.empty() && path == mSettings.resourcepath + "/" + mSettings.bootstrapfile) {
                res = Text(200, BootstrapText(), "text/plain");
                res.headers.emplace_back("Cache-Control", "no-store");
            } else {
                res = Static(req);
            }
            res.headOnly = req.method == "HEAD";
            return res;
        }
        return Refusal(req, 404);
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("request failed: ") + e.what());
        return Text(500, ApiReply::Fail(eApiCode::NOT_ALLOWED, "服务器内部错误").Envelope(RequestGuard::PeekCmd(req.Query()), NowMs() / 1000), kJson);
    }
}

HttpResponse StoryServer::Api(const HttpRequest& req)
{
    // Enough of the body for the service to see it is too large.
    std::string_view body(req.body);
    // With a limit of 1000 the transport lets up to 5024 bytes through, and the service gets at
    // most 1001, one over the limit.
    body = body.substr(0, static_cast<size_t>(mSettings.maxbodybytes) + 1);
    std::string client = RequestGuard::ClientAddress(req.peer, req.Header("X-Forwarded-For"), mSettings.trustedproxies);
    auto answer = mService->Handle(req.Query(), req.Header("C-Sign"), body, NowMs(), client);
    // The status is 200 even when the command failed; the envelope tells the outcome.
    return Text(200, answer.Text(NowMs() / 1000), kJson);
}

// A file of the resource folder, whole or one byte range of it; nothing
// outside the folder is reachable (no "..", no link out of it).
HttpResponse StoryServer::Static(const HttpRequest& req)
{
    std::string prefix = mSettings.resourcepath + "/";
    std::string_view path = req.Path();
    std::string rel;
    if (mSettings.resourcedir.empty() || path.substr(0, prefix.size()) != prefix || !DecodePath(path.substr(prefix.size()), rel))
        return Refusal(req, 404);
    std::filesystem::path relative(rel);
    // Runs on the decoded text, so "%2e%2e" is seen as "..". An absolute part matters because root
    // / relative would then drop root; a doubled slash after the prefix produces one.
    for (const auto& part : relative)
        if (part == ".." || part.is_absolute())
            return Refusal(req, 404);
    std::error_code ec;
    auto root = std::filesystem::weakly_canonical(mSettings.resourcedir, ec);
    auto file = std::filesystem::weakly_canonical(root / relative, ec);
    if (ec)
        return Refusal(req, 404);
    // A folder is answered with its index.html, or with 404 if it has none.
    if (std::filesystem::is_directory(file, ec))
        file /= "index.html";
    // Compares whole path components: with root /srv/res, the path /srv/res2/a does not count as
    // inside, though it would pass a plain string prefix test.
    auto [inRoot, _] = std::mismatch(root.begin(), root.end(), file.begin(), file.end());
    struct stat st {};
    if (inRoot != root.end() || ::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return Refusal(req, 404);

    uint64_t size = static_cast<uint64_t>(st.st_size), first = 0, last = 0;
    HttpResponse res;
    res.contentType = ContentType(file);
    res.headers.emplace_back("Accept-Ranges", "bytes");
    switch (ParseRange(req.Header("Range"), size, first, last)) {
    case eRange::Unsatisfiable:
        res.status = 416;
        res.headers.emplace_back("Content-Range", "bytes */" + std::to_string(size));
        return res;
    case eRange::Part:
        res.status = 206;
        res.headers.emplace_back("Content-Range", "bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" + std::to_string(size));
        break;
    case eRange::Whole:
        res.status = 200;
        break;
    }
    res.file = file.string();
    res.fileOffset = first;
    // Both ends are inclusive, hence the + 1: 800 to 999 is 200 bytes. An empty file needs its own
    // case, because first and last are both 0 and would give 1.
    res.fileLength = size == 0 ? 0 : last - first + 1;
    if (size == 0)
        res.file.clear(); // an empty file: an empty body
    return res;
}

engine::Result<int> StoryServer::Bind(const std::string& host, int port)
{
    mHost = host;
    auto bound = mHttp->Bind(host, port);
    if (!bound)
        return bound;
    // With port 0 the real number is known only now, so the package address is set after the bind
    // and not in the constructor.
    mPort = bound.Value();
    mService->Packages().SetBaseUrl(PublicBase() + mSettings.resourcepath + "/packages");
    return mPort;
}

bool StoryServer::Run() { return mHttp->Run(); }

void StoryServer::Stop() { mHttp->Stop(); }

} // namespace server
