/*
 * Carries the CLIPBOARD selection both ways between the X server and w16's clipboard, as state
 * that poll() moves forward a step at a time. Going out, follow_w16() takes the selection,
 * on_request() queues what it cannot answer at once, collect_reads() converts w16's data, and
 * send() delivers it whole or starts pieces that on_property() continues. Coming in, a focus
 * change starts a fetch that asks for the target list, then for one picture and one text, and
 * end_fetch() hands the result to the exchange. Generation numbers tie both directions together: a
 * read or a fetch made for an older generation of w16's clipboard is dropped.
 */
#include "host/x11_clipboard.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <climits>
#include <optional>
#include <vector>

#include "host/clipboard_exchange.h"
#include "host/clipboard_image.h"
#include "host/clipboard_text.h"

namespace w16::host {

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::shared_ptr<const std::vector<uint8_t>>;

// What the host may send: a picture this large is refused before it is all read.
constexpr size_t kMaxFetchBytes = size_t{128} << 20;

// Another program's window can go at any moment, in the middle of a transfer to it: the errors
// that brings on this bridge's connections are dropped (the transfer then times out), and every
// other error goes to the handler that was there before, which SDL and Xlib rely on.
XErrorHandler s_previous_handler = nullptr;
// Displays whose errors on_x_error() drops. open() adds one before the first request on it, and
// ~Impl takes it out just before closing it; an empty list means that the previous handler is, or
// is about to be, back in place.
std::vector<Display*> s_connections;

int on_x_error(Display* display, XErrorEvent* event) {
    if (std::find(s_connections.begin(), s_connections.end(), display) != s_connections.end())
        return 0;
    return s_previous_handler ? s_previous_handler(display, event) : 0;
}

struct Atoms {
    Atom clipboard, targets, timestamp, incr, utf8_string, text_utf8, text, png, bmp, x_bmp,
        x_ms_bmp, fetched, clock;
};

// The names stand in the order of the fields of Atoms, since the result is filled by position:
// "W16_FETCHED" is names[11] and so becomes `fetched`. A new atom has to go in at the same place
// in the struct, in this list and in the returned braces.
Atoms intern_atoms(Display* display) {
    const char* names[] = {"CLIPBOARD",   "TARGETS",        "TIMESTAMP",
                           "INCR",        "UTF8_STRING",    "text/plain;charset=utf-8",
                           "TEXT",        "image/png",      "image/bmp",
                           "image/x-bmp", "image/x-MS-bmp", "W16_FETCHED",
                           "W16_CLOCK"};
    Atom atoms[std::size(names)] = {};
    // False makes the server create the names it does not know yet. With True they would come back
    // as None, and comparisons with a missing target or property would match by accident.
    XInternAtoms(display, const_cast<char**>(names), static_cast<int>(std::size(names)), False,
                 atoms);
    return {atoms[0], atoms[1], atoms[2], atoms[3],  atoms[4],  atoms[5], atoms[6],
            atoms[7], atoms[8], atoms[9], atoms[10], atoms[11], atoms[12]};
}

// A property's whole value, deleted as it is read; nothing when it is missing or too large.
struct PropertyValue {
    Atom type = None;
    int format = 0;
    std::vector<uint8_t> bytes;       // format 8
    std::vector<unsigned long> items; // format 32, as Xlib hands them (one long each)
};

// The length is asked for in units of four bytes, so 128 MiB is 33,554,432 units. An empty
// property that exists is still a value, with no bytes: take_piece() relies on that to see the end
// of a transfer in pieces. Format 16 lands in `bytes` too, two bytes for each item.
std::optional<PropertyValue> take_property(Display* display, Window window, Atom property) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, property, 0, static_cast<long>(kMaxFetchBytes / 4),
                           True, AnyPropertyType, &type, &format, &count, &after, &data) != Success)
        return std::nullopt;
    PropertyValue value;
    value.type = type;
    value.format = format;
    bool whole = after == 0 && type != None;
    if (whole && format == 8)
        value.bytes.assign(data, data + count);
    else if (whole && format == 32)
        value.items.assign(reinterpret_cast<unsigned long*>(data),
                           reinterpret_cast<unsigned long*>(data) + count);
    else if (whole && format == 16)
        value.bytes.assign(data, data + count * 2);
    if (data)
        XFree(data);
    if (!whole) {
        // The server deletes the property on reading only when nothing of it was left over, so a
        // value that is too large has to be removed explicitly.
        XDeleteProperty(display, window, property);
        return std::nullopt;
    }
    return value;
}

