#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "engine/core/Result.h"
#include "server/Database.h"

namespace server {

// Accounts and their login tokens. Only salted password hashes and SHA-256
// digests of tokens are stored, so a copy of the database opens no account.
class AccountStore {
public:
    explicit AccountStore(Database& db)
        : mDb(db)
    {
    }
    // Names are 1 to 32 characters without control characters; passwords 6 to 64 bytes.
    engine::Result<int> CreateUser(const std::string& username, const std::string& password);
    // The account id when the password matches.
    std::optional<int> CheckPassword(const std::string& username, const std::string& password);
    // A fresh token for the account, valid for `days`.
    std::string IssueToken(int uid, int days);
    bool TokenBelongsTo(const std::string& token, int uid);
    int ExtraSlots(int uid);
    void AddExtraSlot(int uid);
    // Removes the account and everything kept for it (tokens, reading state,
    // chapter snapshots, save slots, rewards, error reports) in one
    // transaction; false when nothing was removed.
    bool DeleteAccount(int uid);

    static engine::Status CheckUsername(const std::string& username);

private:
    Database& mDb;
};

} // namespace server
