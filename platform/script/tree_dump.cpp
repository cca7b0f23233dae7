/*
 * Walks the object tree depth first, one nested JSON node for each object it visits.
 */
#include "platform/script/tree_dump.h"

#include "platform/ui/graphics.h"

namespace platform {

nlohmann::ordered_json dump_tree(const Object& object) {
    nlohmann::ordered_json node;
    node["name"] = object.name();
    node["active"] = object.active_self();
    if (const auto* text = object.get_component<Text>()) node["text"] = text->text();
    // Both lines write the same key, so an object with both components shows the mesh's text.
    if (const auto* mesh = object.get_component<TextMesh>()) node["text"] = mesh->text();
    nlohmann::ordered_json children = nlohmann::ordered_json::array();
    // A hidden child drops out with its whole subtree.
    for (std::size_t i = 0; i < object.child_count(); ++i)
        if (!object.child(i).hidden()) children.push_back(dump_tree(object.child(i)));
    if (!children.empty()) node["children"] = std::move(children);
    return node;
}

} // namespace platform
