/*
 * Turns JSON text, from a direct open() call or from files in the inbox folder, into opened
 * notifications for one handler. Both ways meet in open(), which checks the text and puts the
 * result at the back of m_waiting. pump() first looks into the inbox, if the interval has passed,
 * then empties the queue, so a file can be read and delivered in the same frame. The queue holds
 * everything back until finish_initialization() was called and a handler is set, in either order.
 */
#include "platform/local/local_push_notifications.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <vector>

#include "platform/local/folder_watch.h"
#include "platform/resources.h"

namespace platform {

namespace {

// The deepest nesting of arrays and objects in JSON text, counted outside strings; stops
// counting once past `limit`. Done before parsing, so that no deep structure is ever built.
int nesting_depth(std::string_view text, int limit) {
    // Brackets are counted, not matched: a stray "]" just lowers the depth, and judging the syntax
    // is left to the parser. For {"a":[1]} the depth runs 1, 2, 1, 0, so the answer is 2.
    int depth = 0;
    int deepest = 0;
    bool in_string = false;
    bool escaped = false;
    for (char c : text) {
        if (in_string) {
            // The character after a backslash is passed over, so an escaped quote does not end the
            // string and brackets behind it still count as text.
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                in_string = false;
            continue;
        }
        if (c == '"')
            in_string = true;
        else if (c == '[' || c == '{')
            deepest = std::max(deepest, ++depth);
        else if (c == ']' || c == '}')
            --depth;
        // With a limit of 16 the answer is at most 17, which is all the caller's comparison needs.
        if (deepest > limit) break;
    }
    return deepest;
}

// Built by appending: GCC 12 at -O3 warns falsely on `"..." + std::to_string(n) + "..."`.
std::string beyond(const char* what, std::size_t limit, const char* unit) {
    std::string message = what;
    message += std::to_string(limit);
    message += unit;
    return message;
}

// Reads at most `limit` + 1 bytes, so an oversized file is known without reading it whole.
Result<std::string> read_bounded(const std::filesystem::path& file, const std::string& where,
                                 std::size_t limit) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return make_error(where, "cannot be read");
    std::string text(limit + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // A file shorter than the buffer ends the read early and sets the stream's fail state; that is
    // the normal case here, so the byte count decides and not the state.
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (text.size() > limit) return make_error(where, beyond("is larger than ", limit, " bytes"));
    return text;
}

} // namespace

LocalPushNotifications::LocalPushNotifications(Engine& engine, const LocalServiceSettings& settings)
    : m_engine(engine), m_settings(settings), m_inbox(engine.config().data_folder / kInboxFolder) {
    std::error_code ec;
    if (engine.config().data_folder.empty()) return;
    std::filesystem::create_directories(m_inbox, ec);
    m_watch = FolderWatch::open(m_inbox);
}

LocalPushNotifications::~LocalPushNotifications() = default;

void LocalPushNotifications::start_initialization(const std::string& app_id, const std::string&) {
    m_app_id = app_id;
    m_engine.trace("push", {{"op", "initialize"}, {"app", app_id}});
}

void LocalPushNotifications::set_opened_handler(NotificationOpenedHandler handler) {
    m_handler = std::move(handler);
}

void LocalPushNotifications::finish_initialization() {
    m_ready = true;
}

Result<nlohmann::ordered_json>
LocalPushNotifications::parse_additional_data(std::string_view text, const std::string& where) {
    // Size and depth come before parse_json(), which therefore sees only bounded text.
    if (text.size() > kMaxPayloadBytes)
        return make_error(where, beyond("is larger than ", kMaxPayloadBytes, " bytes"));
    if (nesting_depth(text, kMaxDepth) > kMaxDepth)
        return make_error(where, beyond("is nested deeper than ", kMaxDepth, " levels"));
    auto json = parse_json(text, where);
    if (!json) return json.error();
    if (!json->is_object()) return make_error(where, "must be a JSON object");
    return json;
}

Status LocalPushNotifications::open(std::string_view additional_data, const std::string& source) {
    auto data = parse_additional_data(additional_data, source);
    if (!data) {
        m_engine.trace("push",
                       {{"op", "reject"}, {"source", source}, {"error", data.error().message}});
        return data.error();
    }
    OpenedNotification opened;
    opened.payload.additional_data = std::move(*data);
    m_waiting.push_back(std::move(opened));
    m_engine.trace("push", {{"op", "receive"}, {"source", source}});
    return Ok{};
}

void LocalPushNotifications::pump(double game_time) {
    // The small tolerance keeps rounding from putting a look off by a frame. The next look is
    // counted from now, not from when this one was due, so a long frame causes one look and no
    // burst: with an interval of 1, a look due at 1 but made at 3.4 sets the next to 4.4.
    if (game_time + 1e-9 >= m_next_look) {
        m_next_look = game_time + m_settings.pushInboxInterval;
        read_inbox();
    }
    deliver();
}

bool LocalPushNotifications::inbox_changed() {
    if (m_inbox.empty()) return false;
    if (!m_watch) return true;
    return m_watch->changed();
}

void LocalPushNotifications::read_inbox() {
    // Listing the folder allocates; a look at a folder that did not change costs nothing.
    if (!inbox_changed()) return;
    std::error_code ec;
    if (!std::filesystem::is_directory(m_inbox, ec)) return;
    std::vector<std::filesystem::path> files;
    for (std::filesystem::directory_iterator it(m_inbox, ec), end; !ec && it != end;
         it.increment(ec)) {
        // symlink_status() describes the link itself, so a link to a regular file is passed over.
        // A failure here skips only this entry, because increment() sets ec anew before the loop
        // tests it.
        const auto status = it->symlink_status(ec);
        if (ec || !std::filesystem::is_regular_file(status)) continue;
        if (it->path().extension() != ".json" || m_taken.count(it->path())) continue;
        files.push_back(it->path());
    }
    // Sorting must come before the cut: of 20 files the first 16 by name go now and the other 4 at
    // the next look.
    std::sort(files.begin(), files.end());
    if (files.size() > kMaxFilesPerLook) {
        files.resize(kMaxFilesPerLook);
        if (m_watch) m_watch->look_again(); // the rest wait for the next look
    }

    for (const auto& file : files) {
        // Marked before reading, so a file that cannot be read is also tried only once.
        m_taken.insert(file);
        const std::string where = std::string(kInboxFolder) + "/" + file.filename().string();
        auto text = read_bounded(file, where, kMaxPayloadBytes);
        // open() traces its own refusals; the trace below covers only a file whose text could not
        // be read.
        Status opened = text ? open(*text, where) : Status(text.error());
        if (!text)
            m_engine.trace("push",
                           {{"op", "reject"}, {"source", where}, {"error", text.error().message}});
        std::error_code removed;
        if (opened) {
            std::filesystem::remove(file, removed);
        } else {
            std::filesystem::path aside = file;
            // The added suffix changes the extension, so the ".json" filter passes over the file
            // from then on.
            aside += ".rejected";
            std::filesystem::rename(file, aside, removed);
        }
        if (removed)
            std::fprintf(stderr, "tapline: %s: cannot be taken out of the inbox: %s\n",
                         file.string().c_str(), removed.message().c_str());
    }
}

void LocalPushNotifications::deliver() {
    if (!m_ready || !m_handler) return;
    while (!m_waiting.empty()) {
        // Taken off the queue before the call, so a handler may itself call open(): the new
        // notification joins the back and this loop delivers it too.
        OpenedNotification opened = std::move(m_waiting.front());
        m_waiting.pop_front();
        m_engine.trace("push", {{"op", "open"}, {"data", opened.payload.additional_data}});
        m_handler(opened);
    }
}

} // namespace platform
