#pragma once
#include <optional>

#include "engine/json/Json.h"
#include "net/AnswerRecords.h"

// The gate of a revive or re-read answer: the same answer's reading state
// is read as JStartRead, this reads its "payinfo" beside it.
struct JReadGate {
    std::optional<JPayInfo> payinfo;
    DS_JSON(payinfo)
};
