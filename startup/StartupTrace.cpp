#include "startup/StartupTrace.h"

#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/core/Log.h"

namespace StartupTrace {

namespace {
std::atomic<bool> gOn { false };
// The steady clock's reading when the process began.
std::chrono::steady_clock::time_point gLaunch;

// How long ago the process began, from its start time in /proc (in clock
// ticks since boot, so to 10 ms or so); 0 when that cannot be read.
double SecondsSinceProcessStart()
{
    std::ifstream in("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto close = text.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    // After the name: state is field 3, starttime field 22.
    for (int i = 3; i < 22 && fields >> field; ++i) { }
    unsigned long long ticks = 0;
    if (!(fields >> ticks))
        return 0;
    timespec boot {};
    if (clock_gettime(CLOCK_BOOTTIME, &boot) != 0)
        return 0;
    const double now = double(boot.tv_sec) + double(boot.tv_nsec) / 1e9;
    const double started = double(ticks) / double(sysconf(_SC_CLK_TCK));
    return now > started ? now - started : 0;
}

void Write(std::string_view step)
{
    char figure[32];
    std::snprintf(figure, sizeof figure, "%.1f", SinceLaunchMs());
    engine::Log::Info(std::string("启动计时 +") + figure + " ms：" + std::string(step));
}
} // namespace

void Begin()
{
    const double before = SecondsSinceProcessStart();
    gLaunch = std::chrono::steady_clock::now() - std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(before));
    gOn = true;
    Write("main");
}

bool On() { return gOn.load(std::memory_order_relaxed); }

void Mark(std::string_view step)
{
    if (On())
        Write(step);
}

void End(std::string_view step)
{
    if (!On())
        return;
    Write(step);
    gOn = false;
}

double SinceLaunchMs()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - gLaunch).count();
}

} // namespace StartupTrace
