#pragma once
// Runs the real storyserver program for a test: fresh keys from its own
// init-settings, a temporary SQLite database, an ephemeral loopback port.
#include <sys/types.h>

#include <string>

#include "tests/testkit/TestApp.h"

namespace servertest {

class ServerProcess {
public:
    ServerProcess();
    ~ServerProcess();
    // Edits the generated settings before start (for example to serve a resource folder).
    void SetSetting(const std::string& key, const std::string& value);
    bool Start(const std::string& storyDir);
    void Stop();
    bool AddUser(const std::string& name, const std::string& password);

    int Port() const { return mPort; }
    const std::string& AppKey() const { return mAppKey; }
    const std::string& PayloadKey() const { return mPayloadKey; }
    const std::string& PublicKey() const { return mPublicKey; }
    const std::string& BootstrapFile() const { return mBootstrapFile; }
    const std::string& Dir() const { return mDir.Path(); }
    std::string DatabasePath() const { return mDir.File("server.sqlite"); }

    static std::string Binary();
    static std::string FixtureStory();

private:
    testkit::TempDir mDir;
    pid_t mPid = -1;
    int mPort = 0;
    std::string mAppKey, mPayloadKey, mPublicKey, mBootstrapFile;
};

} // namespace servertest