// An INCR transfer to a host program: the next piece goes when it has taken the last one.
struct Outgoing {
    Window requestor = None;
    Atom property = None;
    Atom type = None;
    // Shared with the Rendered it came from, so a transfer under way keeps its bytes when w16's
    // clipboard changes and follow_w16() resets the rendered data.
    Bytes data;
    size_t offset = 0;
    bool ended = false; // the closing empty piece has gone
    Clock::time_point deadline;
};

// A host program's request waiting for w16's data to be read.
struct Waiting {
    // A copy, since the answer may go out in a later poll, long after the event it came in is
    // gone.
    XSelectionRequestEvent request{};
    ClipboardKind kind = ClipboardKind::Text;
    Clock::time_point deadline;
};

// w16's data as the host takes it, for one generation of w16's clipboard.
struct Rendered {
    // Empty means not read yet and makes answer_waiting() start a read. Failed means the read or
    // the conversion gave nothing: requests are then refused without another read until w16's
    // clipboard changes.
    enum class State : uint8_t { Empty, Ready, Failed };
    State state = State::Empty;
    uint64_t generation = 0;
    Bytes ansi;   // text: CF_TEXT's bytes
    Bytes utf8;   // made when first asked for
    Bytes latin1; // made when first asked for
    Bytes png;    // picture
};

// The fetch of another host program's clipboard, one target at a time.
struct Fetch {
    std::vector<Atom> wanted; // targets still to ask for, in order
    Atom target = None;       // asked for now
    bool incr = false;
    std::vector<uint8_t> buffer;
    Clock::time_point deadline;
    uint64_t generation = 0; // w16's clipboard when the fetch began
    std::optional<std::string> text;
    std::optional<std::vector<uint8_t>> dib;
};

// The last contents handed to w16, and the generation they were fetched at. end_fetch() compares
// with them so that returning to the desktop window with the host's clipboard unchanged need not
// write the same data again.
struct Imported {
    uint64_t generation = 0;
    std::optional<std::string> text;
    std::optional<std::vector<uint8_t>> dib;
};

// Picks the one notice server_time() waits for and leaves the other events queued for poll(). Xlib
// runs this while it searches its queue, so it must not call Xlib itself.
Bool is_clock_notify(Display*, XEvent* event, XPointer arg) {
    auto* atoms = reinterpret_cast<const Atoms*>(arg);
    return event->type == PropertyNotify && event->xproperty.atom == atoms->clock;
}

} // namespace

struct X11Clipboard::Impl {
    Impl(Session& session, Display* display, Window focus, const X11ClipboardOptions& options)
        : exchange(session), display(display), focus_window(focus), options(options),
          atoms(intern_atoms(display)) {
        // This window is never mapped. It is the owner when w16 holds the selection and the
        // requestor when the host's is fetched, and its property notices serve both server_time()
        // and the incoming pieces.
        window = XCreateSimpleWindow(display, DefaultRootWindow(display), -10, -10, 1, 1, 0, 0, 0);
        XStoreName(display, window, "w16 clipboard");
        XSelectInput(display, window, PropertyChangeMask);
        if (focus_window)
            XSelectInput(display, focus_window, FocusChangeMask);
        // Both calls count in units of four bytes, and the extended one gives 0 when the server
        // has no large requests. Half the limit in bytes is therefore largest * 2: with 65,535
        // units and the default piece_bytes of 262,144, a piece is 131,070 bytes.
        long largest = XExtendedMaxRequestSize(display);
        if (largest == 0)
            largest = XMaxRequestSize(display);
        // A request holds its own header too: a piece takes at most half of what one may carry.
        piece =
            std::max<size_t>(1024, std::min(options.piece_bytes, static_cast<size_t>(largest) * 2));
        // What w16 holds already at this point counts as seen, so the bridge does not take the
        // selection until the next change.
        seen_generation = exchange.generation();
        // The window may have the focus already, before the bridge watched for it.
        Window focused = None;
        int revert = 0;
        XGetInputFocus(display, &focused, &revert);
        if (focus_window && focused == focus_window)
            start_fetch();
        XFlush(display);
    }

