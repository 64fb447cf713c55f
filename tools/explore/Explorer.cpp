/*
 * Explores a story along many paths at once by running client processes against one local server.
 * Run prepares the settings and the compiled story, starts the server, queues the first paths and
 * lets the workers drain the queue. Each finished path is searched for forks, and alternatives not
 * yet tried go back on the queue as new paths. The search is over when the queue is empty and no
 * path is being read. The queue, the sets that stop repeats and the results are shared between the
 * workers under one mutex.
 */
#include "tools/explore/Explorer.h"

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "tools/explore/PathTrace.h"
#include "tools/explore/Process.h"
#include "tools/storyc/PackageWriter.h"
#include "tools/storyc/ScriptParser.h"

namespace fs = std::filesystem;

namespace explore {

namespace {

using Clock = std::chrono::steady_clock;

// Uses the steady clock, so a change of the system time cannot stretch or shorten a timeout.
double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

bool ReadText(const std::string& path, std::string& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::stringstream s;
    s << in.rdbuf();
    out = s.str();
    return true;
}

bool WriteText(const std::string& path, const std::string& text)
{
    // A failed open leaves the stream in a failed state, so the test after the write catches it as
    // well.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    return static_cast<bool>(out << text);
}

// An unreadable file gives null and broken JSON gives a discarded value, without an exception.
// Neither is an object, so callers can catch both with is_object().
nlohmann::json ReadJson(const std::string& path)
{
    std::string text;
    if (!ReadText(path, text))
        return nullptr;
    return nlohmann::json::parse(text, nullptr, false);
}

// A password nobody needs to know: each path's account is used once.
std::string FreshPassword()
{
    // Has 24 small letters, 24 capitals and 8 digits, without look-alikes such as l, I, O, 0 and
    // 1. The 56 below must follow the length of this string.
    static const char* chars = "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    std::random_device rd;
    std::string out;
    for (int i = 0; i < 16; ++i)
        out += chars[rd() % 56];
    return out;
}

} // namespace

// hardware_concurrency may return 0 when the number is not known; one job is used then.
int DefaultJobs()
{
    unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : static_cast<int>(n);
}

struct Explorer::Impl {
    ExploreOptions o;
    storyc::StoryScript story;
    storyc::CompiledStory compiled;
    storyc::StoryGraph graph;
    std::unique_ptr<StateModel> states;
    std::string assets, serverStory, clientSettings, serverSettings, database, resourcePath = "/res";
    Process server;
    int port = 0;

    struct Job {
        int line = 0;
        std::vector<int> path;
    };
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Job> todo;
    std::set<std::string> tried; // line|fork|what the alternative does|state
    std::set<int> promised; // options some path commits
    int running = 0;
    int started = 0;
    bool cut = false;
    std::vector<PathResult> results;

