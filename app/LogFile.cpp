/*
 * Forwards engine log messages to a spdlog file while the object lives; if the file cannot be
 * opened, the program runs on without it.
 */
#include "app/LogFile.h"

#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/spdlog.h>

#include "engine/core/Log.h"

LogFile::LogFile(const std::string& path)
{
    try {
        // True empties an existing file; a name already registered throws, like a failed open.
        mLogger = spdlog::basic_logger_mt("client", path, true);
        mLogger->set_pattern("%Y-%m-%d %H:%M:%S.%e [%l] %v");
        // Info lines may stay buffered until a warning or worse, or the destructor.
        mLogger->flush_on(spdlog::level::warn);
    } catch (const spdlog::spdlog_ex& e) {
        engine::Log::Warning(std::string("log file not opened: ") + e.what());
        return;
    }
    auto logger = mLogger;
    mHandle = engine::Log::Subscribe([logger](engine::eLogLevel level, const std::string& text) {
        switch (level) {
        case engine::eLogLevel::Info: logger->info(text); break;
        case engine::eLogLevel::Warning: logger->warn(text); break;
        case engine::eLogLevel::Error: logger->error(text); break;
        case engine::eLogLevel::Exception: logger->critical(text); break;
        }
    });
}

LogFile::~LogFile()
{
    // Still 0 when opening failed before subscribing.
    if (mHandle)
        engine::Log::Unsubscribe(mHandle);
    if (mLogger) {
        mLogger->flush();
        // Frees the registered name for a later LogFile.
        spdlog::drop("client");
    }
}
