#pragma once
// Owners for mpv's C handles.
#include <mpv/client.h>

#include <memory>
#include <string>
#include <string_view>

namespace norla {

struct MpvHandleDeleter {
    void operator()(mpv_handle* handle) const { mpv_terminate_destroy(handle); }
};
using MpvHandle = std::unique_ptr<mpv_handle, MpvHandleDeleter>;

// A node mpv filled in (a property or a command result); its contents are freed with it.
class MpvNode {
  public:
    MpvNode() { node_.format = MPV_FORMAT_NONE; }
    ~MpvNode() { mpv_free_node_contents(&node_); }
    MpvNode(const MpvNode&) = delete;
    MpvNode& operator=(const MpvNode&) = delete;

    mpv_node* Out() {
        mpv_free_node_contents(&node_);
        return &node_;
    }
    const mpv_node& Get() const { return node_; }

  private:
    mpv_node node_{};
};

// Member of a map node, or nullptr.
const mpv_node* MapMember(const mpv_node& map, std::string_view key);
std::string NodeText(const mpv_node* node);
int64_t NodeInt(const mpv_node* node);
bool NodeFlag(const mpv_node* node);

}  // namespace norla
