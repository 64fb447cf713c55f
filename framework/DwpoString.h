/*
 * Keeps the client's Chinese messages as string literals, which live as long as the program, so
 * their pointers can be stored freely. Colour tags appear only in the GUIDE_ texts, which
 * therefore need a rich-text label. DELETE_ACCOUNT_TIP is the one text with a hole and should pass
 * through Format before it is shown.
 */
#pragma once
#include <string>
#include <string_view>

// The fixed texts the reader sees. Texts with colour tags are rich text.
struct DwpoString {
    static constexpr const char* READ_STORE = "要读取整个存档，请确认";
    static constexpr const char* READ_STORE_FAIL = "读档失败";
    static constexpr const char* SAVE_STORE_FAIL = "存档失败";
    // Warns that overwriting a save cannot be undone, so it belongs before the write.
    static constexpr const char* SAVE_STORE_COVER_TIP = "要覆盖原来的存档，覆盖后无法撤销，请确认。";
    static constexpr const char* DEBRIS_EMPTY_TIP = "还没有收集到记忆碎片，记得留意对话中的内容线索。";
    static constexpr const char* REASON_NOTE_EMPTY_TIP = "还没有成功推理出有用的信息，请继续努力哦。";
    static constexpr const char* MAP_EMPTY_TIP = "暂无解锁人物，请继续玩一会儿哦~";
    static constexpr const char* NET_ERROR_TIP = "网络异常，请稍后重试哦~";
    // Blames the server, whereas NET_ERROR_TIP blames the network and NOTCONNECT_TIP asks the
    // reader to check the connection.
    static constexpr const char* NET_NOTCONNECT_TIP = "服务器异常，请稍等后重试哦~";
    static constexpr const char* NOTCONNECT_TIP = "请检查当前的网络链接";
    // States a minimum of two fragments; GUIDE_REASON and MULTI_OPTION_LESS_SELECT_TIP name the
    // same minimum, so a changed rule touches all of them.
    static constexpr const char* EMTYP_DEBRIS_SEL_TIP = "至少勾选两个碎片噢~";
    static constexpr const char* ANALYSIS_FAIL = "分析失败，请重试";
    static constexpr const char* LOCK_DIALY_TIP = "笔记功能暂未解锁";
    static constexpr const char* EMPTY_LOG_TIP = "没有更多日志数据了噢";
    static constexpr const char* DATA_ERROR = "数据错误";
    // Tells the reader that starting over deletes the current reading progress.
    static constexpr const char* RESTART_TIP = "从头开始会删除目前的阅读进度，是否确定从头开始？";
    // Ends in a colon, leaving room for the error detail after it.
    static constexpr const char* START_READ_ERROR_TIP = "获取阅读信息错误：";
    // Tells the reader that the order of the chosen options matters, not just their number.
    static constexpr const char* GUIDE_MULTI_OPTION = "请选择<color=#DB0000>两个或以上的选项</color>，并注意<color=#DB0000>顺序排列</color>";
    static constexpr const char* GUIDE_ASK = "限定时间内，<color=#DB0000>点击碎片</color>进行辩驳，辩驳失败<color=#DB0000>即重来</color>";
    static constexpr const char* GUIDE_ATTR = "<color=#DB0000>精神力</color>过低会导致<color=#DB0000>死亡</color>；<color=#DB0000>好感度</color>高低会产生<color=#DB0000>不同的支线和结局</color>";
    static constexpr const char* GUIDE_DEBRIS = "<color=#DB0000>点击确定</color>，收集记忆碎片";
    static constexpr const char* GUIDE_REASON = "请选择<color=#DB0000>两个或两个以上的线索进行推理</color>";
    // Promises that cancel quits and confirm retries, so the dialog's buttons have to act that
    // way.
    static constexpr const char* CHECkUPDATE_FAIL_TIP = "检查更新失败了噢~，是否进行重试，按取消退出";
    // Same wording as the constant above but separate; an edit to one does not reach the other.
    static constexpr const char* CHECkUPDATE_FAIL_TIP_BEST = "检查更新失败了噢~，是否进行重试，按取消退出";
    static constexpr const char* MULTI_OPTION_LESS_SELECT_TIP = "多选至少选择两个选项噢";
    static constexpr const char* GET_PROP_FAIL = "道具图片获取失败";
    static constexpr const char* PROP_URL_EMPTY = "道具图片地址为空";
    static constexpr const char* LOGIN_SUC = "登录成功";
    static constexpr const char* SAVE_STORE_SUC = "存档成功";
    static constexpr const char* USER_NUMBER_NULL = "账号不能为空";
    static constexpr const char* USER_PASS_NULL = "密码不能为空";
    static constexpr const char* FAILE_JSON_PARSE = "数据解析失败";
    static constexpr const char* FAILE_NET_ERROR = "网络请求错误";
    static constexpr const char* RELIVE_FAIL = "复活失败";
    static constexpr const char* UNLOCK_STORE_FAIL = "解锁存档失败";
    static constexpr const char* GET_STORE_LIST_FAIL = "获取存档列表失败";
    static constexpr const char* FAIL_GET_TIP = "获取提示失败";
    static constexpr const char* EXIT_TIP = "谜团尚未解开，你要离开了吗？";
    static constexpr const char* FIRST_LOGIN_NET_TIP = "游戏过程中将会联网自动保存进度数据，以防丢失阅读进度。";
    static constexpr const char* ME = "我";
    static constexpr const char* GOHOME_TIP = "是否确定回到主界面？";
    static constexpr const char* PACKAGE_DATA_NOT_FULL = "安装包数据不完整，请重新下载安装";
    static constexpr const char* PACKAGE_CONFIG_NOT_FULL = "安装包配置不完整，请重新下载安装";
    static constexpr const char* PACKAGE_CONFIG_PARSE_FAIL = "安装包配置解析失败，请重新下载安装";
    // Unlike the three package texts above, this one asks for an uninstall before the new
    // download.
    static constexpr const char* PACKAGE_DATA_FAIL = "安装包数据出现错误，请卸载后重新下载安装";
    static constexpr const char* SHARE_SUC = "分享成功";
    static constexpr const char* GET_SHARE_PIC_FAIL = "获取分享图片失败";
    // Says the same as GET_PROP_FAIL in a different word order.
    static constexpr const char* GET_PROP_PIC_FAIL = "获取道具图片失败";
    static constexpr const char* NOT_LOGIN_TIP = "请先登录噢~";
    // {0}: which confirmation it is, 1 or 2.
    static constexpr const char* DELETE_ACCOUNT_TIP = "删除账号数据是一个不可逆的行为，请进行两次确认你是否需要删除账号数据，当前为第{0}次确认，是否确认删除？";

    // Replaces every "{0}" of a fixed text by `arg`.
    static std::string Format(std::string_view text, std::string_view arg);
    // Writes the number in decimal: DELETE_ACCOUNT_TIP with 1 reads "当前为第1次确认".
    static std::string Format(std::string_view text, int arg) { return Format(text, std::to_string(arg)); }
};
