#pragma once
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/Log.h"
#include "engine/media/AudioClip.h"

// A keyed cache of loaded objects that also lets one caller wait for an
// entry that is still loading. It never starts a load: its owner requests
// keys (IsHadSendReq records them) and adds what arrives. T is a shared
// pointer; a null one counts as absent.
template <class K, class T>
class CacheContainer {
public:
    using CallBack = std::function<void(T)>;

    std::map<K, T> mDicTree;
    std::map<K, CallBack> MissionPool;
    std::vector<K> mHadSendReqList;
    std::vector<K> mFailedList;
    // Keys whose waiter is to be told of a failed load.
    std::vector<K> mToldOfFailure;

    // Keeps the first entry of a key; a waiting callback gets the new entry.
    void AddRes(const K& k, T t)
    {
        if (IsPresent(k)) {
            engine::Log::Error("已存在key=" + Text(k) + "的资源");
            return;
        }
        mDicTree[k] = t;
        CheckMision(k, t);
    }

    // Whether a load was already sent for k; asking records it.
    bool IsHadSendReq(const K& k)
    {
        if (std::find(mHadSendReqList.begin(), mHadSendReqList.end(), k) != mHadSendReqList.end())
            return true;
        mHadSendReqList.push_back(k);
        return false;
    }

    T GetRes(const K& k) const
    {
        auto it = mDicTree.find(k);
        return it == mDicTree.end() ? T {} : it->second;
    }

    // Calls back at once when k is present, otherwise when it arrives (if it does).
    void TryGetResWhileCacheDone(const K& k, CallBack callBack)
    {
        if (IsPresent(k)) {
            if (callBack)
                callBack(mDicTree[k]);
            return;
        }
        PushMission(k, std::move(callBack));
    }

    // Like TryGetResWhileCacheDone, but a load that failed (before or after
    // the call) answers with a null entry: for a waiter that must go on
    // either way, such as automatic reading waiting for a voice to end.
    void TryGetResOrFailure(const K& k, CallBack callBack)
    {
        if (IsPresent(k)) {
            if (callBack)
                callBack(mDicTree[k]);
            return;
        }
        if (std::find(mFailedList.begin(), mFailedList.end(), k) != mFailedList.end()) {
            if (callBack)
                callBack(T {});
            return;
        }
        PushMission(k, std::move(callBack));
        mToldOfFailure.push_back(k);
    }

    // The load of k failed; a waiter that asked to hear of it gets a null entry.
    void MarkFailed(const K& k)
    {
        if (IsPresent(k))
            return;
        if (std::find(mFailedList.begin(), mFailedList.end(), k) == mFailedList.end())
            mFailedList.push_back(k);
        auto told = std::find(mToldOfFailure.begin(), mToldOfFailure.end(), k);
        if (told == mToldOfFailure.end())
            return;
        mToldOfFailure.erase(told);
        CheckMision(k, T {});
    }

    // One waiter per key: a new one replaces the old, which is never called.
    void PushMission(const K& k, CallBack callBack)
    {
        if (auto it = MissionPool.find(k); it != MissionPool.end()) {
            engine::Log::Error("重复请求时会将上一个请求移除，只返回最后一个请求");
            MissionPool.erase(it);
        }
        std::erase(mToldOfFailure, k);
        MissionPool[k] = std::move(callBack);
    }

    void CheckMision(const K& k, const T& t)
    {
        auto it = MissionPool.find(k);
        if (it == MissionPool.end())
            return;
        // Out of the pool before the call, so the callback may wait again.
        CallBack callBack = std::move(it->second);
        MissionPool.erase(it);
        if (callBack)
            callBack(t);
    }

    // Audio gives its samples back; everything else only leaves the map, and
    // goes when its last holder lets go.
    void UnloadRes(T& t)
    {
        if constexpr (std::is_same_v<T, std::shared_ptr<engine::AudioClip>>) {
            // FIXME: release the clip's samples once clips can drop their data;
            // until then the clip is freed with its last holder.
        }
        t.reset();
    }

    // Drops every entry; requests still loading are named in the error log,
    // and their waiting callbacks stay.
    void UnLoadAllRes()
    {
        std::vector<K> keys;
        for (const auto& [k, t] : mDicTree)
            keys.push_back(k);
        for (const K& k : keys) {
            if (IsPresent(k)) {
                std::erase(mHadSendReqList, k);
                UnloadRes(mDicTree[k]);
            }
            mDicTree.erase(k);
        }
        for (const K& k : mHadSendReqList)
            engine::Log::Error(Text(k) + " 还加载未完成");
        mFailedList.clear();
        mToldOfFailure.clear();
    }

private:
    bool IsPresent(const K& k) const
    {
        auto it = mDicTree.find(k);
        return it != mDicTree.end() && it->second;
    }
    static std::string Text(const K& k)
    {
        if constexpr (std::is_convertible_v<K, std::string>)
            return k;
        else
            return std::to_string(k);
    }
};
