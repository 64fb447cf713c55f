#include "startup/entry/InitAndroidPlatform.h"

#include "platform/GroMoreAdUtils.h"

void InitAndroidPlatform::LoginSuc(const std::optional<JUserInfo>& userInfo)
{
    // The advertisement service starts for each logged-in reader.
    if (userInfo)
        GroMoreAdUtils::InitSdk(*userInfo);
}
