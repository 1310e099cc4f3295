#pragma once

namespace engine::internal {

// Stops the system sound library (ALSA) from writing its own diagnostics to standard error. Without a
// sound card it prints a screenful of configuration errors while SDL probes for an output, before the
// game's one line saying why it is silent; that line carries SDL's reason, which is all a player needs.
// Process-wide in the library and harmless to repeat. Does nothing where ALSA is not built in.
void QuietSoundLibrary();

}  // namespace engine::internal
