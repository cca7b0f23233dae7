#pragma once
// Base of every manager: `T::Instance()` answers the registered instance, else the first active
// T in the loaded scenes, else a new T on a hidden object that survives scene loads. An
// instance destroyed with its scene reads as absent, so the next call finds the new one.

#include "platform/engine.h"

template <class T>
class MonoSingleton : public platform::Component {
public:
    static T& Instance() {
        if (T* registered = _instance.get()) return *registered;
        platform::Engine& engine = platform::Engine::current();
        if (T* found = engine.find_component<T>()) {
            _instance = found;
            return *found;
        }
        platform::Object& holder = engine.create_persistent_object("");
        holder.set_hidden(true);
        T& created = holder.add_component<T>();
        _instance = &created;
        return created;
    }

    // True when an instance is registered and alive; never creates one.
    static bool HasInstance() { return _instance.valid(); }

protected:
    // The creation hook. A second instance is neither registered nor destroyed.
    void awake() override {
        if (!_instance) _instance = static_cast<T*>(this);
    }

    static inline platform::Handle<T> _instance;
};
