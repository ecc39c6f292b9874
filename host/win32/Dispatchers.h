#pragma once
// What the patched call sites call: small stubs of machine code in memory of our own, outside
// this DLL. A stub calls the host's function itself, then this DLL's handlers through a
// pointer that unload clears first, and hands the host its function's result. A game thread
// therefore never runs, nor returns into, code of this DLL except inside a handler, and unload
// waits for those; the stubs stay behind for the next load to take up again.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "host/Attach.h"
#include "host/HostTypes.h"
// The region the stubs live in; ServedByAnotherCopy, which the start-up asks before it takes
// any, is there too.
#include "host/win32/StubRegion.h"

namespace host::win32 {

// What a stub asks before it runs this copy's handlers for a site: whether this copy still
// serves (host/win32/SiteWatch.h).
class SiteGuard {
  public:
    virtual bool Serving(std::size_t siteIndex) = 0;

  protected:
    ~SiteGuard() = default;
};

// The kept stub region of this process, found again at the next load or made at the first
// Take; held by one loaded copy at a time.
class ProcessStubs final : public SiteStubs {
  public:
    ProcessStubs() = default;
    ProcessStubs(const ProcessStubs&) = delete;
    ProcessStubs& operator=(const ProcessStubs&) = delete;

    std::optional<Stub> Take(std::size_t siteIndex, HostAddress target) override;
    void Give(std::size_t siteIndex, bool stillCalled) override;
    std::optional<HostAddress> KeptStubFunction(std::size_t siteIndex, HostAddress target) override;
    // After every stub was given back: waits for handlers still running on other threads to
    // return, then lets the region go to the next load.
    void Close();
    // The code of the stub the site has taken, none while it has none.
    HostAddress StubOf(std::size_t siteIndex) const;

  private:
    bool Open();

    StubRegion* region_ = nullptr;
    bool unavailable_ = false;
    std::array<int, siteCount> taken_ = [] {
        std::array<int, siteCount> none{};
        none.fill(-1);
        return none;
    }();
};

// While it lives, the stubs' handler calls reach this attachment. Release puts the sites back,
// disconnects every stub and waits for running handlers, in that order: no site is left
// calling into a DLL about to go, and a stub still called passes on to the host's function.
class DispatcherConnection {
  public:
    DispatcherConnection(Attachment& attachment, ProcessStubs& stubs);
    ~DispatcherConnection();
    DispatcherConnection(const DispatcherConnection&) = delete;
    DispatcherConnection& operator=(const DispatcherConnection&) = delete;

    void Release();
    // From now on every handler call first asks the guard; none asks nothing.
    void Guard(SiteGuard* guard);

  private:
    Attachment& attachment_;
    ProcessStubs& stubs_;
};

}  // namespace host::win32
