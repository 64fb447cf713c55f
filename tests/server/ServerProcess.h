#pragma once
// Runs the real storyserver program for a test: fresh keys from its own
// init-settings, a temporary SQLite database, an ephemeral loopback port.
#include <sys/types.h>

#include <string>
#include <vector>

#include "tests/testkit/TestApp.h"

namespace servertest {

class ServerProcess {
public:
    ServerProcess();
    ~ServerProcess();
    // Edits the generated settings before start (for example to serve a resource folder).
    void SetSetting(const std::string& key, const std::string& value);
    void SetSetting(const std::string& key, int value);
    bool Start(const std::string& storyDir);
    void Stop();
    // Ends the server at once (SIGKILL), as a crash or a pulled plug would.
    void Kill();
    // Another server of the same installation: the same keys and settings,
    // a folder and port of its own (point both at one database to share it).
    void ShareKeysWith(const ServerProcess& other);
    // The database address handed to the server (--db): the temporary SQLite
    // file unless set, e.g. to a PostgreSQL address.
    void SetDatabase(const std::string& address) { mDatabase = address; }
    const std::string& Database() const { return mDatabase; }
    // SIGTERM, then waits up to `capSeconds` for the exit; the exit status,
    // or -1 when the program had to be killed.
    int Terminate(int capSeconds);
    bool AddUser(const std::string& name, const std::string& password);
    // A new account that starts reading at a line of the story (`adduser --start-at`).
    bool AddUserAt(const std::string& name, const std::string& password, const std::string& storyDir, int chapterid, int conid);

    int Port() const { return mPort; }
    const std::string& AppKey() const { return mAppKey; }
    const std::string& PayloadKey() const { return mPayloadKey; }
    const std::string& PublicKey() const { return mPublicKey; }
    const std::string& BootstrapFile() const { return mBootstrapFile; }
    const std::string& Dir() const { return mDir.Path(); }
    std::string DatabasePath() const { return mDir.File("server.sqlite"); }

    static std::string Binary();
    static std::string FixtureStory();
    // Runs the program with these arguments to its end (killed after two
    // minutes) and returns its exit status, with what it wrote to stderr;
    // `input` is its standard input.
    static int RunToExit(const std::vector<std::string>& args, std::string& errors, const std::string& input = "");

private:
    testkit::TempDir mDir;
    pid_t mPid = -1;
    std::string mDatabase;
    int mPort = 0;
    std::string mAppKey, mPayloadKey, mPublicKey, mBootstrapFile;
};

} // namespace servertest
