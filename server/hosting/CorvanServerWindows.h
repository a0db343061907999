#pragma once
// The server's windows inside the library. The host (Tarvo) is a Qt application: the windows
// live on its GUI thread, the thread of its application object; the library never makes an
// application object of its own. InstallServerWindows hooks the forms into the runtime:
// - the monitor window, made by the first successful OpenConnection (from any thread) through
//   the runtime's window factory when the host has an application object with widgets, else
//   the runtime keeps its headless monitor (hosts without screens, tests, plcsim-only runs);
// - the shutdown export's wait, shown in the control monitor window on the GUI thread.
// RemoveServerWindows takes everything down again, so that no object of the library stays with
// Qt once the library is unloaded. It waits for the GUI thread, which must keep running its
// event loop while the host unloads the library from another thread.

namespace Corvan {

// When the library is loaded, after the runtime started.
void InstallServerWindows();
// When the library goes, after the runtime finished (its monitor already released).
void RemoveServerWindows();

}  // namespace Corvan
