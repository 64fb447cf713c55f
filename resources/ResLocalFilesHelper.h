#pragma once
#include "resources/ResLocalFilesBase.h"

// The earlier local resource loader, kept for builds that still route to it:
// the same messages, but single files come only from the data directory,
// textures are always non-readable, and an audio file that gives no clip is
// never answered. Register either this or ResLocalFilesHelperNew, not both.
class ResLocalFilesHelper : public ResLocalFilesBase {
protected:
    SingleRules Rules() const override
    {
        SingleRules r;
        r.packagedFirst = false;
        r.textureLogsFullPath = false;
        r.answerAudioWithoutClip = false;
        r.packagedTextLogsPath = false;
        return r;
    }
    void DoGetSingleLocalFile(MsgResSingleFileInfo& msg) override;
};
