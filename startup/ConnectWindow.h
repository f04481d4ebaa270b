#pragma once

#include "startup/ConnectForm.h"

// The connection window as the handshake uses it: its entries, showing it
// without blocking, waiting for the user's choice and unloading it. The
// window layer installs the real window (frmConnect); tests install one that
// plays the user's part.
class ConnectWindow {
public:
    virtual ~ConnectWindow() = default;

    virtual ConnectForm& Form() = 0;
    // Loads the window when needed, puts the entries into its controls and
    // shows it without waiting.
    virtual void ShowForm() = 0;
    // Pumps events until the Tag of the entries is no longer empty.
    virtual void WaitForTag() = 0;
    // Closes it; the next use loads a fresh one, with the idle timer stopped.
    virtual void Unload() = 0;
    virtual void Hide() = 0;

    // The installed window; error 91 when none is.
    static ConnectWindow& current();
    static bool installed();
    // Not owned; nullptr removes it.
    static void install(ConnectWindow* window);
};

namespace InetComm {

// The connection handshake: the dialog, the connect probe, the offline offer
// and the version checks of the server page and its two components. May end
// the program. The caller holds the transport reservation around it.
void ConnectToInternet();
// The connection window's Cancel: during the connect probe of the start-up
// the probe is stopped and the program ends at once, as Cancel before it.
void CancelConnect();

// The server page version this client requires, and the client's own.
inline constexpr const char* RequiredAspVersion = "5.30.0005";
QString ClientComparisonVersion(); // "5.30"

} // namespace InetComm
