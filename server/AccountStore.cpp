/*
 * Keeps accounts and login tokens in the database. CreateUser and CheckPassword turn a name and
 * password into an account id, IssueToken hands out a token for an id, and TokenBelongsTo checks
 * that token later. When the calling thread has a transaction open, these statements join it and
 * land or vanish with the caller's work.
 */
#include "server/AccountStore.h"

#include <chrono>

#include "server/PasswordHash.h"

namespace server {

namespace {
int64_t NowSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}
}

engine::Status AccountStore::CheckUsername(const std::string& username)
{
    if (username.empty() || username.size() > 32)
        return engine::Status::Fail("用户名长度应为1到32个字符");
    // `unsigned char` matters: as signed values, the bytes of UTF-8 text from 0x80 up would be
    // negative and count as below 0x20.
    for (unsigned char c : username)
        if (c < 0x20 || c == 0x7f)
            return engine::Status::Fail("用户名含有非法字符");
    return {};
}

engine::Result<int> AccountStore::CreateUser(const std::string& username, const std::string& password)
{
    if (auto st = CheckUsername(username); !st)
        return engine::Result<int>::Fail(st.Error());
    if (password.size() < 6 || password.size() > 64)
        return engine::Result<int>::Fail("密码长度应为6到64个字符");
    std::string hash = PasswordHash::Make(password);
    auto c = mDb.Connect();
    auto insert = c.Prepare("INSERT INTO accounts (username, pwhash, created) VALUES (?, ?, ?) "
                            "ON CONFLICT (username) DO NOTHING RETURNING uid");
    insert.Bind(1, username).Bind(2, hash).Bind(3, NowSeconds());
    // RETURNING gives a row for a new account. A taken name gives no row and no failure, which
    // tells it from a database error; the database decides, so two sign-ups at once cannot both
    // get the name.
    if (insert.Step())
        return static_cast<int>(insert.Int(0));
    if (insert.Failed())
        return engine::Result<int>::Fail("创建账号失败");
    return engine::Result<int>::Fail("用户名已存在");
}

std::optional<int> AccountStore::CheckPassword(const std::string& username, const std::string& password)
{
    // The inner braces end the lease before the slow hashing starts. uid stays 0 when no row was
    // found.
    std::string stored;
    int uid = 0;
    {
        auto c = mDb.Connect();
        auto q = c.Prepare("SELECT uid, pwhash FROM accounts WHERE username = ?");
        q.Bind(1, username);
        if (q.Step()) {
            uid = static_cast<int>(q.Int(0));
            stored = q.Text(1);
        }
    }
    // An unknown name costs the same hashing as a wrong password, so timing
    // does not tell which names exist.
    // The stand-in costs as many rounds as a real hash and matches no password;
    // made up front, it spares the first login after a start a hash of its own.
    static const std::string dummy = "pbkdf2-sha256$" + std::to_string(PasswordHash::Iterations) + "$"
        + std::string(32, '0') + "$" + std::string(64, '0');
    bool ok = PasswordHash::Verify(password, stored.empty() ? dummy : stored);
    if (!ok || uid <= 0)
        return std::nullopt;
    return uid;
}

std::string AccountStore::IssueToken(int uid, int days)
{
    std::string token = PasswordHash::RandomHex(16);
    auto c = mDb.Connect();
    // The strict < matches the >= in TokenBelongsTo: a token still counts in its last second and
    // is not purged then.
    auto purge = c.Prepare("DELETE FROM tokens WHERE expires < ?");
    purge.Bind(1, NowSeconds());
    purge.Step();
    auto insert = c.Prepare("INSERT INTO tokens (tokenhash, uid, expires) VALUES (?, ?, ?)");
    // The table gets the digest, the caller the readable token. 30 days add 2592000 seconds; the
    // int64_t factor keeps the product from overflowing an int.
    insert.Bind(1, PasswordHash::Sha256Hex(token)).Bind(2, uid).Bind(3, NowSeconds() + int64_t(days) * 86400);
    insert.Step();
    return token;
}

bool AccountStore::TokenBelongsTo(const std::string& token, int uid)
{
    if (token.empty() || uid <= 0)
        return false;
    std::string hash = PasswordHash::Sha256Hex(token);
    auto c = mDb.Connect();
    auto q = c.Prepare("SELECT uid, expires FROM tokens WHERE tokenhash = ?");
    q.Bind(1, hash);
    return q.Step() && q.Int(0) == uid && q.Int(1) >= NowSeconds();
}

int AccountStore::ExtraSlots(int uid)
{
    auto c = mDb.Connect();
    auto q = c.Prepare("SELECT extraslots FROM accounts WHERE uid = ?");
    q.Bind(1, uid);
    return q.Step() ? static_cast<int>(q.Int(0)) : 0;
}

void AccountStore::AddExtraSlot(int uid)
{
    auto c = mDb.Connect();
    // Counted up inside the statement, so two additions at once do not lose one.
    auto q = c.Prepare("UPDATE accounts SET extraslots = extraslots + 1 WHERE uid = ?");
    q.Bind(1, uid);
    q.Step();
}

bool AccountStore::DeleteAccount(int uid)
{
    if (uid <= 0)
        return false;
    // A return before Commit lets the destructor of `tx` undo the deletes done so far. Inside a
    // caller's transaction this is a savepoint, and the outer commit has the last word.
    auto tx = mDb.Begin();
    auto& c = tx.Connection();
    // The account row goes last: the other tables refer to it.
    const char* tables[] = { "tokens", "reader_state", "chapter_entry", "save_slots", "rewards", "error_reports", "login_known" };
    for (const char* table : tables) {
        // A table name cannot be bound as a value, so it comes from the fixed list above.
        auto q = c.Prepare(std::string("DELETE FROM ") + table + " WHERE uid = ?");
        q.Bind(1, uid);
        q.Step();
        if (q.Failed())
            return false;
    }
    auto account = c.Prepare("DELETE FROM accounts WHERE uid = ?");
    account.Bind(1, uid);
    account.Step();
    if (account.Failed() || account.Changes() == 0)
        return false;
    return tx.Commit();
}

} // namespace server
