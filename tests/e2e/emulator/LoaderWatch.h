#pragma once
// Watches what the plug-in asks of the system's module loader while it loads and unloads:
// every LoadLibrary* and FreeLibrary call and every GetModuleHandle* by name (the main
// module's, by a null name, is fine). A new module in the process shows a library loaded, but
// not a library that was there already and got one more reference, nor a look-up by name;
// under the loader lock either is one step from loading a library. kernel32's exports of those
// functions are pointed at recorders, which pass each call on; a module loaded afterwards, the
// plug-in among them, has its imports resolved to the recorders.

#include <string>
#include <vector>

namespace e2e {

// Once, before anything is loaded that should be watched. Empty, or what went wrong.
std::string InstallLoaderWatch();

// The calls from the start of watching to its end, as text naming the function, its argument
// and the module that called it.
void StartWatchingLoader();
std::vector<std::string> StopWatchingLoader();

}  // namespace e2e
