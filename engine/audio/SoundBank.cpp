/*
 * Keeps clips in a vector, handing out each one's index as its id.
 */
#include "engine/audio/SoundBank.h"

namespace engine::audio {

int SoundBank::Add(SoundClip clip) {
    clips_.push_back(std::move(clip));
    return static_cast<int>(clips_.size()) - 1;
}

int SoundBank::Find(std::string_view name) const {
    // Of clips sharing a name, the first added wins.
    for (size_t i = 0; i < clips_.size(); ++i)
        if (clips_[i].name == name)
            return static_cast<int>(i);
    return -1;
}

} // namespace engine::audio
