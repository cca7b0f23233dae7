// The browser build has no stretcher yet: a practice game there is played at 1x only.
#include "platform/audio/time_stretch.h"

namespace platform {

Result<std::shared_ptr<const AudioClip>> stretch_clip(const AudioClip& clip,
                                                      const StretchRequest& request) {
    if (request.tempo == 1 && request.from == 0 && !request.to)
        return std::shared_ptr<const AudioClip>(clip.renamed(clip.name()));
    return Error{clip.name() + ": this build cannot change the music's rate"};
}

} // namespace platform