    ~Impl() {
        if (owned)
            XSetSelectionOwner(display, atoms.clipboard, None, CurrentTime);
        XDestroyWindow(display, window);
        // Waits until the server has handled every request, so that late errors, such as those
        // about a requestor's vanished window, still arrive while the display is listed and are
        // dropped.
        XSync(display, False);
        std::erase(s_connections, display);
        XCloseDisplay(display);
    }

    ClipboardExchange exchange;
    Display* display;
    Window window = None;
    Window focus_window;
    X11ClipboardOptions options;
    Atoms atoms;
    size_t piece = 0;

    // The selection, held for w16's clipboard of `exported_generation`.
    bool owned = false;
    Time owned_since = CurrentTime;
    uint64_t seen_generation = 0;
    uint64_t exported_generation = 0;
    ClipboardOffer offer;
    // Index 0 is the text and 1 the picture; rendered_of() does the mapping.
    Rendered rendered[2];
    std::vector<Waiting> waiting;
    std::vector<Outgoing> outgoing;

    std::optional<Fetch> fetch;
    std::optional<Imported> imported;

    Rendered& rendered_of(ClipboardKind kind) {
        return rendered[kind == ClipboardKind::Text ? 0 : 1];
    }

    // A time of the X server's clock, as owning a selection needs: a property of the bridge's
    // own window is touched and the server stamps the notice of it.
    Time server_time() {
        // Appending no bytes leaves the value as it is but still brings a PropertyNotify with the
        // server's time. XSync makes sure the notice has reached the queue before it is looked
        // for, which needs PropertyChangeMask on the window.
        unsigned char nothing = 0;
        XChangeProperty(display, window, atoms.clock, XA_INTEGER, 8, PropModeAppend, &nothing, 0);
        XSync(display, False);
        XEvent event;
        if (XCheckIfEvent(display, &event, is_clock_notify, reinterpret_cast<XPointer>(&atoms)))
            return event.xproperty.time;
        return CurrentTime;
    }

