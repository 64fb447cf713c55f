#pragma once
// A throw-away PostgreSQL cluster for tests: initdb and pg_ctl in a temporary
// folder, listening on a free loopback port, trusting local connections. It
// starts on first use, once per test program, and is removed at its end.
// Run as root (as CI does), the cluster runs as an unprivileged user, since
// PostgreSQL refuses to run as root.
#include <cstdlib>
#include <string>

namespace storetest {

class PostgresCluster {
public:
    // The program's cluster, started on the first call.
    static PostgresCluster& Shared();
    // Stops and removes the program's cluster if it was started (at the program's end).
    static void ShutdownShared();
    // Empty when the cluster runs; otherwise why not.
    const std::string& Problem() const { return mProblem; }
    // False when the PostgreSQL server programs are not installed at all.
    bool Installed() const { return !mBin.empty(); }
    bool Running() const { return mProblem.empty(); }
    int Port() const { return mPort; }

    // A new empty database; its address for the server ("postgresql://…").
    std::string CreateDatabase();
    // An address on the cluster's server for an existing database.
    std::string Address(const std::string& database) const;

    // For tests of a database lost mid-run.
    bool Stop();
    bool Start();
    void Shutdown();

    // A cluster of one's own (a benchmark's). A durable one syncs to disk as
    // a production server would; the tests' shared one does not.
    explicit PostgresCluster(bool durable);
    ~PostgresCluster() { Shutdown(); }

private:
    int Run(const std::string& program, const std::string& args);

    std::string mBin, mDir, mProblem, mUser;
    unsigned mUid = 0, mGid = 0;
    bool mDropPrivileges = false;
    int mPort = 0;
    int mDatabases = 0;
};

// Skips the test when PostgreSQL is not installed (outside CI), fails it when
// it is installed but cannot start, or in CI (where it must be installed).
#define DS_REQUIRE_POSTGRES()                                                                                   \
    do {                                                                                                        \
        auto& cluster_ = ::storetest::PostgresCluster::Shared();                                                \
        if (!cluster_.Running()) {                                                                              \
            if (!cluster_.Installed() && !std::getenv("CI"))                                                    \
                GTEST_SKIP() << "PostgreSQL tests skipped: " << cluster_.Problem();                             \
            FAIL() << "PostgreSQL: " << cluster_.Problem();                                                     \
        }                                                                                                       \
    } while (0)

} // namespace storetest
