#pragma once
// An X request that fails on a connection of its own (Xlib's macros stay out of Qt code).
namespace norla::test {

// Frees a colormap that does not exist and waits for the server's answer, which the installed
// Xlib error handler receives. False when the display could not be opened.
bool RaiseAnXError();

}  // namespace norla::test
