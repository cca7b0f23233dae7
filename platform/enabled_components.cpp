/*
 * Decides which of two objects a walk of the loaded scenes reaches first by climbing parent links,
 * without doing the walk.
 */
#include "platform/enabled_components.h"

#include "platform/scene.h"

namespace platform {

namespace {

// A root has depth 0, its child 1.
int depth_of(const Object& object) {
    int depth = 0;
    for (const Object* at = object.parent(); at; at = at->parent())
        ++depth;
    return depth;
}

} // namespace

bool walked_before(const Engine& engine, const Object& a, const Object& b) {
    const Object* x = &a;
    const Object* y = &b;
    int dx = depth_of(a), dy = depth_of(b);
    // Brought to the same depth: an ancestor comes before what lies below it.
    for (; dx > dy; --dx)
        if ((x = x->parent()) == y) return false;
    for (; dy > dx; --dy)
        if ((y = y->parent()) == x) return true;
    if (x == y) return false;
    // Different objects at equal depth: both climb until they share a parent or are roots, where
    // sibling order decides.
    while (x->parent() != y->parent()) {
        x = x->parent();
        y = y->parent();
    }
    if (x->parent()) return x->sibling_index() < y->sibling_index();
    // Two roots.
    const Scene* sx = x->scene();
    const Scene* sy = y->scene();
    // Roots of different scenes: the active scene's come first.
    if (sx != sy) return sx == engine.active_scene();
    return x->sibling_index() < y->sibling_index();
}

} // namespace platform
