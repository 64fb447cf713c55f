#pragma once

namespace engine {

// What the frame loop needs from a platform: a clock, input, drawing.
class Backend {
public:
    virtual ~Backend() = default;
    // Real (or simulated) seconds since the backend started.
    virtual double NowSeconds() = 0;
    virtual void Sleep(double seconds) = 0;
    // Reads input and window events and hands them to the engine.
    virtual void PollEvents() { }
    virtual bool IsHeadless() const = 0;
};

} // namespace engine
