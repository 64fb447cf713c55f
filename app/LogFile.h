#pragma once
#include <memory>
#include <string>

namespace spdlog {
class logger;
}

// Copies the engine log into a file of the data folder, with times.
class LogFile {
public:
    explicit LogFile(const std::string& path);
    ~LogFile();
    bool IsOpen() const { return static_cast<bool>(mLogger); }

private:
    std::shared_ptr<spdlog::logger> mLogger;
    int mHandle = 0;
};
