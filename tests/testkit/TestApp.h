/*
 * Gives engine tests a fixture with a simulated clock, captured log lines and scratch folders.
 * SetUp hands the fixture's backend to the engine singleton and TearDown resets the engine, so
 * tests drive time through RunFrames, RunFor and RunUntil.
 */
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"

namespace testkit {

// Collects engine log lines while it lives.
class LogCapture {
public:
    struct Line {
        engine::eLogLevel level;
        std::string text;
    };
    LogCapture();
    ~LogCapture();
    std::vector<Line> Lines() const;
    bool Contains(const std::string& fragment) const;
    bool Contains(engine::eLogLevel level, const std::string& fragment) const;
    int Count(const std::string& fragment) const;
    void Clear();

private:
    int mHandle;
    // Mutable so that the const queries can lock it.
    mutable std::mutex mMutex;
    std::vector<Line> mLines;
};

// A fresh engine on the headless backend with the simulated clock.
class EngineTest : public ::testing::Test {
protected:
    // A derived fixture that overrides this calls it first, as BusTest does, since nodes created
    // before the reset would belong to the previous engine state.
    void SetUp() override;
    void TearDown() override;

    void RunFrames(int n) { backend.RunFrames(n); }
    void RunFor(double seconds) { backend.RunFor(seconds); }
    template <class Pred>
    bool RunUntil(Pred done, double timeoutSeconds = 10) { return backend.RunUntil(done, timeoutSeconds); }
    engine::Node* Root() { return engine::Engine::Instance().Root(); }

    // The engine holds its address; as a member it is destroyed only after TearDown has reset the
    // engine.
    engine::HeadlessBackend backend { engine::HeadlessBackend::eClock::Simulated };
    LogCapture log;
};

// A scratch folder removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::string& Path() const { return mPath; }
    // Only builds the path; no file is created.
    std::string File(const std::string& name) const { return mPath + "/" + name; }

private:
    std::string mPath;
};

} // namespace testkit
