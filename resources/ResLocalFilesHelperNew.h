#pragma once
#include "resources/ResLocalFilesBase.h"

// The local resource loader the client routes its loads to: turns a relative
// file name into text, a texture (readable when ExtInfo says "false"), an
// audio clip or a character rig, looking in the packaged files first and in
// the data directory after.
class ResLocalFilesHelperNew : public ResLocalFilesBase {
protected:
    SingleRules Rules() const override { return {}; }
    void DoGetSingleLocalFile(MsgResSingleFileInfo& msg) override;
};