    // The order matters. Events come first, so that an answer already queued renews its deadline
    // before expire() looks at it. follow_w16() comes before collect_reads(), so that a finished
    // read is compared with the newest exported generation. The flush sends what the later steps
    // queued, which would otherwise sit in Xlib's buffer until the next poll.
    void poll() {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            dispatch(event);
        }
        follow_w16();
        collect_reads();
        expire();
        XFlush(display);
    }

    void dispatch(const XEvent& event) {
        switch (event.type) {
        case SelectionRequest:
            on_request(event.xselectionrequest);
            break;
        case SelectionClear:
            // Another program has taken the selection. Transfers in pieces that have begun go on
            // from their own data; requests still waiting are refused by the next answer_waiting()
            // or when they time out.
            if (event.xselectionclear.selection == atoms.clipboard &&
                event.xselectionclear.window == window)
                owned = false;
            break;
        case SelectionNotify:
            if (event.xselection.requestor == window)
                on_fetched(event.xselection);
            break;
        case PropertyNotify:
            on_property(event.xproperty);
            break;
        // Focus notices also come when a keyboard grab starts or ends, when the focus moves up
        // from a child window, and for the window under the pointer. None of these means the user
        // has come back to the desktop window, so they start no fetch.
        case FocusIn:
            if (event.xfocus.window == focus_window && event.xfocus.mode != NotifyGrab &&
                event.xfocus.mode != NotifyUngrab && event.xfocus.detail != NotifyInferior &&
                event.xfocus.detail != NotifyPointer)
                start_fetch();
            break;
        default:
            break;
        }
    }

    // --- w16's clipboard on the host ---

    void follow_w16() {
        uint64_t generation = exchange.generation();
        if (generation == seen_generation)
            return;
        seen_generation = generation;
        offer = exchange.offer();
        for (Rendered& r : rendered)
            r = Rendered{};
        if (offer.any()) {
            Time now = server_time();
            XSetSelectionOwner(display, atoms.clipboard, window, now);
            // The server ignores a claim whose time is older than the last change of owner,
            // without reporting an error, so ownership is asked for rather than assumed.
            owned = XGetSelectionOwner(display, atoms.clipboard) == window;
            owned_since = now;
            exported_generation = generation;
            return;
        }
        // What w16 holds now is nothing the host can take: the host's clipboard holds nothing
        // either once w16's was emptied, or when it held w16's older contents.
        if (owned || offer.empty) {
            XSetSelectionOwner(display, atoms.clipboard, None, server_time());
            owned = false;
        }
    }

    std::optional<ClipboardKind> kind_of_target(Atom target) const {
        if (target == atoms.utf8_string || target == atoms.text_utf8 || target == XA_STRING ||
            target == atoms.text)
            return offer.text ? std::optional(ClipboardKind::Text) : std::nullopt;
        if (target == atoms.png)
            return offer.picture ? std::optional(ClipboardKind::Picture) : std::nullopt;
        return std::nullopt;
    }

    // A property of None tells the requestor that it was refused. Otherwise the property must be
    // written before this is called, because the requestor may read it as soon as the notice
    // arrives. With NoEventMask the event goes to the client that created the window, whatever
    // events it selected.
    void reply(const XSelectionRequestEvent& request, Atom property) {
        XEvent event{};
        XSelectionEvent& notify = event.xselection;
        notify.type = SelectionNotify;
        notify.display = display;
        notify.requestor = request.requestor;
        notify.selection = request.selection;
        notify.target = request.target;
        notify.property = property;
        notify.time = request.time;
        XSendEvent(display, request.requestor, False, NoEventMask, &event);
    }

    static Atom property_of(const XSelectionRequestEvent& request) {
        // Clients of the oldest convention name no property: the target is the property.
        return request.property == None ? request.target : request.property;
    }

    void on_request(const XSelectionRequestEvent& request) {
        Atom property = property_of(request);
        // A request stamped before the selection was taken was meant for the earlier owner: with
        // owned_since at 5000, one stamped 4990 is refused. CurrentTime carries no stamp to
        // compare and is let through.
        if (request.selection != atoms.clipboard || !owned || request.owner != window ||
            (request.time != CurrentTime && request.time < owned_since)) {
            reply(request, None);
            return;
        }
        if (request.target == atoms.targets) {
            std::vector<Atom> targets = {atoms.targets, atoms.timestamp};
            if (offer.text)
                targets.insert(targets.end(),
                               {atoms.utf8_string, atoms.text_utf8, XA_STRING, atoms.text});
            if (offer.picture)
                targets.push_back(atoms.png);
            XChangeProperty(display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(targets.data()),
                            static_cast<int>(targets.size()));
            reply(request, property);
            return;
        }
        if (request.target == atoms.timestamp) {
            // Xlib takes items of format 32 as an array of long, even where a long has 64 bits, so
            // the stamp must not be stored in a 32-bit type.
            long stamp = static_cast<long>(owned_since);
            XChangeProperty(display, request.requestor, property, XA_INTEGER, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&stamp), 1);
            reply(request, property);
            return;
        }
        std::optional<ClipboardKind> kind = kind_of_target(request.target);
        if (!kind) {
            reply(request, None);
            return;
        }
        // Queued even when the data is ready: answer_waiting() then replies within this same call,
        // and otherwise starts the read and leaves the request for a later poll.
        waiting.push_back({request, *kind, Clock::now() + options.timeout});
        answer_waiting();
    }

    // The data for one target, once w16's clipboard has been read for the current generation.
    Bytes data_for(Atom target, Atom& type) {
        Rendered& r =
            rendered_of(target == atoms.png ? ClipboardKind::Picture : ClipboardKind::Text);
        // send() uses the data without checking it, so a null must not get that far.
        // answer_waiting() sees to this by calling here only for an owned selection whose data is
        // current and Ready.
        if (r.state != Rendered::State::Ready)
            return nullptr;
        if (target == atoms.png) {
            type = atoms.png;
            return r.png;
        }
        std::string_view ansi(reinterpret_cast<const char*>(r.ansi->data()), r.ansi->size());
        auto made = [](const std::string& text) {
            return std::make_shared<const std::vector<uint8_t>>(text.begin(), text.end());
        };
        // TEXT leaves the encoding to the owner, so the reply names the type actually sent,
        // STRING. The two UTF-8 targets get their own name back as the type.
        if (target == XA_STRING || target == atoms.text) {
            if (!r.latin1)
                r.latin1 = made(latin1_of_clipboard_text(ansi));
            type = XA_STRING;
            return r.latin1;
        }
        if (!r.utf8)
            r.utf8 = made(utf8_of_clipboard_text(ansi));
        type = target;
        return r.utf8;
    }

    void answer_waiting() {
        std::vector<Waiting> still;
        for (Waiting& w : waiting) {
            Rendered& r = rendered_of(w.kind);
            bool current = r.generation == exported_generation;
            if (owned && (r.state == Rendered::State::Empty || !current)) {
                // Runs for each waiting request on each pass, so start_reading() can be called
                // again for a kind whose read is still out, as when UTF8_STRING and STRING are
                // asked for one after the other.
                exchange.start_reading(w.kind);
                still.push_back(w);
                continue;
            }
            if (!owned || r.state == Rendered::State::Failed) {
                reply(w.request, None);
                continue;
            }
            Atom type = None;
            Bytes data = data_for(w.request.target, type);
            send(w.request, type, data);
        }
        waiting = std::move(still);
    }

    void send(const XSelectionRequestEvent& request, Atom type, const Bytes& data) {
        Atom property = property_of(request);
        if (data->size() <= piece) {
            XChangeProperty(display, request.requestor, property, type, 8, PropModeReplace,
                            data->data(), static_cast<int>(data->size()));
            reply(request, property);
            return;
        }
        // The requestor takes the data in pieces: each one goes once it has deleted the last.
        watch(request.requestor, true);
        // The announcement carries the total size instead of data. When the requestor deletes it,
        // on_property() sends the first piece.
        long size = static_cast<long>(data->size());
        XChangeProperty(display, request.requestor, property, atoms.incr, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&size), 1);
        outgoing.push_back(
            {request.requestor, property, type, data, 0, false, Clock::now() + options.timeout});
        reply(request, property);
    }

    void collect_reads() {
        bool arrived = false;
        for (ClipboardKind kind : {ClipboardKind::Text, ClipboardKind::Picture}) {
            std::optional<ClipboardRead> read = exchange.take_read(kind);
            if (!read)
                continue;
            arrived = true;
            if (read->generation != exported_generation)
                continue; // w16's clipboard changed meanwhile: the waiting requests read again
            Rendered& r = rendered_of(kind);
            r = Rendered{};
            r.generation = read->generation;
            // Failed stands from here until a conversion succeeds, so every early `continue` below
            // leaves a state that refuses the requests instead of keeping them waiting.
            r.state = Rendered::State::Failed;
            if (!read->bytes)
                continue;
            if (kind == ClipboardKind::Text) {
                r.ansi = std::make_shared<const std::vector<uint8_t>>(std::move(*read->bytes));
                r.state = Rendered::State::Ready;
                continue;
            }
            Result<HostPicture> picture = picture_of_dib(*read->bytes);
            if (!picture)
                continue;
            Result<std::vector<uint8_t>> png = png_of_picture(*picture);
            if (!png)
                continue;
            r.png = std::make_shared<const std::vector<uint8_t>>(std::move(*png));
            r.state = Rendered::State::Ready;
        }
        if (arrived)
            answer_waiting();
    }

    void on_property(const XPropertyEvent& event) {
        if (event.window == window) {
            // The owner's write of an ordinary answer, and of the INCR announcement, raises this
            // notice as well, before its SelectionNotify. `incr` is still false then, so the value
            // is left for on_fetched().
            if (fetch && fetch->incr && event.atom == atoms.fetched &&
                event.state == PropertyNewValue)
                take_piece();
            return;
        }
        if (event.state != PropertyDelete)
            return;
        auto it = std::find_if(outgoing.begin(), outgoing.end(), [&](const Outgoing& o) {
            return o.requestor == event.window && o.property == event.atom;
        });
        if (it == outgoing.end())
            return;
        if (it->ended) {
            finish_outgoing(it);
            return;
        }
        // One deletion moves the transfer on by one piece. With 600,000 bytes and pieces of
        // 131,070, four full ones go, then 75,720 bytes, then an empty one that marks the end. The
        // deletion of that empty one finds `ended` set and finishes the transfer.
        size_t count = std::min(piece, it->data->size() - it->offset);
        XChangeProperty(display, it->requestor, it->property, it->type, 8, PropModeReplace,
                        it->data->data() + it->offset, static_cast<int>(count));
        it->offset += count;
        it->ended = count == 0;
        it->deadline = Clock::now() + options.timeout;
    }

    // Erasing invalidates `it` and the iterators after it, so the requestor is copied first and
    // callers must not use theirs afterwards. The window stays watched while another transfer to
    // it still needs its deletions.
    void finish_outgoing(std::vector<Outgoing>::iterator it) {
        Window requestor = it->requestor;
        outgoing.erase(it);
        bool more = std::any_of(outgoing.begin(), outgoing.end(),
                                [&](const Outgoing& o) { return o.requestor == requestor; });
        if (!more && requestor != window)
            watch(requestor, false);
    }

    // The events this connection takes from another program's window: the focus of the desktop
    // window, and the deletions of a requestor that takes a transfer in pieces.
    void watch(Window other, bool properties) {
        // XSelectInput replaces this connection's whole mask for the window. If the desktop window
        // were itself a requestor, leaving out its focus bit would end the fetches on focus.
        long mask = (other == focus_window ? FocusChangeMask : NoEventMask) |
                    (properties ? PropertyChangeMask : NoEventMask);
        XSelectInput(display, other, mask);
    }

    // --- the host's clipboard in w16 ---

    void start_fetch() {
        // One fetch runs at a time, and none begins while an earlier one is still being written to
        // w16. A selection held by the bridge's own window is w16's data already.
        if (fetch || exchange.writing())
            return;
        Window holder = XGetSelectionOwner(display, atoms.clipboard);
        if (holder == None || holder == window)
            return;
        fetch.emplace();
        fetch->generation = exchange.generation();
        ask(atoms.targets);
    }

    void ask(Atom target) {
        // Clears what a given-up answer may have left, so that it is not taken for the new one.
        // The deadline below starts afresh for each target.
        XDeleteProperty(display, window, atoms.fetched);
        fetch->target = target;
        fetch->incr = false;
        fetch->buffer.clear();
        fetch->deadline = Clock::now() + options.timeout;
        XConvertSelection(display, atoms.clipboard, target, atoms.fetched, window, CurrentTime);
    }

    // Refusals, unreadable values and finished targets all lead here, so one bad target does not
    // stop the rest. This may end the fetch and empty `fetch`, so callers must return without
    // touching it again.
    void ask_next() {
        if (fetch->wanted.empty()) {
            end_fetch();
            return;
        }
        Atom next = fetch->wanted.front();
        fetch->wanted.erase(fetch->wanted.begin());
        ask(next);
    }

    void on_fetched(const XSelectionEvent& event) {
        if (!fetch || event.selection != atoms.clipboard || event.target != fetch->target)
            return;
        if (event.property == None) {
            // An owner without a list of targets may still give text.
            if (fetch->target == atoms.targets)
                fetch->wanted = {atoms.utf8_string, XA_STRING};
            ask_next();
            return;
        }
        // Reading deletes the property, and for an INCR announcement that deletion is what tells
        // the owner to send the first piece.
        std::optional<PropertyValue> value = take_property(display, window, event.property);
        if (!value) {
            ask_next();
            return;
        }
        if (value->type == atoms.incr) {
            fetch->incr = true;
            fetch->deadline = Clock::now() + options.timeout;
            return;
        }
        fetched(*value);
    }

    void take_piece() {
        std::optional<PropertyValue> value = take_property(display, window, atoms.fetched);
        // The buffer never grows past kMaxFetchBytes, so the subtraction cannot wrap. With 120 MiB
        // collected, a piece of 10 MiB exceeds the 8 MiB left and the target is abandoned.
        if (!value || value->bytes.size() > kMaxFetchBytes - fetch->buffer.size()) {
            ask_next();
            return;
        }
        fetch->deadline = Clock::now() + options.timeout;
        if (!value->bytes.empty()) {
            fetch->buffer.insert(fetch->buffer.end(), value->bytes.begin(), value->bytes.end());
            return;
        }
        // The empty piece closes the transfer; the collected bytes take its place, so fetched()
        // handles them like an answer that came whole.
        value->bytes = std::move(fetch->buffer);
        fetched(*value);
    }

    void fetched(const PropertyValue& value) {
        Atom target = fetch->target;
        if (target == atoms.targets) {
            choose_targets(value.items);
        } else if (target == atoms.png) {
            if (Result<HostPicture> picture = picture_of_png(value.bytes))
                fetch->dib = dib_of_picture(*picture);
        } else if (target == atoms.bmp || target == atoms.x_bmp || target == atoms.x_ms_bmp) {
            if (Result<std::vector<uint8_t>> dib = dib_of_bmp_file(value.bytes))
                fetch->dib = std::move(*dib);
        } else if (!fetch->text) {
            // The first text obtained is kept. After a refused target list both UTF8_STRING and
            // STRING are asked for, and the second answer is ignored if the first gave text.
            std::string_view text(reinterpret_cast<const char*>(value.bytes.data()),
                                  value.bytes.size());
            fetch->text =
                target == XA_STRING ? clipboard_text_of_latin1(text) : clipboard_text_of_utf8(text);
        }
        ask_next();
    }

    // Takes at most one picture and one text, by the order of these lists and not the owner's. An
    // owner offering STRING, image/bmp, UTF8_STRING and image/png is asked for image/png and then
    // UTF8_STRING.
    void choose_targets(const std::vector<unsigned long>& offered) {
        auto has = [&](Atom a) {
            return std::find(offered.begin(), offered.end(), a) != offered.end();
        };
        for (Atom picture : {atoms.png, atoms.bmp, atoms.x_bmp, atoms.x_ms_bmp})
            if (has(picture)) {
                fetch->wanted.push_back(picture);
                break;
            }
        for (Atom text : {atoms.utf8_string, atoms.text_utf8, XA_STRING})
            if (has(text)) {
                fetch->wanted.push_back(text);
                break;
            }
    }

    void end_fetch() {
        // Emptied before anything else, so that every way out of here leaves the bridge free to
        // start another fetch.
        Fetch done = std::move(*fetch);
        fetch.reset();
        XDeleteProperty(display, window, atoms.fetched);
        // A program that copied in w16 meanwhile has the last word.
        if (exchange.generation() != done.generation || (!done.text && !done.dib))
            return;
        if (imported && imported->generation == done.generation && imported->text == done.text &&
            imported->dib == done.dib && exchange.wrote())
            return;
        // Copied before the next line moves the text and the picture away.
        imported = Imported{done.generation, done.text, done.dib};
        exchange.start_writing(std::move(done.text), std::move(done.dib));
    }

    // --- time ---

    void expire() {
        Clock::time_point now = Clock::now();
        if (fetch && now >= fetch->deadline) {
            // An owner that stopped answering gets no second chance in this fetch; what came
            // before it goes to w16.
            fetch->wanted.clear();
            end_fetch();
        }
        std::vector<Waiting> still;
        for (Waiting& w : waiting) {
            if (now >= w.deadline)
                reply(w.request, None);
            else
                still.push_back(w);
        }
        waiting = std::move(still);
        for (auto it = outgoing.begin(); it != outgoing.end();) {
            if (now < it->deadline) {
                ++it;
                continue;
            }
            // finish_outgoing() erases the element, so the place is kept as an index. With the
            // second of three expired, the third moves to index 1 and is looked at next. No
            // refusal is sent, as the requestor had its SelectionNotify when the transfer began.
            size_t at = static_cast<size_t>(it - outgoing.begin());
            finish_outgoing(it);
            it = outgoing.begin() + static_cast<std::ptrdiff_t>(at);
        }
    }
};

