/*
 * Takes one batch of reader events, hands it to the analytics store under the request's uid, and
 * answers with the stored and skipped counts.
 */
#include "server/GameService.h"

namespace server {

namespace {
// The answer of 60900: how many events of the batch were kept.
struct JAnalyticsBatch {
    int stored = 0;
    int skipped = 0;
    DS_JSON(stored, skipped)
};
}

ApiReply GameService::CollectAnalytics(Context& ctx)
{
    const std::string& batch = ctx.params.Text("batch");
    const std::string& events = ctx.params.Text("events");
    // An empty or over-long batch name is refused here, before the store is called.
    if (batch.empty() || batch.size() > AnalyticsStore::kMaxBatchName)
        return ApiReply::Fail(eApiCode::BAD_PARAMS, "参数格式错误: batch");
    if (events.empty())
        return ApiReply::Fail(eApiCode::BAD_PARAMS, "统计内容为空");
    auto outcome = mAnalytics.AddBatch(ctx.uid, batch, events, ctx.nowMs);
    if (outcome.failed)
        return ApiReply::Fail(eApiCode::BAD_DATA, "统计保存失败");
    JAnalyticsBatch answer;
    answer.stored = outcome.stored;
    answer.skipped = outcome.skipped;
    // A duplicate batch still counts as success; only the message differs.
    return ApiReply::Ok(answer, outcome.duplicate ? "已收到" : "");
}

} // namespace server