    std::string Prepare();
    std::string StartServer();
    PathResult ReadPath(const Job& job, int number);
    void Expand(const PathResult& result);
    void Worker();
};

Explorer::Explorer(ExploreOptions options)
    : mImpl(std::make_unique<Impl>())
{
    mImpl->o = std::move(options);
}

Explorer::~Explorer() = default;

// The graph is filled in by Prepare, so it is empty until Run has got that far.
const storyc::StoryGraph& Explorer::Graph() const { return mImpl->graph; }

// Returns an empty string on success and the error text otherwise, as StartServer does. The story
// is compiled first, so a broken script ends the run before any folder or process is made.
std::string Explorer::Impl::Prepare()
{
    storyc::Diagnostics diagnostics;
    storyc::ScriptParser parser(diagnostics);
    if (!parser.ParsePath(o.source))
        return "cannot read the story at " + o.source;
    story = parser.Story();
    if (!diagnostics.HasErrors())
        compiled = storyc::StoryCompiler(story, diagnostics).Compile();
    // Covers both steps: parse errors skip the compiler, and compile errors land in the same
    // diagnostics.
    if (diagnostics.HasErrors())
        return "the story does not compile:\n" + diagnostics.ToString();
    graph = storyc::StoryGraph::Build(story, compiled);
    states = std::make_unique<StateModel>(story, compiled, graph);

    std::error_code ec;
    fs::create_directories(o.workDir, ec);
    if (ec)
        return "cannot make the work folder " + o.workDir + ": " + ec.message();
    // Keys and account passwords are written below this folder, so only its owner gets access.
    fs::permissions(o.workDir, fs::perms::owner_all, fs::perm_options::replace, ec);
    // A fresh key set for this server; the client's settings are made to match it.
    const std::string keysClient = o.workDir + "/keys-client.json";
    serverSettings = o.workDir + "/server-settings.json";
    // The public URL given here is a placeholder; it is emptied again below.
    if (Process::Run({ o.serverBinary, "init-settings", "--client", keysClient, "--server", serverSettings, "--public-url",
                         "http://127.0.0.1:1" },
            "", 60)
        != 0)
        return "storyserver init-settings failed";
    auto keys = ReadJson(keysClient);
    auto srv = ReadJson(serverSettings);
    if (!keys.is_object() || !srv.is_object())
        return "the generated settings cannot be read";
    nlohmann::json client = keys;
    if (o.assets.empty()) {
        assets = o.workDir + "/assets";
        serverStory = o.workDir + "/story-server";
        // The package is written with the payload key of the fresh set, the same set the client
        // settings were copied from, so client and server agree without further changes.
        if (auto w = storyc::PackageWriter(keys.value("payloadKey", "")).Write(compiled, assets, serverStory); !w)
            return "cannot write the compiled story: " + w.Error();
    } else {
        assets = o.assets;
        serverStory = o.serverStory;
        // The built story is encrypted with the build's key: the server takes that key, the rest are its own.
        auto built = ReadJson(o.clientSettings);
        if (!built.is_object())
            return "cannot read the client settings " + o.clientSettings;
        client = built;
        // The client keeps the payload key of its build but talks to a server with fresh keys, so
        // these three entries must come from the fresh set.
        for (const char* key : { "appKey", "serverPublicKey", "bootstrapFile" })
            client[key] = keys[key];
        srv["payloadkey"] = built.value("payloadKey", "");
    }
    // The directory file must name the port the server really gets.
    srv["publicurl"] = "";
    resourcePath = srv.value("resourcepath", "/res");
    database = o.workDir + "/server.sqlite";
    // Account names start again at explorer1 in each run, so a database left here by an earlier
    // run has to go.
    fs::remove(database, ec);
    if (!WriteText(serverSettings, srv.dump(2)))
        return "cannot write " + serverSettings;
    clientSettings = o.workDir + "/client-settings.json";
    // The addresses are filled in once the server has its port.
    return WriteText(clientSettings, client.dump(2)) ? "" : "cannot write " + clientSettings;
}

// Asks for port 0, which lets the system pick a free one, and then learns the number from the
// server's log. It must finish before the first client starts, because the clients share the
// settings file completed here.
std::string Explorer::Impl::StartServer()
{
    const std::string log = o.workDir + "/server.log";
    if (!server.Start({ o.serverBinary, "--settings", serverSettings, "--story", serverStory, "--db", database, "--listen", "127.0.0.1:0" }, "",
            log, o.workDir + "/server.err"))
        return "storyserver could not be started";
    // The server prints "listening on 127.0.0.1:NNNNN" once it accepts connections.
    const std::string prefix = "listening on 127.0.0.1:";
    auto start = Clock::now();
    while (Since(start) < 60) {
        std::string text;
        ReadText(log, text);
        // Waits for the line end as well as the prefix. The log is read while it is being written,
        // and without this test "4915" could be taken for the port when "49152" is on its way.
        if (size_t at = text.find(prefix); at != std::string::npos && text.find('\n', at) != std::string::npos) {
            port = std::atoi(text.c_str() + at + prefix.size());
            break;
        }
        // Serves as the pause between two looks at the log and also notices a server that has
        // exited.
        if (server.Wait(0.05))
            return "storyserver stopped at once; see " + log + " and " + o.workDir + "/server.err";
    }
    // Catches both the minute running out and a number that could not be read, as `port` is still
    // 0 in either case.
    if (port <= 0)
        return "storyserver did not say where it listens";
    auto client = ReadJson(clientSettings);
    const std::string url = "http://127.0.0.1:" + std::to_string(port);
    client["bootstrapHost"] = url + resourcePath;
    client["versionCheckUrls"] = { url };
    return WriteText(clientSettings, client.dump(2)) ? "" : "cannot write " + clientSettings;
}

// Runs without the lock, side by side with other calls. `number` is unique within a run and gives
// each path its own folder, account and data. Failures are not thrown but stored as the outcome in
// the trace, so a path that went wrong still appears in the report.
PathResult Explorer::Impl::ReadPath(const Job& job, int number)
{
    PathResult r;
    r.line = job.line;
    r.path = job.path;
    const std::string dir = o.workDir + "/paths/" + std::to_string(number);
    std::error_code ec;
    // A trace left by an earlier run would otherwise be taken for this path's result if the client
    // died before writing its own.
    fs::remove_all(dir, ec);
    fs::create_directories(dir + "/data", ec);
    r.log = dir + "/client.out";
    auto start = Clock::now();
    // A fresh reader for every path: reading again from the start is how a
    // new reader comes back to a fork.
    const std::string account = "explorer" + std::to_string(number);
    const std::string password = FreshPassword();
    // The server is reading other paths meanwhile and holds the database for
    // each of their requests: adduser waits its turn (a minute at most, then
    // says so), well inside the cap here.
    const std::string addUserErrors = dir + "/adduser.err";
    // The password is passed as input and not among the arguments.
    if (Process::Run({ o.serverBinary, "adduser", account, "--settings", serverSettings, "--db", database, "--wait", "60" },
            password + "\n", 180, "", addUserErrors)
        != 0) {
        std::string why;
        ReadText(addUserErrors, why);
        while (!why.empty() && (why.back() == '\n' || why.back() == '\r'))
            why.pop_back();
        r.trace.outcome = "error";
        r.trace.detail = "the account could not be made" + (why.empty() ? std::string() : ": " + why);
        return r;
    }
    const std::string accountFile = dir + "/account.txt";
    {
        std::ofstream out(accountFile, std::ios::trunc);
        out << "account: " << account << "\npassword: " << password << "\n";
    }
    fs::permissions(accountFile, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace, ec);
    std::string path;
    for (int p : job.path)
        path += (path.empty() ? "" : ",") + std::to_string(p);
    const std::string trace = dir + "/trace.json";
    std::vector<std::string> args = { o.clientBinary, "--skip-intro", "--autoplay=explore",
        "--explore-trace", trace, "--explore-line", std::to_string(job.line), "--stall-minutes", std::to_string(o.stallMinutes),
        "--account-file", accountFile, "--assets-dir", assets, "--settings", clientSettings, "--data-dir", dir + "/data",
        "--log-level", "warning" };
    if (o.window.empty()) {
        // Inserted at position 1 because the program itself must stay first. The simulated clock
        // goes with headless runs only; with a window the client runs without it.
        args.insert(args.begin() + 1, { "--headless", "--simulated-clock" });
    } else {
        args.insert(args.begin() + 1, { "--window", o.window });
        if (!o.tourDir.empty())
            args.insert(args.end(), { "--tour", o.tourDir });
    }
    // With an empty path the option is left out altogether.
    if (!path.empty()) {
        args.push_back("--explore-path");
        args.push_back(path);
    }
    Process client;
    if (!client.Start(args, "", r.log, dir + "/client.err")) {
        r.trace.outcome = "error";
        r.trace.detail = "the client could not be started";
        return r;
    }
    // An empty result means the time ran out. The client is then stopped before its trace is read.
    auto rc = client.Wait(o.pathSeconds);
    if (!rc)
        client.Stop();
    r.wallSeconds = Since(start);
    std::string text, error;
    // A readable trace counts whatever the exit code was. After a timeout only outcome and detail
    // are replaced: the forks stay, so Expand can still branch from them.
    if (ReadText(trace, text) && PathTrace::Parse(text, r.trace, error)) {
        if (!rc) {
            r.trace.outcome = "timeout";
            r.trace.detail = "still reading after " + std::to_string(static_cast<int>(o.pathSeconds)) + " s";
        }
        fs::remove(accountFile, ec);
        return r;
    }
    // Without a usable trace, any exit of the client counts as a crash, even with code 0.
    r.trace.outcome = rc ? "crash" : "timeout";
    r.trace.detail = rc ? "the client ended with code " + std::to_string(*rc) + " and no trace; see " + dir + "/client.err"
                        : "still reading after " + std::to_string(static_cast<int>(o.pathSeconds)) + " s";
    // The account is of no use once the client has ended, so its password does not stay on disk.
    fs::remove(accountFile, ec);
    return r;
}

// Turns the forks of a finished path into new jobs. Say the path was { 1 }, the forks took 1, 0, 0
// and have 2, 2 and 3 alternatives. Fork 0 was dealt with by the path that queued this one, so the
// new jobs are { 1, 1 }, { 1, 0, 1 } and { 1, 0, 2 }, as far as they are new.
void Explorer::Impl::Expand(const PathResult& result)
{
    // Called with the lock held. Each alternative of each fork is read once
    // for every story state it is met in (alternatives that come to the same
    // result count as one), and each option at least once.
    const auto& forks = result.trace.forks;
    if (!o.only.empty() || forks.size() < result.path.size())
        return; // the path did not come to its own fork: nothing below it is known
    const auto infos = states->Forks(result.trace);
    // A fork met again on one path (a choice after a revive) is the same
    // fork: only its state tells it apart, so a loop of deaths and revives ends.
    auto key = [&](size_t i, const ForkAlternative& alt) {
        const std::string& fork = forks[i].key;
        return std::to_string(result.line) + "|" + fork.substr(0, fork.find('#')) + "|" + alt.what + "|" + infos[i].state;
    };
    // Records what this path itself did, before the second loop looks for anything new. Otherwise
    // an option taken at a later fork would still seem unread at an earlier one. A negative `took`
    // becomes huge in the cast and fails the range test.
    for (size_t i = 0; i < forks.size() && i < infos.size(); ++i) {
        const auto& alts = infos[i].alternatives;
        if (static_cast<size_t>(forks[i].took) < alts.size()) {
            tried.insert(key(i, alts[static_cast<size_t>(forks[i].took)]));
            promised.insert(alts[static_cast<size_t>(forks[i].took)].opids.begin(), alts[static_cast<size_t>(forks[i].took)].opids.end());
        }
    }
    for (size_t i = result.path.size(); i < forks.size() && i < infos.size(); ++i) {
        const auto& alts = infos[i].alternatives;
        for (size_t a = 0; a < alts.size(); ++a) {
            if (static_cast<int>(a) == forks[i].took)
                continue;
            bool newOption = std::any_of(alts[a].opids.begin(), alts[a].opids.end(), [&](int o) { return !promised.count(o); });
            // The insert must run even when newOption is already true, or this state would be
            // queued again when another path meets it. Keep the two tests on separate lines.
            bool newState = tried.insert(key(i, alts[a])).second;
            if (!newOption && !newState)
                continue;
            // The remaining alternatives are dropped, and `cut` carries that into the report.
            if (results.size() + todo.size() + static_cast<size_t>(running) >= o.maxPaths) {
                cut = true;
                return;
            }
            // Marked when queued, not when read, so that paths finishing meanwhile do not queue
            // another job for the same option.
            promised.insert(alts[a].opids.begin(), alts[a].opids.end());
            Job job { result.line, {} };
            for (size_t k = 0; k < i; ++k)
                job.path.push_back(forks[k].took);
            job.path.push_back(static_cast<int>(a));
            todo.push_back(std::move(job));
        }
    }
}

void Explorer::Impl::Worker()
{
    std::unique_lock lock(mutex);
    for (;;) {
        // An empty queue is not the end while another worker is still reading, since its path may
        // add jobs. Only an empty queue with nothing running lets a worker leave.
        changed.wait(lock, [&] { return !todo.empty() || running == 0; });
        if (todo.empty())
            return;
        Job job = std::move(todo.front());
        todo.pop_front();
        ++running;
        int number = ++started;
        // Reading a path can take minutes; holding the lock here would make the workers take
        // turns.
        lock.unlock();
        PathResult result = ReadPath(job, number);
        lock.lock();
        // The count goes down and the new jobs go in under one hold of the lock. If it were
        // released in between, others could see an empty queue with nothing running and quit
        // early.
        --running;
        Expand(result);
        // Called with the lock held: reports come one at a time, and a slow callback holds up the
        // other workers.
        if (o.progress) {
            std::string line = "path " + std::to_string(number) + " (line " + std::to_string(result.line) + ", " + result.PathText()
                + "): " + result.trace.outcome + (result.trace.detail.empty() ? "" : " — " + result.trace.detail) + "; "
                + std::to_string(todo.size()) + " to go";
            o.progress(line);
        }
        results.push_back(std::move(result));
        // Wakes all workers, for new jobs as well as for the end, when those still waiting must
        // leave.
        changed.notify_all();
    }
}

// `ok` means the exploration ran, not that the coverage is complete. On an early error just
// `error` is set.
ExploreResult Explorer::Run()
{
    ExploreResult out;
    Impl& m = *mImpl;
    auto start = Clock::now();
    if (std::string e = m.Prepare(); !e.empty()) {
        out.error = e;
        return out;
    }
    if (std::string e = m.StartServer(); !e.empty()) {
        out.error = e;
        return out;
    }
    for (const auto& [line, path] : m.o.only)
        m.todo.push_back({ line, path });
    if (m.o.only.empty())
        for (const auto& line : m.story.lines)
            m.todo.push_back({ line.lineid, {} });
    if (m.todo.empty())
        m.todo.push_back({ 0, {} });
    std::vector<std::thread> workers;
    // At least one worker starts, even if `jobs` is zero or negative.
    for (int i = 0; i < std::max(1, m.o.jobs); ++i)
        workers.emplace_back([&m] { m.Worker(); });
    // After the joins no other thread touches the shared members, so the code below needs no lock.
    for (auto& w : workers)
        w.join();
    m.server.Stop();

    out.ok = true;
    // In the order the paths were told, so a report reads the same run after run.
    std::sort(m.results.begin(), m.results.end(),
        [](const PathResult& a, const PathResult& b) { return std::tie(a.line, a.path) < std::tie(b.line, b.path); });
    out.paths = std::move(m.results);
    out.coverage = Coverage::Of(m.graph, out.paths);
    out.times.wallSeconds = Since(start);
    out.times.jobs = std::max(1, m.o.jobs);
    out.times.cut = m.cut;
    for (const auto& p : out.paths)
        out.times.simulatedSeconds += p.trace.seconds;
    out.table = CoverageTable(out.coverage, out.paths, out.times, m.graph);
    out.json = CoverageJson(out.coverage, out.paths, out.times, m.graph);
    out.json["story"] = m.o.source;
    return out;
}

} // namespace explore
