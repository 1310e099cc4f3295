#include "platform/audio/internal/quiet_sound_library.h"

#ifdef BREVANTA_HAVE_ALSA
#include <alsa/asoundlib.h>
#endif

namespace engine::internal {
namespace {

#ifdef BREVANTA_HAVE_ALSA
// SDL loads libasound by its library name, so it shares this handler with the copy linked here.
void DropMessage(const char* /*file*/, int /*line*/, const char* /*function*/, int /*err*/,
                 const char* /*fmt*/, ...) {}
#endif

}  // namespace

void QuietSoundLibrary() {
#ifdef BREVANTA_HAVE_ALSA
  snd_lib_error_set_handler(&DropMessage);
#endif
}

}  // namespace engine::internal
