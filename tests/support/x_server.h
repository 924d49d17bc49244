#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

namespace testsupport {

// A private Xvfb server, started on a free display number (or a given one) and ready for
// clients when the constructor returns; stopped when the object goes.
struct XServer {
    explicit XServer(std::optional<int> number = std::nullopt);
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    void stop();
    std::string name() const;  // ":N", for DISPLAY

    int number = -1;
    pid_t pid = -1;
};

// xclip owning the CLIPBOARD selection of `server` with `bytes` as `target`; returns once a
// reader on that display gets exactly these bytes. The owner goes with the object, or when
// another owner takes the selection.
struct ClipboardOwner {
    ClipboardOwner(const XServer& server, std::string_view bytes,
                   const std::string& target = "UTF8_STRING");
    ~ClipboardOwner();
    ClipboardOwner(const ClipboardOwner&) = delete;
    ClipboardOwner& operator=(const ClipboardOwner&) = delete;

    pid_t pid = -1;
};

}  // namespace testsupport
