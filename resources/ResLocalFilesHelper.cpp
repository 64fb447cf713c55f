#include "resources/ResLocalFilesHelper.h"

#include "engine/core/Log.h"

void ResLocalFilesHelper::DoGetSingleLocalFile(MsgResSingleFileInfo& msg)
{
    switch (msg.FileType) {
    // FIXME: on Windows, MP3 bodies go to the worker-thread MP3 decoder
    // (ResThreadAudioClipLoader) rather than the engine's decoder; this build
    // decodes every format itself, as the other platforms do.
    case eFileType::Text:
    case eFileType::Audio:
    case eFileType::SpineObj:
    case eFileType::Texture: StartSingle(msg.FileType, msg.ReqInfo, msg.SingleResCallBack, true); break;
    default: engine::Log::Error("未设定所获取文件类型" + eFileTypeName(msg.FileType)); break;
    }
}
