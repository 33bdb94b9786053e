#pragma once
// The rights this process runs with, as far as starting a browser cares.

namespace platform {

// Whether this process runs as root on Linux, under which Chromium's sandbox
// refuses to start. Always false on Windows, where the sandbox runs for an
// administrator too.
bool yonetici_mi();

}  // namespace platform
