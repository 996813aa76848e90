/*
 * Fills ComponentRegistry with the engine's built-in component types, pairing the name a template
 * writes with the value keys that type accepts. None of them asks for child paths. It has to run
 * before the first template that names one of these types is read, since until then the registry
 * does not know them.
 */
#include "engine/assets/EngineComponents.h"

#include "engine/anim/Animator.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavMeshObstacle.h"
#include "engine/nav/NavMeshSurface.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Collider.h"
#include "engine/render/Renderables.h"
#include "engine/ui/Slider.h"
#include "engine/ui/UI.h"

namespace engine {

// A key added to a type's Load must be added to its list here as well, or templates that use it
// are refused; a key listed here that Load does not read would pass the check and do nothing.
void RegisterEngineComponents() {
    using R = ComponentRegistry;
    // The keys each type's Load reads: anything else in a template is a misspelling.
    const std::vector<std::string> graphic = {"color", "raycastTarget"};
    const std::vector<std::string> collider = {"isTrigger", "center", "enabled"};
    // Takes both lists by value, so the shared base stays as it was for the next type:
    // with(collider, {"size"}) gives isTrigger, center, enabled, size.
    const auto with = [](std::vector<std::string> base, std::vector<std::string> more) {
        base.insert(base.end(), more.begin(), more.end());
        return base;
    };
    R::Register<RectTransform>("RectTransform",
                               {"anchorMin", "anchorMax", "stretch", "pivot", "size"});
    R::Register<Canvas>("Canvas", {"sortingOrder"});
    R::Register<CanvasGroup>("CanvasGroup", {"alpha", "interactable", "blocksRaycasts"});
    R::Register<Image>("Image", with(graphic, {"sprite", "fillAmount", "cornerRadius",
                                               "outlineWidth", "outlineColor", "fillMethod"}));
    R::Register<Text>("Text", with(graphic, {"text", "fontSize", "bold", "alignment"}));
    // Not built on the graphic list, so "color" under a Button is refused.
    R::Register<Button>("Button", {"interactable"});
    R::Register<EventTrigger>("EventTrigger", {});
    R::Register<Slider>("Slider",
                        {"minValue", "maxValue", "value", "wholeNumbers", "interactable"});
    R::Register<MeshRenderer>("MeshRenderer", {"mesh", "color", "unlit"});
    R::Register<Camera>("Camera", {"fieldOfView", "near", "far", "background", "keepWidthOf"});
    R::Register<Light>("Light", {"color", "intensity", "ambient"});
    R::Register<BoxCollider>("BoxCollider", with(collider, {"size"}));
    R::Register<SphereCollider>("SphereCollider", with(collider, {"radius"}));
    R::Register<CapsuleCollider>("CapsuleCollider", with(collider, {"radius", "height"}));
    // A controller is never a trigger, so it takes no "isTrigger".
    R::Register<CharacterController>("CharacterController",
                                     {"center", "enabled", "radius", "height"});
    // Only the names directly under the component are checked here; what lies inside "parameters"
    // is left to the type's own Load.
    R::Register<Animator>("Animator", {"parameters", "layers", "speed", "keepStateOnDisable"});
    R::Register<ParticleSystem>("ParticleSystem",
                                {"duration", "loop", "playOnAwake", "startLifetime", "startSpeed",
                                 "startSize", "endSize", "startColor", "endColor", "emissionRate",
                                 "burstCount", "spread", "gravity", "maxParticles", "randomSeed"});
    R::Register<Billboard>("Billboard", {});
    R::Register<BlobShadow>("BlobShadow", {"radius", "strength"});
    R::Register<SeenThrough>("SeenThrough", {"color"});
    R::Register<NavMeshAgent>("NavMeshAgent",
                              {"speed", "acceleration", "angularSpeed", "stoppingDistance",
                               "radius", "height", "isStopped"});
    // The list is flat: size, radius and height are accepted whatever "shape" holds, as the check
    // looks at keys and not at values.
    R::Register<NavMeshObstacle>("NavMeshObstacle",
                                 {"shape", "center", "size", "radius", "height", "carve"});
    R::Register<NavMeshSurface>("NavMeshSurface", {"center", "size"});
}

} // namespace engine
