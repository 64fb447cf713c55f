/*
 * Keeps two guards in database tables: one accepts a request signature once, the other blocks
 * logins after repeated failures. LoginThrottled only reads, and the rows it reads are written by
 * LoginFailed and LoginSucceeded. Each public call takes its own database lease, and the only
 * state held in memory is the time of the next cleanup.
 */
#include "server/GuardStore.h"

#include <algorithm>
#include <string_view>

namespace server {

namespace {
// 90 days: how recent a successful login from an address must be for that address to pass a block
// on the name.
constexpr int64_t kKnownAddressMs = 90LL * 24 * 3600 * 1000;
}

// Builds the throttle row's key: "an:" plus address, line break and name, "a:" plus address, or
// "n:" plus name. The prefixes keep the three counts apart in one table.
std::string GuardStore::Scope(const Rule& rule, const std::string& address, const std::string& name)
{
    // Names hold no control characters, so a line break cannot be forged into a scope.
    std::string_view kind = rule.scope;
    std::string scope = std::string(kind) + ":";
    if (kind == kAddressAndName.scope)
        return scope + address + "\n" + name;
    if (kind == kAddress.scope)
        return scope + address;
    return scope + name;
}

void GuardStore::PurgeNowAndThen(Database::Lease& c, int64_t nowMs)
{
    int64_t next = mNextPurge.load();
    // The exchange lets one thread per process win each ten-second slot; the others skip the
    // cleanup.
    if (nowMs < next || !mNextPurge.compare_exchange_strong(next, nowMs + 10'000))
        return;
    auto seen = c.Prepare("DELETE FROM seen_requests WHERE expires < ?");
    seen.Bind(1, nowMs);
    seen.Step();
    // A row goes only when its count has lapsed and its block has ended, so cleaning up cannot
    // lift a running block.
    auto failures = c.Prepare("DELETE FROM login_throttle WHERE last < ? AND blocked_until < ?");
    failures.Bind(1, nowMs - kWindowMs).Bind(2, nowMs);
    failures.Step();
}

bool GuardStore::Remember(const std::string& sign, int64_t expiresMs, int64_t nowMs)
{
    auto c = mDb.Connect();
    PurgeNowAndThen(c, nowMs);
    auto q = c.Prepare("INSERT INTO seen_requests (sign, expires) VALUES (?, ?) ON CONFLICT DO NOTHING");
    q.Bind(1, sign).Bind(2, expiresMs);
    q.Step();
    // The insert changes a row only for a new signature. A failed statement also gives false, so
    // the request counts as already seen.
    return !q.Failed() && q.Changes() == 1;
}

int64_t GuardStore::RememberedCount()
{
    auto c = mDb.Connect();
    auto q = c.Prepare("SELECT COUNT(*) FROM seen_requests");
    return q.Step() ? q.Int(0) : 0;
}

bool GuardStore::LoginThrottled(const std::string& address, const std::string& name, int64_t nowMs)
{
    auto c = mDb.Connect();
    auto blocked = [&](const Rule& rule) {
        auto q = c.Prepare("SELECT blocked_until FROM login_throttle WHERE scope = ?");
        q.Bind(1, Scope(rule, address, name));
        return q.Step() && q.Int(0) > nowMs;
    };
    if (blocked(kAddressAndName) || blocked(kAddress))
        return true;
    if (!blocked(kName))
        return false;
    // The block on a name alone is waived for an address with a recent login to that account; the
    // two blocks above have no such exception.
    auto known = c.Prepare("SELECT 1 FROM login_known k JOIN accounts a ON a.uid = k.uid "
                           "WHERE a.username = ? AND k.addr = ? AND k.seen >= ?");
    known.Bind(1, name).Bind(2, address).Bind(3, nowMs - kKnownAddressMs);
    return !known.Step();
}

void GuardStore::LoginFailed(const std::string& address, const std::string& name, int64_t nowMs)
{
    auto c = mDb.Connect();
    PurgeNowAndThen(c, nowMs);
    for (const Rule* rule : { &kAddressAndName, &kAddress, &kName }) {
        std::string scope = Scope(*rule, address, name);
        // One statement, so failures counted at once by several servers all count.
        auto count = c.Prepare("INSERT INTO login_throttle (scope, failures, last, blocked_until) VALUES (?1, 1, ?2, 0) "
                               "ON CONFLICT (scope) DO UPDATE SET failures = CASE WHEN login_throttle.last < ?3 THEN 1 "
                               "ELSE login_throttle.failures + 1 END, last = ?2 RETURNING failures");
        // A last failure older than the window restarts the count at 1 instead of adding to it.
        count.Bind(1, scope).Bind(2, nowMs).Bind(3, nowMs - kWindowMs);
        if (!count.Step())
            continue;
        int64_t failures = count.Int(0);
        if (failures < rule->freeFailures)
            continue;
        // For an address and name, failure 5 waits 15 s, failure 6 waits 30 s, and failure 11
        // would wait 960 s but is cut to 900 s. Capping the shift at 30 keeps the product within
        // 64 bits.
        int64_t steps = std::min<int64_t>(failures - rule->freeFailures, 30);
        int64_t delay = std::min(rule->maxDelayMs, rule->firstDelayMs << steps);
        // The last condition means a block is only ever extended, even when servers write out of
        // order.
        auto block = c.Prepare("UPDATE login_throttle SET blocked_until = ? WHERE scope = ? AND blocked_until < ?");
        block.Bind(1, nowMs + delay).Bind(2, scope).Bind(3, nowMs + delay);
        block.Step();
    }
}

void GuardStore::LoginSucceeded(const std::string& address, const std::string& name, int uid, int64_t nowMs)
{
    auto c = mDb.Connect();
    auto clear = c.Prepare("DELETE FROM login_throttle WHERE scope = ?");
    // Only the pair's count is cleared; the counts of the address and of the name stay, as they
    // also cover other names and other addresses.
    clear.Bind(1, Scope(kAddressAndName, address, name));
    clear.Step();
    auto known = c.Prepare("INSERT INTO login_known (uid, addr, seen) VALUES (?, ?, ?) "
                           "ON CONFLICT (uid, addr) DO UPDATE SET seen = excluded.seen");
    known.Bind(1, uid).Bind(2, address).Bind(3, nowMs);
    known.Step();
}

} // namespace server
