#pragma once
// The main window's timers, one per job. Each runs one routine on the user-interface thread; a
// one-shot user stops its timer in the routine. The values are the slots of the window's timer
// set (slot 2 has no job).
namespace norla {

enum class MainTimer {
    Play = 1,         // the open-address window's delayed play
    SignInClose = 3,  // closes the sign-in window after a sign-in
    SignOut = 4,      // signs out after the user center's sign-out link
    Progress = 5,     // the seek bar's clock
    SeekBarHide = 6,  // hides the seek bar; the volume popup shortens it
    VolumeHide = 7,   // hides the volume popup
    Reconnect = 8,    // the next attempt to reopen a live stream that dropped
};

inline constexpr int kMainTimerSlots = 8;

}  // namespace norla