std::unique_ptr<X11Clipboard> X11Clipboard::open(Session& session, const std::string& display_name,
                                                 unsigned long focus_window,
                                                 const X11ClipboardOptions& options,
                                                 std::string& error) {
    Display* display = XOpenDisplay(display_name.empty() ? nullptr : display_name.c_str());
    if (!display) {
        error = "the X display " + (display_name.empty() ? std::string("$DISPLAY") : display_name) +
                " cannot be opened";
        return nullptr;
    }
    // Installed for the first connection alone. A second installation would record on_x_error() as
    // its own previous handler, and an error on any other display would then call it without end.
    if (s_connections.empty())
        s_previous_handler = XSetErrorHandler(on_x_error);
    s_connections.push_back(display);
    return std::unique_ptr<X11Clipboard>(
        new X11Clipboard(std::make_unique<Impl>(session, display, focus_window, options)));
}

X11Clipboard::X11Clipboard(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

X11Clipboard::~X11Clipboard() {
    // ~Impl still needs on_x_error() for its last requests and takes its display off the list, so
    // it has to run before the check that puts the previous handler back.
    m_impl.reset();
    if (s_connections.empty())
        XSetErrorHandler(s_previous_handler);
}

void X11Clipboard::poll() {
    m_impl->poll();
}

bool X11Clipboard::busy() const {
    return m_impl->fetch || !m_impl->waiting.empty() || !m_impl->outgoing.empty();
}

bool X11Clipboard::has_session_work() const {
    return m_impl->exchange.has_work();
}

bool X11Clipboard::fetching() const {
    return m_impl->fetch.has_value();
}

// As of the last poll: a loss of the selection shows here once its SelectionClear has been
// dispatched.
bool X11Clipboard::owns_selection() const {
    return m_impl->owned;
}

} // namespace w16::host
