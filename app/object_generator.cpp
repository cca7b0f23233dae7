#include "app/object_generator.h"

using platform::Object;

Object& ObjectGenerator::MakeCopy(const platform::Template& obj) {
    // instantiate() names the copy as the template and puts it at world zero, unrotated.
    return engine().instantiate(obj);
}

Object* ObjectGenerator::GenerateObject(platform::TemplateRef obj, Object* parent) {
    if (!obj) return nullptr;
    Object* made = nullptr;
    // Keyed by the template object's own name, which its copies carry too.
    auto queue = unActiveObjectList.find(obj->prototype().name());
    if (queue != unActiveObjectList.end()) {
        // A pooled copy can only be gone if someone destroyed it behind the pool's back.
        while (!made && !queue->second.empty()) {
            made = queue->second.pop_front().get();
        }
    }
    if (made) {
        made->set_active(true);
    } else {
        made = &MakeCopy(*obj);
    }
    made->set_parent(parent, platform::KeepWorld::Yes);
    made->set_local_scale(obj->prototype().local_scale());
    made->set_local_position({0, 0, 0});
    return made;
}

void ObjectGenerator::UnActiveObject(Object& obj) {
    obj.set_active(false);
    obj.set_parent(&object(), platform::KeepWorld::Yes);
    auto queue = unActiveObjectList.find(obj.name());
    if (queue == unActiveObjectList.end())
        queue = unActiveObjectList.emplace(obj.name(), PooledObjectQueue{}).first;
    queue->second.push_back(platform::Handle<Object>(obj));
}

void ObjectGenerator::GenerateInAdvance(platform::TemplateRef obj, int generateCount) {
    if (!obj) return;
    while (true) {
        auto queue = unActiveObjectList.find(obj->prototype().name());
        if (queue != unActiveObjectList.end() &&
            queue->second.size() >= static_cast<std::size_t>(std::max(generateCount, 0)))
            return;
        UnActiveObject(MakeCopy(*obj));
    }
}
