/*
 * Helpers that read fields out of mpv_node trees mpv has filled in. MapMember finds a key in a map
 * node by a linear scan. The Node* helpers turn a possibly null member into text, an integer or a
 * flag, giving empty, 0 or false when it is missing or of another format.
 */
#include "player/platform/qt/MpvHandle.h"

namespace norla {

const mpv_node* MapMember(const mpv_node& map, std::string_view key) {
    if (map.format != MPV_FORMAT_NODE_MAP || map.u.list == nullptr)
        return nullptr;
    for (int i = 0; i < map.u.list->num; ++i) {
        if (key == map.u.list->keys[i])
            return &map.u.list->values[i];
    }
    return nullptr;
}

std::string NodeText(const mpv_node* node) {
    if (node == nullptr || node->format != MPV_FORMAT_STRING || node->u.string == nullptr) {
        return {};
    }
    return node->u.string;
}

int64_t NodeInt(const mpv_node* node) {
    if (node == nullptr)
        return 0;
    if (node->format == MPV_FORMAT_INT64)
        return node->u.int64;
    // A double is truncated toward zero, so 29.97 gives 29.
    if (node->format == MPV_FORMAT_DOUBLE)
        return static_cast<int64_t>(node->u.double_);
    return 0;
}

bool NodeFlag(const mpv_node* node) {
    return node != nullptr && node->format == MPV_FORMAT_FLAG && node->u.flag != 0;
}

}  // namespace norla
