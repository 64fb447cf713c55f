/*
 * Writes the failure envelope once, untemplated: it never carries data, whatever the answer type.
 */
#include "net/ResponseInfo.h"

namespace netdetail {

namespace {
    struct NoData {
        DS_JSON()
    };
}

std::string FailJson(const std::string& msg)
{
    ResponseInfo<NoData> fail;
    fail.msg = msg;
    return engine::json::Write(fail);
}

} // namespace netdetail
