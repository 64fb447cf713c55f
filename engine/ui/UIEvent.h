#pragma once
#include <algorithm>
#include <functional>
#include <vector>

namespace engine {

// A list of callbacks a widget runs when something happens (a click, a new
// value). Listeners added or removed while it runs take effect next time.
template <class... Args>
class UIEvent {
public:
    using Fn = std::function<void(Args...)>;
    int AddListener(Fn fn)
    {
        int handle = mNext++;
        mListeners.push_back({ handle, std::move(fn) });
        return handle;
    }
    void RemoveListener(int handle)
    {
        std::erase_if(mListeners, [handle](const Entry& e) { return e.handle == handle; });
    }
    void RemoveAllListeners() { mListeners.clear(); }
    size_t ListenerCount() const { return mListeners.size(); }
    void Invoke(Args... args) const
    {
        auto copy = mListeners;
        for (auto& e : copy)
            if (e.fn)
                e.fn(args...);
    }

private:
    struct Entry {
        int handle;
        Fn fn;
    };
    std::vector<Entry> mListeners;
    int mNext = 1;
};

} // namespace engine
