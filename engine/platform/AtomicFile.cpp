/*
 * Replaces whole files through POSIX calls and reads them back through a stream. A write clears
 * the leftovers of earlier attempts, fills a uniquely named sibling file and only then swaps it
 * in, so a failure before the rename leaves the target untouched. Write errors carry the system's
 * errno text.
 */
#include "engine/platform/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace engine {

namespace {
constexpr std::string_view kTempMarker = ".tmp.";

// Reads errno, so it has to run before any cleanup call that could overwrite it.
std::string ErrnoText(const std::string& what, const std::string& path)
{
    return what + " " + path + ": " + std::strerror(errno);
}

// Temporary files of earlier writes that died before their rename.
void RemoveStaleTemps(const fs::path& target)
{
    std::error_code ec;
    fs::path dir = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    std::string prefix = target.filename().string() + std::string(kTempMarker);
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        // The size test demands at least one character after the prefix: for the target "a.json",
        // "a.json.tmp.x1Y2z3" is removed while "a.json.tmp." stays.
        if (name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0)
            fs::remove(it->path(), ec);
    }
}

bool WriteAll(int fd, std::string_view content)
{
    const char* p = content.data();
    size_t left = content.size();
    while (left > 0) {
        // A call may accept fewer bytes than asked, so the loop resumes behind the part taken: if
        // 60 of 100 bytes go out, 40 remain.
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}
}

Status AtomicFile::Write(const std::string& path, std::string_view content)
{
    fs::path target(path);
    RemoveStaleTemps(target);
    // The file sits beside the target because rename cannot cross file systems. mkstemp fills in
    // the X's in place, so tmpl then holds the real name.
    std::string tmpl = path + std::string(kTempMarker) + "XXXXXX";
    int fd = ::mkstemp(tmpl.data());
    if (fd < 0)
        return Status::Fail(ErrnoText("cannot create a temporary file beside", path));
    auto abandon = [&](std::string error) {
        ::close(fd);
        ::unlink(tmpl.c_str());
        return Status::Fail(std::move(error));
    };
    if (!WriteAll(fd, content))
        return abandon(ErrnoText("cannot write", tmpl));
    // Without this flush the rename could reach the disk before the data does.
    if (::fsync(fd) != 0)
        return abandon(ErrnoText("cannot flush", tmpl));
    // mkstemp makes the file private, and it stays so: the configuration
    // holds the reader's login token.
    ::fchmod(fd, 0600);
    // The descriptor must not be closed twice, so this failure only unlinks and does not go
    // through abandon.
    if (::close(fd) != 0) {
        ::unlink(tmpl.c_str());
        return Status::Fail(ErrnoText("cannot close", tmpl));
    }
    if (BeforeRenameForTests) {
        if (Status s = BeforeRenameForTests(); !s)
            return s; // the temporary file stays, as after a crash
    }
    if (::rename(tmpl.c_str(), path.c_str()) != 0) {
        std::string error = ErrnoText("cannot replace", path);
        ::unlink(tmpl.c_str());
        return Status::Fail(error);
    }
    // A bare file name has no parent path; its folder is the current one.
    std::string dir = target.parent_path().empty() ? "." : target.parent_path().string();
    int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return {};
}

Result<std::string> AtomicFile::Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return Result<std::string>::Fail("cannot open " + path);
    std::ostringstream text;
    text << in.rdbuf();
    // An empty file sets no bad bit on the input, so it reads as an empty string and not as an
    // error.
    if (in.bad())
        return Result<std::string>::Fail("cannot read " + path);
    return text.str();
}

} // namespace engine
