#pragma once
// Every story record, for code that uses many of them.
#include "story/ChapterRecords.h"
#include "story/Constant.h"
#include "story/ContentRecords.h"
#include "story/JGameDataMaps.h"
#include "story/JMapDataBase.h"
#include "story/ReadingRecords.h"
#include "story/StoreRecords.h"
#include "story/StoryConfig.h"
#include "story/StoryEnums.h"
#include "story/UpdateRecords.h"
#include "story/UserRecords.h"
