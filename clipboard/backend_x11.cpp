// The clipboard on X11 desktops (and on Wayland ones through XWayland): the CLIPBOARD
// selection, read with libX11 loaded on the first read, so that the program also runs where
// there is no X11 library or no display; every read there simply finds no text.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "clipboard/backend.h"
#include "clipboard/text.h"
#include "platform/clock.h"
#include "platform/library.h"

namespace clipboard {

namespace {

// Enough UTF-8 for kTextCap units whatever the text holds: no unit takes more than 3 bytes.
constexpr std::size_t kMaxBytes = 4 * kTextCap;
constexpr auto kReplyDeadline = std::chrono::seconds(1);

// The libX11 entry points, bound by name once.
struct X11 {
    decltype(&::XOpenDisplay) openDisplay = nullptr;
    decltype(&::XCloseDisplay) closeDisplay = nullptr;
    decltype(&::XDefaultRootWindow) defaultRootWindow = nullptr;
    decltype(&::XCreateSimpleWindow) createSimpleWindow = nullptr;
    decltype(&::XSelectInput) selectInput = nullptr;
    decltype(&::XInternAtom) internAtom = nullptr;
    decltype(&::XGetSelectionOwner) getSelectionOwner = nullptr;
    decltype(&::XConvertSelection) convertSelection = nullptr;
    decltype(&::XDeleteProperty) deleteProperty = nullptr;
    decltype(&::XGetWindowProperty) getWindowProperty = nullptr;
    decltype(&::XFree) free = nullptr;
    decltype(&::XPending) pending = nullptr;
    decltype(&::XNextEvent) nextEvent = nullptr;
    decltype(&::XFlush) flush = nullptr;
    decltype(&::XConnectionNumber) connectionNumber = nullptr;
    decltype(&::XSetErrorHandler) setErrorHandler = nullptr;
    decltype(&::XSetIOErrorHandler) setIOErrorHandler = nullptr;
    // Only libX11 1.7 and later have it; without it a lost connection ends the process.
    decltype(&::XSetIOErrorExitHandler) setIOErrorExitHandler = nullptr;
};

X11 x;
bool x11Bound = false;
std::optional<platform::Error> x11Failure;  // why libX11 cannot be used, once known

// One connection and one hidden window for the life of the process.
Display* display = nullptr;
Window window = 0;
Atom clipboardAtom = 0, targetsAtom = 0, utf8StringAtom = 0, incrAtom = 0, propertyAtom = 0;
bool connectionLost = false;

// The text of the current read in UTF-16 units with a closing 0, kept until the close.
std::vector<std::uint16_t> block;
platform::Error lastError;

int onIoError(Display*) {
    connectionLost = true;
    return 0;
}

// Returning instead of exiting leaves the display marked dead; the next read opens a new one.
void onIoErrorExit(Display*, void*) {
    connectionLost = true;
}

// A protocol error (an owner that went away mid-transfer) is no reason to stop the program.
int onProtocolError(Display*, XErrorEvent*) {
    return 0;
}

template <typename Function>
std::optional<platform::Error> bind(platform::Library library, const char* name, Function& slot,
                                    bool required = true) {
    auto address = platform::findSymbol(library, name);
    if (!address) return required ? std::optional(address.error()) : std::nullopt;
    slot = reinterpret_cast<Function>(*address);
    return std::nullopt;
}

std::optional<platform::Error> bindX11() {
    if (x11Bound) return x11Failure;
    x11Bound = true;
    auto library = platform::loadLibrary("libX11.so.6");
    if (!library) return x11Failure = library.error();
    for (auto failure :
         {bind(*library, "XOpenDisplay", x.openDisplay),
          bind(*library, "XCloseDisplay", x.closeDisplay),
          bind(*library, "XDefaultRootWindow", x.defaultRootWindow),
          bind(*library, "XCreateSimpleWindow", x.createSimpleWindow),
          bind(*library, "XSelectInput", x.selectInput),
          bind(*library, "XInternAtom", x.internAtom),
          bind(*library, "XGetSelectionOwner", x.getSelectionOwner),
          bind(*library, "XConvertSelection", x.convertSelection),
          bind(*library, "XDeleteProperty", x.deleteProperty),
          bind(*library, "XGetWindowProperty", x.getWindowProperty),
          bind(*library, "XFree", x.free), bind(*library, "XPending", x.pending),
          bind(*library, "XNextEvent", x.nextEvent), bind(*library, "XFlush", x.flush),
          bind(*library, "XConnectionNumber", x.connectionNumber),
          bind(*library, "XSetErrorHandler", x.setErrorHandler),
          bind(*library, "XSetIOErrorHandler", x.setIOErrorHandler),
          bind(*library, "XSetIOErrorExitHandler", x.setIOErrorExitHandler, false)}) {
        if (failure) return x11Failure = failure;
    }
    x.setErrorHandler(onProtocolError);
    x.setIOErrorHandler(onIoError);
    return std::nullopt;
}

platform::Error lostConnection() {
    return platform::Error{"lost the connection to the X display", 0};
}

void disconnect() {
    if (display != nullptr) x.closeDisplay(display);
    display = nullptr;
    window = 0;
}

std::optional<platform::Error> connect() {
    // Events left over from earlier reads are of no use. Behind them, a server that went away
    // since the last read shows as the end of the connection; reading it marks the connection
    // lost, so that this read already opens a new one. The rounds are few: an end read from the
    // connection stays readable, so it is met in the second round at the latest.
    for (int round = 0; display != nullptr && !connectionLost && round < 4; ++round) {
        pollfd watch{x.connectionNumber(display), POLLIN, 0};
        if (::poll(&watch, 1, 0) <= 0) break;
        while (x.pending(display) > 0 && !connectionLost) {
            XEvent stale;
            x.nextEvent(display, &stale);
        }
    }
    if (display != nullptr && connectionLost) disconnect();
    if (display != nullptr) return std::nullopt;
    connectionLost = false;
    display = x.openDisplay(nullptr);
    if (display == nullptr) {
        const char* name = std::getenv("DISPLAY");
        return platform::Error{name != nullptr && *name != '\0'
                                   ? "cannot open X display \"" + std::string(name) + "\""
                                   : "no X display: DISPLAY is not set",
                               0};
    }
    if (x.setIOErrorExitHandler != nullptr)
        x.setIOErrorExitHandler(display, onIoErrorExit, nullptr);
    // Never mapped, so never seen: it only receives the owner's replies.
    window = x.createSimpleWindow(display, x.defaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    x.selectInput(display, window, PropertyChangeMask);
    clipboardAtom = x.internAtom(display, "CLIPBOARD", False);
    targetsAtom = x.internAtom(display, "TARGETS", False);
    utf8StringAtom = x.internAtom(display, "UTF8_STRING", False);
    incrAtom = x.internAtom(display, "INCR", False);
    propertyAtom = x.internAtom(display, "TYPORIN_CLIPBOARD", False);
    if (connectionLost) {
        disconnect();
        return lostConnection();
    }
    return std::nullopt;
}

using Deadline = std::chrono::steady_clock::time_point;

// The next event in arrival order, waiting for it until the deadline.
std::expected<XEvent, platform::Error> nextEvent(Deadline deadline) {
    for (;;) {
        bool ready = x.pending(display) > 0;
        if (connectionLost) return std::unexpected(lostConnection());
        if (ready) {
            XEvent event;
            x.nextEvent(display, &event);
            return event;
        }
        auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - platform::monotonicNow());
        if (left.count() <= 0) {
            return std::unexpected(
                platform::Error{"the clipboard owner did not answer within one second", 0});
        }
        pollfd watch{x.connectionNumber(display), POLLIN, 0};
        ::poll(&watch, 1, static_cast<int>(left.count()));
    }
}

// Asks the selection owner for the text as `target`; false when it has none in that form.
std::expected<bool, platform::Error> request(Atom target, Deadline deadline) {
    x.deleteProperty(display, window, propertyAtom);
    x.convertSelection(display, clipboardAtom, target, propertyAtom, window, CurrentTime);
    x.flush(display);
    for (;;) {
        auto event = nextEvent(deadline);
        if (!event) return std::unexpected(event.error());
        const XSelectionEvent& reply = event->xselection;
        if (event->type == SelectionNotify && reply.requestor == window &&
            reply.selection == clipboardAtom && reply.target == target) {
            return reply.property != None;
        }
    }
}

struct Property {
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    std::string bytes;        // the items of an 8-bit property
    std::vector<Atom> atoms;  // the items of a 32-bit property
};

// Reads and deletes the reply property; deleting it also asks an INCR owner for more.
std::expected<Property, platform::Error> takeProperty() {
    Property property;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    int status = x.getWindowProperty(
        display, window, propertyAtom, 0, static_cast<long>(kMaxBytes / 4), True, AnyPropertyType,
        &property.type, &property.format, &property.items, &after, &data);
    if (connectionLost) return std::unexpected(lostConnection());
    if (status != Success) {
        return std::unexpected(platform::Error{"the clipboard owner's reply cannot be read", 0});
    }
    if (data != nullptr) {
        if (property.format == 8) {
            property.bytes.assign(reinterpret_cast<char*>(data), property.items);
        } else if (property.format == 32) {
            // Xlib hands 32-bit items over as longs.
            const auto* values = reinterpret_cast<const unsigned long*>(data);
            property.atoms.assign(values, values + property.items);
        }
        x.free(data);
    }
    // The property is only deleted when it was read to its end; the rest is more than a read
    // can use, and the owner waits for the deletion.
    if (after > 0) x.deleteProperty(display, window, propertyAtom);
    return property;
}

// The reply to a granted request, gathered over an INCR transfer where the owner uses one.
std::expected<Property, platform::Error> receive(Deadline deadline) {
    auto first = takeProperty();
    if (!first || first->type != incrAtom) return first;
    x.flush(display);
    // A transfer that ends at once is an empty text.
    Property whole;
    whole.type = utf8StringAtom;
    whole.format = 8;
    for (;;) {
        auto event = nextEvent(deadline);
        if (!event) return std::unexpected(event.error());
        const XPropertyEvent& change = event->xproperty;
        if (event->type != PropertyNotify || change.window != window ||
            change.atom != propertyAtom || change.state != PropertyNewValue) {
            continue;
        }
        auto chunk = takeProperty();
        if (!chunk) return chunk;
        x.flush(display);
        if (chunk->items == 0) return whole;  // an empty chunk ends the transfer
        whole.type = chunk->type;
        whole.format = chunk->format;
        whole.items += chunk->items;
        std::size_t room = kMaxBytes - whole.bytes.size();
        whole.bytes.append(chunk->bytes, 0, std::min(room, chunk->bytes.size()));
    }
}

std::expected<std::vector<std::uint16_t>, platform::Error> receiveText() {
    const Deadline deadline = platform::monotonicNow() + kReplyDeadline;
    if (x.getSelectionOwner(display, clipboardAtom) == None) {
        if (connectionLost) return std::unexpected(lostConnection());
        return std::unexpected(platform::Error{"nothing owns the clipboard", 0});
    }
    // The forms that the owner offers; an owner that cannot tell is asked for both in turn.
    std::vector<Atom> targets = {utf8StringAtom, XA_STRING};
    auto listed = request(targetsAtom, deadline);
    if (!listed) return std::unexpected(listed.error());
    if (*listed) {
        auto offered = receive(deadline);
        if (!offered) return std::unexpected(offered.error());
        if (offered->type == XA_ATOM && offered->format == 32) {
            std::erase_if(targets, [&offered](Atom target) {
                return std::find(offered->atoms.begin(), offered->atoms.end(), target) ==
                       offered->atoms.end();
            });
        }
    }
    for (Atom target : targets) {
        auto granted = request(target, deadline);
        if (!granted) return std::unexpected(granted.error());
        if (!*granted) continue;
        auto reply = receive(deadline);
        if (!reply) return std::unexpected(reply.error());
        if (reply->type == None || (reply->format != 8 && reply->items != 0)) break;
        if (reply->type == XA_STRING) return unitsFromLatin1(reply->bytes, kTextCap);
        return unitsFromUtf8(reply->bytes, kTextCap);
    }
    return std::unexpected(platform::Error{"the clipboard holds no text", 0});
}

bool openClipboard() {
    // X11 has no clipboard lock that another program could hold.
    return true;
}

Handle getClipboardData(unsigned format) {
    block.clear();
    std::optional<platform::Error> failure;
    if (format != kCfUnicodetext) {
        failure = platform::Error{"unsupported clipboard format " + std::to_string(format), 0};
    } else if (!(failure = bindX11()) && !(failure = connect())) {
        auto units = receiveText();
        if (units) {
            block = std::move(*units);
            block.push_back(0);
            return &block;
        }
        failure = units.error();
        if (connectionLost) disconnect();
    }
    lastError = *failure;
    return nullptr;
}

const std::uint16_t* globalLock(Handle) {
    return block.data();
}

bool globalUnlock(Handle) {
    lastError = platform::Error{};
    return false;  // with no error code: unlocked
}

std::size_t globalSize(Handle) {
    return block.size();
}

void closeClipboard() {
    block = {};
}

platform::Error getLastError() {
    return lastError;
}

constexpr SystemClipboard kX11Clipboard{
    .openClipboard = openClipboard,
    .getClipboardData = getClipboardData,
    .globalLock = globalLock,
    .globalUnlock = globalUnlock,
    .globalSize = globalSize,
    .closeClipboard = closeClipboard,
    .lastError = getLastError,
    .now = platform::monotonicNow,
    .pause = platform::sleepFor,
};

}  // namespace

const SystemClipboard& systemClipboard() {
    return kX11Clipboard;
}

std::expected<void, platform::Error> bindSystemClipboard() {
    // libX11 is optional here: it is loaded by the first read, and its absence only means
    // that no clipboard text is ever found.
    return {};
}

}  // namespace clipboard
