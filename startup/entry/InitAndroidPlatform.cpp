#include "startup/entry/InitAndroidPlatform.h"

void InitAndroidPlatform::LoginSuc(const std::optional<JUserInfo>& userInfo)
{
    // FIXME: the advertisement SDK starts here for a logged-in reader once
    // rewarded advertisements exist.
}
