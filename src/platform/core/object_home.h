// Where objects live, as objects see it: root objects belong to scenes, objects kept across
// single-mode loads to the persistent scene, and destroyed objects wait in a graveyard until
// the end of the frame. All of that is the scene manager's (one room up, platform/scene/), so
// objects reach it through this seam, which the scene manager fills in.
//
//   if (ObjectHome* home = ObjectHome::Current()) home->Bury(std::move(destroyed));
//
// Not for game code: it talks to SceneManager. Main thread only, like the objects.
#pragma once

#include <memory>

namespace openhouse {

class Component;
class GameObject;
class Scene;

class ObjectHome {
public:
    // The scene manager of the running engine; null while there is none.
    static ObjectHome* Current();

    // Ownership of a scene's root objects.
    virtual GameObject* AdoptRoot(Scene& scene, std::unique_ptr<GameObject> root) = 0;
    virtual std::unique_ptr<GameObject> ReleaseRoot(Scene& scene, GameObject* root) = 0;
    // Where an object without a parent or a scene of its own goes.
    virtual Scene* ActiveScene() = 0;
    // Holds the objects kept across single-mode loads.
    virtual Scene& PersistentScene() = 0;
    // Destroyed objects and components, released at the end of the frame.
    virtual void Bury(std::unique_ptr<GameObject> go) = 0;
    virtual void BuryComponent(std::unique_ptr<Component> c) = 0;

protected:
    // The newest home is the current one until it goes.
    ObjectHome();
    virtual ~ObjectHome();
    ObjectHome(const ObjectHome&) = delete;
    ObjectHome& operator=(const ObjectHome&) = delete;
};

}  // namespace openhouse
