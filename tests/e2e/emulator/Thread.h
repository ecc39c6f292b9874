#pragma once
// A thread of the case's own, which runs body. By default the end of the thread's scope waits
// for body to end, since body may use what the case keeps on its stack. A case that holds the
// thread inside the plug-in for good, or ends it itself, leaves it to the process instead: its
// scope then ends, on a failed check too, without waiting for a thread that never returns.

#include <windows.h>

#include <functional>
#include <utility>

namespace e2e {

class Thread {
  public:
    enum class AtScopeEnd { join, leave };

    explicit Thread(std::function<void()> body, AtScopeEnd atEnd = AtScopeEnd::join)
        : body_(std::move(body)), atEnd_(atEnd) {
        handle_ = CreateThread(nullptr, 0, &Thread::Start, this, 0, nullptr);
    }
    ~Thread() {
        if (atEnd_ == AtScopeEnd::join) Join();
        if (handle_ != nullptr) CloseHandle(handle_);
    }
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    bool Started() const { return handle_ != nullptr; }
    HANDLE Handle() const { return handle_; }
    // Waits for body to end.
    void Join() {
        if (handle_ == nullptr) return;
        WaitForSingleObject(handle_, INFINITE);
        CloseHandle(handle_);
        handle_ = nullptr;
    }

  private:
    static DWORD WINAPI Start(void* self) {
        static_cast<Thread*>(self)->body_();
        return 0;
    }
    std::function<void()> body_;
    AtScopeEnd atEnd_;
    HANDLE handle_ = nullptr;
};

}  // namespace e2e
