#include "game/core/Vibration.h"

#include "game/core/LocalSave.h"

#include "engine/platform/Haptics.h"

namespace game {

int Vibration::Milliseconds(Pulse pulse) {
    switch (pulse) {
    case Pulse::Purchase:
        return 30;
    case Pulse::Hire:
        return 45;
    case Pulse::LevelUp:
        return 60;
    }
    return 0;
}

bool Vibration::On() {
    return LocalSave::GetLevel(VibrationKey, 0, 1, DefaultVibration) == 1;
}

void Vibration::Play(Pulse pulse) {
    engine::Haptics* haptics = engine::Haptics::Current();
    // The setting is read only when something could buzz: a damaged one is warned about where
    // it matters.
    if (haptics && haptics->Available() && On())
        haptics->Pulse(Milliseconds(pulse));
}

} // namespace game
