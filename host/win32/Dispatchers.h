#pragma once
// What the patched call sites call: one small function per site index, which hands the call
// to the attachment, so that the host still gets its own function's result.

#include <cstddef>
#include <cstdint>

#include "host/Attach.h"
#include "host/HostTypes.h"

namespace host::win32 {

// What a site is pointed at (a host::DispatcherAddress): a stub outside this DLL that jumps to
// the site's dispatcher.
HostAddress DispatcherThunk(std::size_t siteIndex);

// Calls a host function that takes nothing and returns 32 bits (a host::CallHostFunction):
// the shape of every function at an event site.
std::uint32_t CallSiteFunction(HostAddress function);

// While it lives, the dispatchers reach this attachment. It lets go only after the sites are
// back to the host's own calls, so no site is left pointing at a dispatcher with nowhere to go;
// a site another plug-in took over ours keeps its stub, which then jumps to the host's function.
class DispatcherConnection {
  public:
    explicit DispatcherConnection(Attachment& attachment);
    ~DispatcherConnection();
    DispatcherConnection(const DispatcherConnection&) = delete;
    DispatcherConnection& operator=(const DispatcherConnection&) = delete;

  private:
    Attachment& attachment_;
};

}  // namespace host::win32
