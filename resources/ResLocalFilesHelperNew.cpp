/*
 * Starts a single-file load for the four supported types, taking a texture's non-readable flag
 * from the request's ExtInfo text.
 */
#include "resources/ResLocalFilesHelperNew.h"

#include <algorithm>
#include <cctype>

#include "engine/core/Log.h"

namespace {
// ExtInfo carries the texture's non-readable flag; a text that is no boolean reads as false.
bool NonReadableFrom(const std::string& extInfo)
{
    // Without a flag the texture is non-readable. Case does not matter: "True" gives true, while
    // "false" or "1" gives false.
    if (extInfo.empty())
        return true;
    std::string lower(extInfo);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower == "true";
}
}

void ResLocalFilesHelperNew::DoGetSingleLocalFile(MsgResSingleFileInfo& msg)
{
    switch (msg.FileType) {
    case eFileType::Text:
    case eFileType::Audio:
    case eFileType::SpineObj: StartSingle(msg.FileType, msg.ReqInfo, msg.SingleResCallBack, true); break;
    case eFileType::Texture: StartSingle(msg.FileType, msg.ReqInfo, msg.SingleResCallBack, NonReadableFrom(msg.ExtInfo)); break;
    default: engine::Log::Error("未设定所获取文件类型" + eFileTypeName(msg.FileType)); break;
    }
}
