/*
 * Gathers descriptive strings from Linux system files and keeps a random installation id on disk.
 * An unreadable file yields an empty string, and the methods then fall back to whatever else they
 * have.
 */
#include "engine/platform/DeviceInfo.h"

#include <sys/utsname.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "engine/platform/AtomicFile.h"

namespace engine {

namespace {
std::string FirstLine(const std::string& path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r'))
        line.pop_back();
    return line;
}
}

std::string DeviceInfo::DeviceModel()
{
    std::string vendor = FirstLine("/sys/class/dmi/id/sys_vendor");
    std::string product = FirstLine("/sys/class/dmi/id/product_name");
    // Joins the parts that exist, so an empty vendor with product "X1" gives "X1" without a
    // leading blank.
    std::string model = vendor.empty() ? product : (product.empty() ? vendor : vendor + " " + product);
    return model.empty() ? std::string("PC") : model;
}

std::string DeviceInfo::OperatingSystem()
{
    std::string pretty;
    std::ifstream in("/etc/os-release");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("PRETTY_NAME=", 0) == 0) {
            // 12 is the length of "PRETTY_NAME=". The size test below matters for a lone quote,
            // which is both front and back.
            pretty = line.substr(12);
            if (pretty.size() >= 2 && pretty.front() == '"' && pretty.back() == '"')
                pretty = pretty.substr(1, pretty.size() - 2);
        }
    }
    utsname uts {};
    uname(&uts);
    std::string kernel = std::string(uts.sysname) + " " + uts.release;
    return pretty.empty() ? kernel : pretty + " (" + kernel + ")";
}

std::string DeviceInfo::DeviceUniqueIdentifier(const std::string& dataDirectory)
{
    std::string path = dataDirectory + "/device-id";
    std::string kept = FirstLine(path);
    // Any other length counts as no id, so a missing or cut-off file leads to a new one.
    if (kept.size() == 32)
        return kept;
    std::random_device random;
    static const char* hex = "0123456789abcdef";
    std::string id;
    // Each digit takes the low four bits of one draw, so the 32 digits carry 128 bits.
    for (int i = 0; i < 32; ++i)
        id += hex[random() & 15];
    std::error_code ec;
    std::filesystem::create_directories(dataDirectory, ec);
    (void)AtomicFile::Write(path, id + "\n");
    return id;
}

} // namespace engine
