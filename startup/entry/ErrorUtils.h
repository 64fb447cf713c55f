#pragma once
#include <string>

#include "framework/UIBase.h"

namespace engine {
class Label;
class Button;
}

// The error reporter: every exception in the engine log becomes a report on
// screen, a line group in the day's error-log file and a report to the server.
class ErrorUtils : public UIBase {
public:
    bool IsHandler = true;
    std::string mLogFileDict;
    engine::Label* mTVText = nullptr;
    engine::Button* mBtnQuit = nullptr;

    ~ErrorUtils() override;
    void Start() override;
    void OnDestroy() override;
    bool OpenFadeTranlate() const override { return false; }

    // The report of one exception, as shown and written.
    static std::string BuildReport(const std::string& message, const std::string& stackTrace, const std::string& localTime);
    // The calling thread's stack, one frame a line ("#3 Fn(args) (module+0x1f)"),
    // without the logger's own frames; at most MAX_STACK_FRAMES lines and
    // MAX_STACK_BYTES bytes. Names need the program's symbols exported
    // (-rdynamic); without them frames show module and offset.
    static std::string CaptureStack();
    static constexpr int MAX_STACK_FRAMES = 32;
    static constexpr size_t MAX_STACK_BYTES = 4096;
    const std::string& LastReport() const { return mLastReport; }

private:
    void Handle(const std::string& message, const std::string& stack);
    int mSubscription = 0;
    std::string mLastReport;
    int mMainThread = 0;
    bool mHandling = false;
};
