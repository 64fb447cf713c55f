// storyserver: the self-hostable game server of the detective story.
//
//   storyserver --settings FILE --story DIR --db FILE --listen HOST:PORT
//   storyserver adduser NAME --settings FILE [--db FILE]     (password on stdin)
//              [--story DIR --start-at CHAPTERID:LINEID]     (a new reader placed there)
//              [--wait SECONDS]                              (for a server that holds the database)
//   storyserver init-settings --client FILE --server FILE [--public-url URL]
#include <CLI/CLI.hpp>

#include <chrono>
#include <iostream>
#include <optional>
#include <string>

#include "engine/core/Log.h"
#include "net/payload/AesEncryptUtil.h"
#include "server/AccountStore.h"
#include "server/GameService.h"
#include "server/KeySetWriter.h"
#include "server/StoryServer.h"

using namespace server;

namespace {
// Cuts at the last colon, so a host that contains colons itself stays whole. "localhost:8080"
// gives localhost and 8080, while ":8080" fails for want of a host. On failure host may already be
// overwritten, but port is left alone.
bool SplitListen(const std::string& listen, std::string& host, int& port)
{
    size_t colon = listen.rfind(':');
    if (colon == std::string::npos)
        return false;
    host = listen.substr(0, colon);
    auto p = RequestGuard::ParseInt(listen.substr(colon + 1));
    if (host.empty() || !p || *p < 0 || *p > 65535)
        return false;
    port = *p;
    return true;
}

// Returns 1 so that main can report an error and set its exit status in one statement.
int Fail(const std::string& text)
{
    std::cerr << "storyserver: " << text << std::endl;
    return 1;
}
}

