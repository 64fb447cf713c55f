#pragma once
#include <cstdint>
#include <optional>
#include <string>

// One row of the read log: a node the signed-in reader has read.
struct JReadLog {
    std::optional<int32_t> uid;
    std::optional<int32_t> novelid;
    int32_t conid = 0;
    std::optional<int32_t> rootchapterid;
    int32_t chapterid = 0;
    int32_t type = 0;
    std::optional<int32_t> roleid;
    std::optional<int32_t> conindex;
    std::optional<int32_t> branchid;
    std::string cont;
    std::string rolename;
    std::string ext;
    // The row's id in the table (not a column of it); 0 for a row not read from it.
    int64_t rowid = 0;
};
