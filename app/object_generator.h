#pragma once
// The one source of copies of templates. Per template name it keeps a queue of inactive copies
// and hands them out again before making new ones; it never destroys anything, so the copies of
// a template settle at the most ever in use at once.

#include <map>
#include <string>
#include <vector>

#include "app/mono_singleton.h"
#include "platform/scene.h"

// First in, first out, on one vector whose storage is kept: a warm pool takes and returns
// objects without touching the heap.
class PooledObjectQueue {
public:
    bool empty() const { return m_head == m_items.size(); }
    std::size_t size() const { return m_items.size() - m_head; }
    void push_back(platform::Handle<platform::Object> object) {
        // The room of the copies taken is used before the storage grows: it grows only when
        // more copies wait than ever before.
        if (m_head > 0 && m_items.size() == m_items.capacity()) drop_taken();
        m_items.push_back(object);
    }
    platform::Handle<platform::Object> pop_front() {
        platform::Handle<platform::Object> front = m_items[m_head++];
        if (m_head == m_items.size()) {
            m_items.clear();
            m_head = 0;
        } else if (m_head >= 32 && m_head * 2 >= m_items.size()) {
            drop_taken();
        }
        return front;
    }

private:
    void drop_taken() {
        m_items.erase(m_items.begin(), m_items.begin() + static_cast<std::ptrdiff_t>(m_head));
        m_head = 0;
    }

    std::vector<platform::Handle<platform::Object>> m_items;
    std::size_t m_head = 0;
};

class ObjectGenerator : public MonoSingleton<ObjectGenerator> {
public:
    std::map<std::string, PooledObjectQueue, std::less<>> unActiveObjectList;

    // An active copy of `obj` under `parent`, at local position zero with the template's scale;
    // none if `obj` is none.
    platform::Object* GenerateObject(platform::TemplateRef obj, platform::Object* parent);
    template <class T>
    T* GenerateObject(platform::TemplateRef obj, platform::Object* parent) {
        platform::Object* made = GenerateObject(obj, parent);
        return made ? made->get_component<T>() : nullptr;
    }
    void UnActiveObject(platform::Object& obj);
    void GenerateInAdvance(platform::TemplateRef obj, int generateCount);

private:
    platform::Object& MakeCopy(const platform::Template& obj);
};
