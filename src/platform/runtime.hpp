// The run-time support the library stands on: started when the library is attached to a process,
// stopped when it is detached, and the one modal message box the library shows.
#pragma once

namespace varnelo::platform::runtime {

// Starts the run-time support for the library module; false when it cannot be started.
bool Start(void *module);
void Stop();
// Shows a modal message box (texts in UTF-8) and returns when it is closed.
void ShowMessageBox(const char *title, const char *message);

// Test seam: replaces the three operations above; nullptr restores the real ones.
struct Hooks {
    bool (*start)(void *module);
    void (*stop)();
    void (*messageBox)(const char *title, const char *message);
};
void SetHooks(const Hooks *hooks);

// The attach and detach notification: 1 (attach) starts, 0 (detach) stops, any other reason does
// nothing. Returns 1, or 0 when the start fails on attach.
int OnModuleNotification(void *module, unsigned long reason);

}  // namespace varnelo::platform::runtime