// Does one of three jobs. init-settings is handled first and returns, as it needs no existing
// settings. adduser and the server share the loading of the settings and the opening of the
// database, then part ways. Options from the command line win over the settings file.
int main(int argc, char** argv)
{
    CLI::App app { "The detective story's game server" };
    app.fallthrough(); // --settings and --db may follow the subcommand
    std::string settingsPath, storyDir, dbPath, listen;
    app.add_option("--settings", settingsPath, "server settings file");
    app.add_option("--story", storyDir, "folder holding rules.json and the story data");
    app.add_option("--db", dbPath, "database: a SQLite file, sqlite:PATH or postgresql://USER@HOST:PORT/NAME (no password here)");
    app.add_option("--listen", listen, "HOST:PORT (port 0 picks a free port)");
    std::string publicUrl;
    app.add_option("--public-url", publicUrl, "the address clients reach this server at (overrides the settings)");
    std::string resources;
    app.add_option("--resources", resources, "folder of static content served under the resource path (content packages in packages/)");

    std::string userName;
    auto* addUser = app.add_subcommand("adduser", "create an account; the password is read from stdin");
    addUser->add_option("name", userName)->required();
    std::string startAt;
    // What the option calls LINEID is kept as conid below and is checked against the chapter's
    // nodes, not against the story's lines.
    addUser->add_option("--start-at", startAt, "CHAPTERID:LINEID: the new reader starts reading there (needs --story)");
    // A running server on the same SQLite file holds its lock for every
    // request; on a loaded machine the moments between requests are rare.
    int waitSeconds = 60;
    addUser->add_option("--wait", waitSeconds, "seconds to wait while another process (a running server) holds the database")
        ->check(CLI::Range(0, 3600));

    KeySetWriter::Options keys;
    auto* init = app.add_subcommand("init-settings", "generate a fresh local key set for client and server");
    init->add_option("--client", keys.clientPath, "client settings.json to write")->required();
    init->add_option("--server", keys.serverPath, "server settings file to write")->required();
    init->add_option("--public-url", keys.publicUrl, "address the client reaches the server at");
    init->add_option("--listen-address", keys.listen, "HOST:PORT the server listens on");
    // Ends main with the parser's own exit code on --help or bad arguments. The variables bound
    // above hold the given values only after this point.
    CLI11_PARSE(app, argc, argv);

    // A subcommand tests true when it was given. This comes before the check for --settings,
    // because a settings file is what this job writes.
    if (*init) {
        keys.database = dbPath;
        keys.storyDir = storyDir;
        if (auto st = KeySetWriter::Write(keys); !st)
            return Fail(st.Error());
        std::cout << "wrote " << keys.serverPath << " and " << keys.clientPath << std::endl;
        return 0;
    }

    if (settingsPath.empty())
        return Fail("--settings is required");
    auto settings = ServerSettings::Load(settingsPath);
    if (!settings)
        return Fail(settings.Error());
    // Only options that were given replace a value from the file. The replacements all come before
    // Validate, so it judges the settings that will really be used.
    if (!dbPath.empty()) {
        // Command lines are visible to every user of the machine.
        if (Database::HasPassword(dbPath))
            return Fail("--db must not carry a password: put it in the settings file's database or in the PGPASSFILE");
        settings->database = dbPath;
    }
    if (!storyDir.empty())
        settings->storydir = storyDir;
    if (!listen.empty())
        settings->listen = listen;
    if (!resources.empty())
        settings->resourcedir = resources;
    if (!publicUrl.empty())
        settings->publicurl = publicUrl;
    if (auto st = settings->Validate(); !st)
        return Fail("settings: " + st.Error());
    if (settings->database.empty())
        return Fail("no database: give --db or set database in the settings");
    Database::Options dbOptions;
    dbOptions.pool = settings->databasepool;
    // Only adduser sets a wait; the server keeps the default of Database::Options. The option's
    // range of 0 to 3600 gives at most 3600000 ms, well within an int.
    if (*addUser)
        dbOptions.busyWaitMs = waitSeconds * 1000;
    auto db = Database::Open(settings->database, dbOptions);
    if (!db)
        return Fail(db.Error());

    if (*addUser) {
        std::string password;
        std::getline(std::cin, password);
        // getline takes off only the newline, so input with CRLF line ends would otherwise give a
        // password with an invisible last character.
        if (!password.empty() && password.back() == '\r')
            password.pop_back();
        int chapterid = 0, conid = 0;
        std::shared_ptr<const StoryBook> story;
        if (!startAt.empty()) {
            // "3:120" gives chapter 3 and conid 120. Without a colon, substr(0, npos) is the whole
            // text and n stays empty, so the input is refused below.
            size_t colon = startAt.find(':');
            auto c = RequestGuard::ParseInt(startAt.substr(0, colon));
            auto n = colon == std::string::npos ? std::nullopt : RequestGuard::ParseInt(startAt.substr(colon + 1));
            if (!c || !n)
                return Fail("--start-at wants CHAPTERID:LINEID, not " + startAt);
            chapterid = *c;
            conid = *n;
            if (settings->storydir.empty())
                return Fail("--start-at needs the story: give --story");
            auto loaded = StoryBook::Load(settings->storydir, settings->payloadkey);
            if (!loaded)
                return Fail(loaded.Error());
            story = loaded.Value();
            // HasNode also accepts reply nodes, and any number in a chapter whose file could not
            // be read. The place is checked before the account is made, so a wrong one leaves no
            // account behind.
            if (!story->Chapter(chapterid) || !story->HasNode(chapterid, conid))
                return Fail("the story has no line " + std::to_string(conid) + " in chapter " + std::to_string(chapterid));
        }
        // Filled only when a start was given: a plain account needs neither the story nor the RSA
        // key.
        std::optional<GameService> service;
        if (story) {
            auto rsa = RsaPrivateKey::FromPem(settings->rsaprivatekey);
            if (!rsa)
                return Fail(rsa.Error());
            service.emplace(settings.Value(), story, *db.Value(), rsa.Value());
        }
        AccountStore accounts(*db.Value());
        int uid = 0;
        // A database still held after the wait is reported by an exception, not by a failed
        // result, so Begin has to be inside the try as well.
        try {
            // The account and its place in the story are made together or not at all.
            auto tx = db.Value()->Begin();
            auto made = accounts.CreateUser(userName, password);
            if (!made)
                return Fail(made.Error());
            uid = made.Value();
            if (service) {
                const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch());
                // Returning here skips Commit, so the user created just above is not kept without
                // a place in the story.
                if (auto placed = service->PlaceReader(uid, 0, chapterid, conid, now.count()); !placed)
                    return Fail(placed.Error());
            }
            if (!tx.Commit())
                return Fail("the account could not be stored; nothing was made");
        } catch (const DatabaseUnavailable& e) {
            return Fail(std::string("the database is busy, no account was made: ") + e.what() + "; try again later or wait longer with --wait");
        }
        std::cout << "created account " << userName << " (uid " << uid << ")" << std::endl;
        return 0;
    }

    // From here on the process is the server, which cannot do without a story, while adduser needs
    // one only for --start-at.
    if (settings->storydir.empty())
        return Fail("no story: give --story or set storydir in the settings");
    auto story = StoryBook::Load(settings->storydir, settings->payloadkey);
    if (!story)
        return Fail(story.Error());
    auto rsa = RsaPrivateKey::FromPem(settings->rsaprivatekey);
    if (!rsa)
        return Fail(rsa.Error());
    std::string host;
    int port = 0;
    if (!SplitListen(settings->listen, host, port))
        return Fail("listen must be HOST:PORT, not " + settings->listen);

    // Ownership of the database moves into the server, so db must not be used after this.
    StoryServer httpServer(settings.Value(), story.Value(), std::move(db).Value(), rsa.Value());
    // Binding comes before the message below because with port 0 the number to print is
    // bound.Value(), not port.
    auto bound = httpServer.Bind(host, port);
    if (!bound)
        return Fail(bound.Error());
    // SIGINT and SIGTERM stop the server: idle connections close at once,
    // requests in flight are answered first.
    std::cout << "listening on " << host << ":" << bound.Value() << std::endl;
    // Blocks until the server is stopped; a failure while serving gives exit status 1.
    bool ok = httpServer.Run();
    return ok ? 0 : 1;
}
