/*
 * Gathers the query values common to requests and signs them. The constructor takes device and
 * version values from NetEnvironment, while ToString adds user, token and time and leaves the
 * signature in CSign.
 */
#include "net/CommonInfos.h"

#include "net/NetEnvironment.h"
#include "net/payload/RequestSign.h"

CommonInfos::CommonInfos(int cmdCode)
    : cmd(cmdCode)
{
    const NetEnvironment& env = NetEnvironment::Instance();
    chl = env.Channel;
    novelid = env.NovelId;
    vc = env.GetVersionCode();
    vn = env.GetVersionName();
    mid = env.GetDeviceId();
    sys = RequestSign::CleanSystem(env.GetOperatingSystem());
    model = RequestSign::CleanModel(env.GetDeviceModel());
    // Until the configuration is loaded lineid stays empty, which differs from the 0 set outside a
    // DLC.
    if (env.GetIsConfigLoaded())
        lineid = env.GetIsDlc() ? env.GetDlcId() : 0;
}

std::string CommonInfos::Agent() const { return RequestSign::UserAgent(vn, chl, sys, model); }

std::string CommonInfos::appkey() const { return NetEnvironment::Instance().AppKey; }

int64_t CommonInfos::RequestTime()
{
    const NetEnvironment& env = NetEnvironment::Instance();
    // A local clock of 10000 with a gap of 400 gives 9600.
    return env.GetNowMilliseconds() - env.GetServerTimeGap();
}

std::string CommonInfos::ToString()
{
    const NetEnvironment& env = NetEnvironment::Instance();
    // Without a loaded configuration the earlier uid is kept.
    if (env.GetIsConfigLoaded()) {
        auto user = env.GetUserId();
        uid = user ? std::to_string(*user) : "0";
    }
    mLastTime = RequestTime();
    RequestSign::Values v;
    v.cmd = cmd;
    v.uid = uid;
    v.ot = ot;
    v.novelid = novelid;
    v.vc = vc;
    v.vn = vn;
    v.chl = chl;
    v.mid = mid;
    v.sys = sys;
    v.model = model;
    v.lineid = lineid;
    v.token = env.GetUserToken();
    v.sc = env.GetSubChannel();
    v.time = mLastTime;
    std::string signedPart = RequestSign::SignedPart(v);
    // Signature and query come from the same values, so their times agree.
    CSign = RequestSign::Sign(signedPart, env.AppKey);
    return RequestSign::Query(v);
}
