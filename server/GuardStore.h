#pragma once
#include <atomic>
#include <cstdint>
#include <string>

#include "server/Database.h"

namespace server {

// What the request checks must remember across requests, kept in the store
// so that every server sharing it, and a server after a restart, sees the
// same: the signatures already used, and failed logins.
class GuardStore {
public:
    explicit GuardStore(Database& db)
        : mDb(db)
    {
    }

    // True the first time a signature is presented; false when any server has
    // seen it before (a replay). Kept until expiresMs, after which the time
    // check refuses the request anyway.
    bool Remember(const std::string& sign, int64_t expiresMs, int64_t nowMs);

    // Failed logins are counted per client address and name, per address and
    // per name. Past a few failures the count blocks further attempts for a
    // while, the while doubling with each failure: an address that guesses one
    // name waits long, an address that tries many names too, and a name under
    // a flood from many addresses waits briefly, except from an address its
    // owner has logged in from, so the owner is never locked out by others.
    struct Rule {
        const char* scope;
        int freeFailures;
        int64_t firstDelayMs;
        int64_t maxDelayMs;
    };
    static constexpr int64_t kWindowMs = 15 * 60 * 1000; // a count ends after this long without a failure
    static constexpr Rule kAddressAndName { "an", 5, 15'000, 15 * 60'000 };
    static constexpr Rule kAddress { "a", 20, 15'000, 15 * 60'000 };
    static constexpr Rule kName { "n", 50, 5'000, 60'000 };

    bool LoginThrottled(const std::string& address, const std::string& name, int64_t nowMs);
    void LoginFailed(const std::string& address, const std::string& name, int64_t nowMs);
    void LoginSucceeded(const std::string& address, const std::string& name, int uid, int64_t nowMs);

    // Rows of remembered signatures (for tests and monitoring).
    int64_t RememberedCount();

private:
    void PurgeNowAndThen(Database::Lease& c, int64_t nowMs);
    static std::string Scope(const Rule& rule, const std::string& address, const std::string& name);

    Database& mDb;
    std::atomic<int64_t> mNextPurge { 0 };
};

} // namespace server
