/*
 * Builds a private PostgreSQL cluster by running its own command line programs through the shell.
 * The constructor finds the programs, makes a folder, picks an unprivileged user when run as root,
 * runs initdb, appends the settings and starts the server. A step that fails leaves its reason in
 * mProblem, which is also what Running looks at. Shutdown stops the server before it deletes the
 * folder.
 */
#include "tests/store/PostgresCluster.h"

#include <libpq-fe.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace storetest {

namespace {
namespace fs = std::filesystem;

// The newest installed server programs: Debian keeps them out of PATH.
std::string FindBin()
{
    std::string best;
    std::error_code ec;
    // With the error code, a missing directory gives an empty loop instead of an exception, and
    // the empty result then means not installed.
    for (const auto& entry : fs::directory_iterator("/usr/lib/postgresql", ec)) {
        fs::path bin = entry.path() / "bin";
        if (fs::exists(bin / "initdb") && fs::exists(bin / "pg_ctl") && bin.string() > best)
            best = bin.string();
    }
    return best;
}

// Binding to port 0 lets the kernel choose, and getsockname reads the choice back. The socket is
// closed so that the server can bind the port; 0 means failure.
int FreePort()
{
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    int port = 0;
    if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && getsockname(s, reinterpret_cast<sockaddr*>(&a), &n) == 0)
        port = ntohs(a.sin_port);
    close(s);
    return port;
}

std::string Tail(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    std::string text = s.str();
    return text.size() > 1500 ? text.substr(text.size() - 1500) : text;
}

PostgresCluster* gShared = nullptr;
}

PostgresCluster& PostgresCluster::Shared()
{
    // The static is initialised once even with several threads calling. Setting gShared here lets
    // ShutdownShared see whether a cluster exists without creating one.
    static PostgresCluster* cluster = gShared = new PostgresCluster(false);
    return *cluster;
}

void PostgresCluster::ShutdownShared()
{
    if (gShared)
        gShared->Shutdown();
}

PostgresCluster::PostgresCluster(bool durable)
{
    mBin = FindBin();
    if (mBin.empty()) {
        mProblem = "the PostgreSQL server programs (Debian package postgresql) are not installed";
        return;
    }
    // mkdtemp writes the final name over the X characters, so this has to be a writable array.
    char tmpl[] = "/tmp/ds-pg-XXXXXX";
    if (!mkdtemp(tmpl)) {
        mProblem = "cannot make a temporary folder";
        return;
    }
    mDir = tmpl;
    if (geteuid() == 0) {
        // initdb refuses root: the cluster belongs to PostgreSQL's own user, or nobody.
        const passwd* pw = getpwnam("postgres");
        if (!pw)
            pw = getpwnam("nobody");
        if (!pw) {
            mProblem = "running as root and no unprivileged user (postgres, nobody) to run PostgreSQL as";
            return;
        }
        mUid = pw->pw_uid;
        mGid = pw->pw_gid;
        mUser = pw->pw_name;
        mDropPrivileges = true;
        // mkdtemp gives access to the owner only, so without this the unprivileged user could not
        // enter the folder.
        if (chown(mDir.c_str(), mUid, mGid) != 0) {
            mProblem = "cannot hand the temporary folder to " + mUser;
            return;
        }
    }
    if (Run("initdb", "-D " + mDir + "/data -U storytest -A trust -E UTF8 --no-locale --no-sync") != 0) {
        mProblem = "initdb failed: " + Tail(mDir + "/log");
        return;
    }
    {
        std::ofstream conf(mDir + "/data/postgresql.conf", std::ios::app);
        // A test cluster: nothing here must survive a crash of the machine.
        if (!durable)
            conf << "fsync = off\nsynchronous_commit = off\nfull_page_writes = off\n";
        conf << "max_connections = 300\nshared_buffers = 64MB\nlisten_addresses = '127.0.0.1'\nunix_socket_directories = '" << mDir << "'\n";
    }
    if (!Start())
        mProblem = "the cluster did not start: " + Tail(mDir + "/log");
}

// As root, the whole command with its redirection sits inside single quotes, so the log is opened
// by the unprivileged user and args must contain no single quote. Returns the exit code, or -1 if
// the shell did not exit normally.
int PostgresCluster::Run(const std::string& program, const std::string& args)
{
    std::string command = mBin + "/" + program + " " + args + " >>" + mDir + "/log 2>&1";
    if (mDropPrivileges)
        command = "setpriv --reuid=" + std::to_string(mUid) + " --regid=" + std::to_string(mGid) + " --clear-groups -- sh -c '"
            + command + "'";
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool PostgresCluster::Start()
{
    // The port is chosen once and kept over Stop and Start, so addresses already handed out stay
    // valid.
    if (mPort == 0)
        mPort = FreePort();
    return Run("pg_ctl", "-D " + mDir + "/data -l " + mDir + "/log -w -t 120 -o \"-p " + std::to_string(mPort) + "\" start") == 0;
}

bool PostgresCluster::Stop() { return Run("pg_ctl", "-D " + mDir + "/data -m fast -w -t 120 stop") == 0; }

void PostgresCluster::Shutdown()
{
    if (mDir.empty())
        return;
    // An immediate stop skips the clean shutdown, which is enough as the data is deleted next.
    // Clearing mDir afterwards makes a second call do nothing.
    if (Running())
        Run("pg_ctl", "-D " + mDir + "/data -m immediate -w -t 60 stop");
    std::error_code ec;
    fs::remove_all(mDir, ec);
    mDir.clear();
}

std::string PostgresCluster::Address(const std::string& database) const
{
    return "postgresql://storytest@127.0.0.1:" + std::to_string(mPort) + "/" + database;
}

std::string PostgresCluster::CreateDatabase()
{
    std::string name = "story" + std::to_string(++mDatabases);
    // CREATE DATABASE needs a connection to some existing database, and initdb always makes one
    // called postgres.
    PGconn* conn = PQconnectdb(Address("postgres").c_str());
    if (PQstatus(conn) == CONNECTION_OK) {
        PGresult* r = PQexec(conn, ("CREATE DATABASE " + name).c_str());
        PQclear(r);
    }
    PQfinish(conn);
    return Address(name);
}

} // namespace storetest
