/*
 * Packs a recorded game into bytes and reads it back. A file is the magic, a version, a JSON
 * header and the frame records, the last two each preceded by their length. ReplayFrameWriter
 * takes frames in rising order and stores one only when it brings input or a change, while
 * ReplayFrameReader hands back every frame from 0 and fills in the rest. Both keep the same
 * running state (touches of the frame before, pointer, time step, pause), so the order and meaning
 * of the parts must change on both sides together.
 */
#include "gameplay/replay/replay_file.h"

#include <cmath>
#include <cstring>

#include "gameplay/replay/float_json.h"
#include "platform/resources.h"

using nlohmann::ordered_json;
using platform::ApplicationEvent;
using platform::Error;
using platform::Result;
using platform::Status;
using platform::Touch;
using platform::TouchPhase;
using platform::Vec2;

namespace {

constexpr std::string_view kMagic = "TLREPLAY";

// The first byte of a record after its gap, telling which parts follow. The parts come in the
// order touches, pointer, events, clicks, time step, ad answers, screen, pause; the back key is
// the bit itself. All eight bits are taken, so kMoreFlags announces a second byte of MoreFlag
// bits.
enum Flag : std::uint8_t {
    kTouches = 1,
    kBackKey = 2,
    kPointer = 4,
    kEvents = 8,
    kClicks = 16,
    kTimeStep = 32,
    kAdAnswers = 64,
    kMoreFlags = 128,
};

// kHoldRun stands alone in its record, while kScreen and kPause may join other input. The reader
// refuses bits not named here.
enum MoreFlag : std::uint8_t {
    kHoldRun = 1,
    kScreen = 2,
    kPause = 4,
};

constexpr int kMaxScreen = 16384;

// One byte before each touch: the phase in the low three bits, then what was left out because the
// reader can work it out. A first finger with id 0 that rests where it was sets 8, 16 and 64, and
// that byte is the whole touch.
enum TouchBit : std::uint8_t {
    kPhaseMask = 7,
    kSamePosition = 8,
    kNoMovement = 16,
    kMovementFromPosition = 32,
    kIdIsIndex = 64,
};

// Bounds on what one frame can hold, so damaged counts cannot ask for much memory.
constexpr std::uint64_t kMaxTouches = 32;
constexpr std::uint64_t kMaxListed = 16;
// The same limit the header puts on endFrame, unsigned so that it compares with a decoded varint.
constexpr std::uint64_t kMaxFrames = kMaxReplayFrames;
constexpr std::uint64_t kMaxPath = 1024;

// std::bit_cast, which the browser toolchain's library lacks.
template <class To, class From>
To BitCast(const From& from) {
    // Only the size is checked here; memcpy also needs both types to be trivially copyable, as the
    // floats and integers used below are.
    static_assert(sizeof(To) == sizeof(From));
    To to;
    std::memcpy(&to, &from, sizeof to);
    return to;
}

// Compares bits, not values: 0.0 and -0.0 differ, and a NaN equals itself. With == a movement of
// -0.0 would be stored as no movement and come back as 0.0, so the input read back would not be
// bit for bit the recorded one.
bool SameBits(float a, float b) {
    return BitCast<std::uint32_t>(a) == BitCast<std::uint32_t>(b);
}
bool SameBits(Vec2 a, Vec2 b) {
    return SameBits(a.x, b.x) && SameBits(a.y, b.y);
}
bool IsZero(Vec2 v) {
    return SameBits(v, Vec2{0, 0});
}

// Seven bits a byte, lowest first, with the high bit set on every byte but the last. 300 becomes
// 0xAC 0x02: its low seven bits 0x2C with 0x80 added, then 300 >> 7 = 2. Zero still takes one
// byte.
void PutVarint(std::string& out, std::uint64_t value) {
    while (value >= 0x80) {
        out += static_cast<char>((value & 0x7f) | 0x80);
        value >>= 7;
    }
    out += static_cast<char>(value);
}
// Folds the sign into the lowest bit so small negative numbers stay short: 0, -1, 1, -2 become 0,
// 1, 2, 3. The left shift is done unsigned, where the top bit may drop out without undefined
// behaviour.
void PutZigzag(std::string& out, std::int64_t value) {
    PutVarint(out,
              (static_cast<std::uint64_t>(value) << 1) ^ static_cast<std::uint64_t>(value >> 63));
}
// Shifts put the lowest byte first on any machine, so 1.0 (0x3F800000) is stored as 00 00 80 3F.
// The reader's float32 undoes exactly this order.
void PutFloat(std::string& out, float value) {
    std::uint32_t bits = BitCast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>(bits >> (8 * i));
}
void PutVec(std::string& out, Vec2 v) {
    PutFloat(out, v.x);
    PutFloat(out, v.y);
}
void PutDouble(std::string& out, double value) {
    std::uint64_t bits = BitCast<std::uint64_t>(value);
    for (int i = 0; i < 8; ++i)
        out += static_cast<char>(bits >> (8 * i));
}

// Reads from untrusted bytes; every read says whether the bytes held what was asked.
class ByteReader {
public:
    // The position is the caller's own variable, held by reference: each read moves it, and when
    // the caller moves it past a block the reader follows. It must never pass the end of the
    // bytes, or the size checks that subtract it would wrap.
    ByteReader(std::string_view bytes, std::size_t& at) : m_bytes(bytes), m_at(at) {}

    bool varint(std::uint64_t& value) {
        value = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            if (m_at >= m_bytes.size()) return false;
            auto byte = static_cast<std::uint8_t>(m_bytes[m_at++]);
            // The tenth byte has room for one bit of the 64, so anything above 1 would overflow or
            // ask for an eleventh byte.
            if (shift == 63 && byte > 1) return false;
            // Widened to 64 bits before the shift, which goes up to 63.
            value |= std::uint64_t{byte & 0x7fu} << shift;
            if (!(byte & 0x80)) return true;
        }
        return false;
    }
    bool zigzag(std::int64_t& value) {
        std::uint64_t raw = 0;
        if (!varint(raw)) return false;
        // Undoes PutZigzag: raw 3 gives 1 ^ -1 = -2, and raw 2 gives 1 ^ 0 = 1.
        value = static_cast<std::int64_t>(raw >> 1) ^ -static_cast<std::int64_t>(raw & 1);
        return true;
    }
    bool byte(std::uint8_t& value) {
        if (m_at >= m_bytes.size()) return false;
        value = static_cast<std::uint8_t>(m_bytes[m_at++]);
        return true;
    }
    bool float32(float& value) {
        // Checked before the first byte is taken, so a failed read leaves the position where it
        // was.
        if (m_bytes.size() - m_at < 4) return false;
        std::uint32_t bits = 0;
        for (int i = 0; i < 4; ++i)
            bits |= std::uint32_t{static_cast<std::uint8_t>(m_bytes[m_at++])} << (8 * i);
        value = BitCast<float>(bits);
        return true;
    }
    bool vec(Vec2& v) { return float32(v.x) && float32(v.y); }
    bool float64(double& value) {
        if (m_bytes.size() - m_at < 8) return false;
        std::uint64_t bits = 0;
        for (int i = 0; i < 8; ++i)
            bits |= std::uint64_t{static_cast<std::uint8_t>(m_bytes[m_at++])} << (8 * i);
        value = BitCast<double>(bits);
        return true;
    }

private:
    std::string_view m_bytes;
    std::size_t& m_at;
};

// The pointer leads into the given list and holds only until that list changes; both callers look
// in m_previous and replace it after the last touch is handled.
const Touch* FindFinger(const std::vector<Touch>& touches, int id) {
    for (const Touch& touch : touches)
        if (touch.finger_id == id) return &touch;
    return nullptr;
}

bool Finite(Vec2 v) {
    return std::isfinite(v.x) && std::isfinite(v.y);
}

} // namespace

const char* ReplayEndName(ReplayEnd end) {
    switch (end) {
    case ReplayEnd::Result:
        return "result";
    case ReplayEnd::Left:
        return "left";
    case ReplayEnd::Quit:
        return "quit";
    }
    return "result";
}

// Empties the lists but keeps their capacity, so one object can serve frame after frame. timeStep
// and paused are left as they were; the reader sets both right after this call.
void ReplayFrameInput::clear() {
    screen.reset();
    input.touches.clear();
    input.back_key_down = false;
    input.pointer = {};
    events.clear();
    clicks.clear();
    adAnswers.clear();
}

namespace {

bool PointerIsIdle(const platform::PointerState& p) {
    return !p.pressed && !p.held && !p.released && IsZero(p.position);
}

bool SamePointer(const platform::PointerState& a, const platform::PointerState& b) {
    return a.pressed == b.pressed && a.held == b.held && a.released == b.released &&
           SameBits(a.position, b.position);
}

// Fourth bit of the pointer's state byte, after pressed (1), held (2) and released (4): the
// position is that of the frame's first touch and is not stored.
constexpr std::uint8_t kPointerAtFirstTouch = 8;

} // namespace

// The time step and the pause do not count as input here, though a change in either makes the
// writer store a record.
bool ReplayFrameInput::HasInput() const {
    return !input.touches.empty() || input.back_key_down || !PointerIsIdle(input.pointer) ||
           !events.empty() || !clicks.empty() || !adAnswers.empty() || screen.has_value();
}

// --- writing -------------------------------------------------------------------------------

void ReplayFrameWriter::reserve(std::size_t bytes) {
    m_bytes.reserve(bytes);
    m_previous.reserve(kMaxTouches);
}

// Whether the frame is the one before it over again: the same fingers in the same order and
// places, all Stationary, and nothing else new. Such frames are only counted. A frame without
// touches before it cannot start a run, since leaving frames out already costs nothing.
bool ReplayFrameWriter::continues_run(long long frame, const ReplayFrameInput& in) const {
    if (frame != m_last + 1 || m_previous.empty()) return false;
    if (in.input.back_key_down || !SamePointer(in.input.pointer, m_pointer) || !in.events.empty() ||
        !in.clicks.empty() || !in.adAnswers.empty() || in.screen || in.timeStep != m_timeStep ||
        in.paused != m_paused)
        return false;
    const auto& touches = in.input.touches;
    if (touches.size() != m_previous.size()) return false;
    for (std::size_t i = 0; i < touches.size(); ++i) {
        const Touch& was = m_previous[i];
        const Touch& now = touches[i];
        // A finger that was lifted in the frame before cannot be held in this one, and the reader
        // refuses a run after such a frame.
        if (was.phase == TouchPhase::Ended || was.phase == TouchPhase::Canceled) return false;
        if (now.finger_id != was.finger_id || now.phase != TouchPhase::Stationary ||
            !SameBits(now.position, was.position) || !IsZero(now.delta_position))
            return false;
    }
    return true;
}

// Writes the counted frames as one record. Touches in frame 10 that are held unchanged through
// frames 11 to 40 become the record of frame 10 and a run of 30, which takes four bytes: gap, two
// flag bytes and the count.
void ReplayFrameWriter::flush_run() {
    if (m_run == 0) return;
    PutVarint(m_bytes, 0); // a run follows its frame directly
    m_bytes += static_cast<char>(kMoreFlags);
    m_bytes += static_cast<char>(kHoldRun);
    PutVarint(m_bytes, static_cast<std::uint64_t>(m_run));
    m_run = 0;
}

void ReplayFrameWriter::write_touches(const std::vector<Touch>& touches) {
    PutVarint(m_bytes, touches.size());
    for (std::size_t i = 0; i < touches.size(); ++i) {
        const Touch& touch = touches[i];
        // m_previous holds touches only if they belong to the frame directly before, so a null
        // here means the finger was not down then and both position and movement need their own
        // bytes.
        const Touch* before = FindFinger(m_previous, touch.finger_id);
        std::uint8_t tag = static_cast<std::uint8_t>(touch.phase);
        if (before && SameBits(touch.position, before->position)) tag |= kSamePosition;
        // A movement is left out only when the reader's own subtraction gives the same bits. A
        // finger going from (100, 200) to (103, 200) with movement (3, 0) stores its tag and the
        // new position, but not the movement.
        if (IsZero(touch.delta_position))
            tag |= kNoMovement;
        else if (before && SameBits(touch.delta_position, touch.position - before->position))
            tag |= kMovementFromPosition;
        // Finger ids often equal their place in the list, and then the id needs no bytes.
        if (touch.finger_id == static_cast<int>(i)) tag |= kIdIsIndex;
        m_bytes += static_cast<char>(tag);
        if (!(tag & kIdIsIndex)) PutZigzag(m_bytes, touch.finger_id);
        if (!(tag & kSamePosition)) PutVec(m_bytes, touch.position);
        if (!(tag & (kNoMovement | kMovementFromPosition))) PutVec(m_bytes, touch.delta_position);
    }
}

void ReplayFrameWriter::add(long long frame, const ReplayFrameInput& in) {
    // A repeated or earlier frame is dropped, since a gap cannot be negative.
    if (frame <= m_last) return; // frames only go forward
    if (continues_run(frame, in)) {
        ++m_run;
        // Each counted frame moves m_last, so the next one is compared with the run's end. The
        // touches take the form the reader gives them during a run.
        ++m_last;
        for (Touch& touch : m_previous) {
            touch.phase = TouchPhase::Stationary;
            touch.delta_position = {};
        }
        return;
    }
    // The run ends before this frame, so its record must come first: the gap below is counted from
    // m_last, which is by now the run's last frame.
    flush_run();
    const bool newStep = in.timeStep != m_timeStep;
    const bool newPointer = !SamePointer(in.input.pointer, m_pointer);
    const bool newPause = in.paused != m_paused;
    // Nothing is written and m_last stays, so the frame is counted in the gap of the next record.
    if (in.input.touches.empty() && !in.input.back_key_down && !newPointer && in.events.empty() &&
        in.clicks.empty() && in.adAnswers.empty() && !in.screen && !newStep && !newPause) {
        m_previous.clear(); // the frame after sees no finger from before
        return;
    }
    // Only the frame just before counts as "before" for positions.
    if (frame != m_last + 1) m_previous.clear();
    // The number of frames left out since the last stored one: after frame 10, frame 15 has a gap
    // of 4, and the reader computes 10 + 1 + 4 = 15.
    PutVarint(m_bytes, static_cast<std::uint64_t>(frame - m_last - 1));
    std::uint8_t flags = 0;
    if (!in.input.touches.empty()) flags |= kTouches;
    if (in.input.back_key_down) flags |= kBackKey;
    if (newPointer) flags |= kPointer;
    if (!in.events.empty()) flags |= kEvents;
    if (!in.clicks.empty()) flags |= kClicks;
    if (newStep) flags |= kTimeStep;
    if (!in.adAnswers.empty()) flags |= kAdAnswers;
    const std::uint8_t more = (in.screen ? kScreen : 0) | (newPause ? kPause : 0);
    if (more) flags |= kMoreFlags;
    m_bytes += static_cast<char>(flags);
    if (more) m_bytes += static_cast<char>(more);
    if (flags & kTouches) write_touches(in.input.touches);
    if (flags & kPointer) {
        const platform::PointerState& p = in.input.pointer;
        // The pointer often sits exactly on the first touch; then its eight bytes of position are
        // saved. This relies on the touches having been written before it.
        const bool atTouch =
            !in.input.touches.empty() && SameBits(p.position, in.input.touches.front().position);
        m_bytes += static_cast<char>((p.pressed ? 1 : 0) | (p.held ? 2 : 0) | (p.released ? 4 : 0) |
                                     (atTouch ? kPointerAtFirstTouch : 0));
        if (!atTouch) PutVec(m_bytes, p.position);
        // Kept until the next change, so an unchanged pointer costs nothing in later frames, even
        // while it is held.
        m_pointer = p;
    }
    if (flags & kEvents) {
        PutVarint(m_bytes, in.events.size());
        for (ApplicationEvent event : in.events)
            m_bytes += static_cast<char>(event);
    }
    if (flags & kClicks) {
        PutVarint(m_bytes, in.clicks.size());
        for (const std::string& path : in.clicks) {
            PutVarint(m_bytes, path.size());
            m_bytes += path;
        }
    }
    if (flags & kTimeStep) {
        PutDouble(m_bytes, in.timeStep);
        m_timeStep = in.timeStep;
    }
    if (flags & kAdAnswers) {
        PutVarint(m_bytes, in.adAnswers.size());
        for (AdAnswer answer : in.adAnswers)
            m_bytes += static_cast<char>(answer);
    }
    if (in.screen) {
        PutVarint(m_bytes, static_cast<std::uint64_t>(in.screen->width));
        PutVarint(m_bytes, static_cast<std::uint64_t>(in.screen->height));
    }
    if (newPause) {
        m_bytes += static_cast<char>(in.paused ? 1 : 0);
        m_paused = in.paused;
    }
    // The base for the next frame's positions. A frame with other input but no touches leaves this
    // list empty, as the reader does.
    m_previous.assign(in.input.touches.begin(), in.input.touches.end());
    m_last = frame;
}

// An open run lives only in m_run until it is closed here. Recording can go on afterwards: a
// further held frame starts a new run, which the reader accepts right after the first.
const std::string& ReplayFrameWriter::bytes() {
    flush_run();
    return m_bytes;
}

// --- reading -------------------------------------------------------------------------------

ReplayFrameReader::ReplayFrameReader(std::string_view bytes, long long endFrame, std::string where,
                                     int version)
    : m_bytes(bytes), m_endFrame(endFrame), m_where(std::move(where)),
      m_adAnswerCount(version == 1 ? 4 : platform::kAdAnswerCount) {
    m_previous.reserve(kMaxTouches);
}

Error ReplayFrameReader::fail(long long frame, const std::string& what) const {
    return Error{m_where + ": frame " + std::to_string(frame) + ": " + what};
}

// Reads just the gap of the following record and leaves m_at at its flags, so read can tell by
// m_next alone whether a frame has a record. -1 means no record is left and matches no frame.
Status ReplayFrameReader::next_record() {
    m_next = -1;
    if (m_at >= m_bytes.size()) return platform::Ok{};
    ByteReader in(m_bytes, m_at);
    std::uint64_t gap = 0;
    // The gap is bounded before it is added to a frame number.
    if (!in.varint(gap) || gap > kMaxFrames)
        return fail(m_last + 1, "the frame records are cut short or damaged");
    long long frame = m_last + 1 + static_cast<long long>(gap);
    if (frame > m_endFrame)
        return fail(frame, "input after the game's last frame " + std::to_string(m_endFrame) +
                               " (frames out of order or past the end)");
    m_next = frame;
    return platform::Ok{};
}

Status ReplayFrameReader::read(long long frame, ReplayFrameInput& out) {
    out.clear();
    // The values in force carry over to frames without a record of their own: a pointer stored in
    // frame 10 is handed out again in frame 11 unless a new one replaces it.
    out.timeStep = m_timeStep;
    out.paused = m_paused;
    out.input.pointer = m_pointer;
    if (frame != m_last + 1) return fail(frame, "frames must be read in order");
    // The first call fetches the first gap; after that, each finished record or run fetches the
    // next one.
    if (m_last == -1)
        if (auto first = next_record(); !first) return first;
    // Moved on before the record is decoded, because next_record counts its gap from the current
    // frame.
    m_last = frame;
    // Inside a run no bytes are read: the touches of the frame before are handed out again,
    // resting. Only its last frame moves on to the next record.
    if (m_run > 0) {
        --m_run;
        for (Touch& touch : m_previous) {
            touch.phase = TouchPhase::Stationary;
            touch.delta_position = {};
        }
        out.input.touches.assign(m_previous.begin(), m_previous.end());
        if (m_run == 0) return next_record();
        return platform::Ok{};
    }
    // A frame without a record had no touches. Forgetting the fingers here keeps a later record
    // from referring to places more than one frame old.
    if (m_next != frame) {
        m_previous.clear();
        return platform::Ok{};
    }

    ByteReader in(m_bytes, m_at);
    const auto cut = [&] { return fail(frame, "the record is cut short"); };
    std::uint8_t flags = 0, more = 0;
    if (!in.byte(flags)) return cut();
    if ((flags & kMoreFlags) && !in.byte(more)) return cut();
    if (more & ~(kHoldRun | kScreen | kPause)) return fail(frame, "a record of an unknown kind");
    if (more & kHoldRun) {
        std::uint64_t count = 0;
        if (flags != kMoreFlags || more != kHoldRun)
            return fail(frame, "a hold run mixed with other input");
        if (!in.varint(count)) return cut();
        // The run counts this frame too: 30 frames from frame 11 end at frame 40, so endFrame must
        // be at least 40.
        if (count == 0 || count > kMaxFrames ||
            frame + static_cast<long long>(count) - 1 > m_endFrame)
            return fail(frame, "a hold run of " + std::to_string(count) +
                                   " frames does not fit before the game's last frame");
        if (m_previous.empty()) return fail(frame, "a hold run that follows no frame with touches");
        for (const Touch& touch : m_previous)
            if (touch.phase == TouchPhase::Ended || touch.phase == TouchPhase::Canceled)
                return fail(frame, "a hold run of a finger that was lifted");
        m_run = static_cast<long long>(count);
        // Steps back so that the second call passes the order check and takes the run branch,
        // which hands out the run's first frame. It goes one level deep, as m_run is now above 0.
        m_last = frame - 1;
        return read(frame, out);
    }

    // Touches are decoded before the pointer, which may take its position from the first of them.
    if (flags & kTouches) {
        std::uint64_t count = 0;
        if (!in.varint(count)) return cut();
        if (count == 0 || count > kMaxTouches)
            return fail(frame, std::to_string(count) + " touches in one frame");
        for (std::uint64_t i = 0; i < count; ++i) {
            std::uint8_t tag = 0;
            if (!in.byte(tag)) return cut();
            const std::string which = "touch " + std::to_string(i);
            // Three bits can hold values beyond the last phase, so the range is checked before the
            // cast.
            if ((tag & kPhaseMask) > static_cast<int>(TouchPhase::Canceled))
                return fail(frame, which + " has phase " + std::to_string(tag & kPhaseMask) +
                                       ", which is no touch phase");
            if (tag & 128) return fail(frame, which + " has an unknown flag");
            if ((tag & kNoMovement) && (tag & kMovementFromPosition))
                return fail(frame, which + " has two kinds of movement");
            Touch touch;
            touch.phase = static_cast<TouchPhase>(tag & kPhaseMask);
            if (tag & kIdIsIndex) {
                touch.finger_id = static_cast<int>(i);
            } else {
                std::int64_t id = 0;
                if (!in.zigzag(id)) return cut();
                // The id is decoded as 64 bits and checked before it is narrowed to int.
                if (id < INT32_MIN || id > INT32_MAX)
                    return fail(frame, which + " has a finger id out of range");
                touch.finger_id = static_cast<int>(id);
            }
            const Touch* before = FindFinger(m_previous, touch.finger_id);
            // The two branches below use before without a further check; this line is what lets
            // them.
            if ((tag & (kSamePosition | kMovementFromPosition)) && !before)
                return fail(frame, which + " refers to where finger " +
                                       std::to_string(touch.finger_id) +
                                       " was in the frame before, and it was not down");
            if (tag & kSamePosition)
                touch.position = before->position;
            else if (!in.vec(touch.position))
                return cut();
            // The position has to be complete by now, as this movement is worked out from it.
            if (tag & kMovementFromPosition)
                touch.delta_position = touch.position - before->position;
            else if (!(tag & kNoMovement) && !in.vec(touch.delta_position))
                return cut();
            // Checked after the subtraction, so it also catches a movement that overflowed from
            // two finite positions.
            if (!Finite(touch.position) || !Finite(touch.delta_position))
                return fail(frame, which + " has a position or movement that is not a number");
            out.input.touches.push_back(touch);
        }
    }
    out.input.back_key_down = (flags & kBackKey) != 0;
    if (flags & kPointer) {
        std::uint8_t state = 0;
        if (!in.byte(state)) return cut();
        // Four bits have a meaning, so 15 is the highest state.
        if (state > 15) return fail(frame, "the pointer has an unknown state");
        if (state & kPointerAtFirstTouch) {
            if (out.input.touches.empty())
                return fail(frame, "the pointer is at the first touch of a frame without touches");
            out.input.pointer.position = out.input.touches.front().position;
        } else if (!in.vec(out.input.pointer.position)) {
            return cut();
        }
        if (!Finite(out.input.pointer.position))
            return fail(frame, "the pointer's position is not a number");
        out.input.pointer.pressed = state & 1;
        out.input.pointer.held = state & 2;
        out.input.pointer.released = state & 4;
        m_pointer = out.input.pointer;
    }
    if (flags & kEvents) {
        std::uint64_t count = 0;
        if (!in.varint(count)) return cut();
        // The flag promises at least one entry, so an empty list counts as damage, as it does for
        // touches, clicks and ad answers.
        if (count == 0 || count > kMaxListed)
            return fail(frame, std::to_string(count) + " application events in one frame");
        for (std::uint64_t i = 0; i < count; ++i) {
            std::uint8_t event = 0;
            if (!in.byte(event)) return cut();
            if (event > static_cast<int>(ApplicationEvent::Quit))
                return fail(frame, "an unknown application event " + std::to_string(event));
            out.events.push_back(static_cast<ApplicationEvent>(event));
        }
    }
    if (flags & kClicks) {
        std::uint64_t count = 0;
        if (!in.varint(count)) return cut();
        if (count == 0 || count > kMaxListed)
            return fail(frame, std::to_string(count) + " clicks in one frame");
        for (std::uint64_t i = 0; i < count; ++i) {
            std::uint64_t length = 0;
            if (!in.varint(length)) return cut();
            if (length == 0 || length > kMaxPath)
                return fail(frame,
                            "a click on an element path of " + std::to_string(length) + " bytes");
            // Compared with what is left instead of adding to m_at, so a large length cannot wrap
            // around.
            if (length > m_bytes.size() - m_at) return cut();
            std::string_view path = m_bytes.substr(m_at, length);
            m_at += length;
            // The cast matters where char is signed: the bytes of non-ASCII UTF-8 text would be
            // negative there and fail as control characters.
            for (char c : path)
                if (static_cast<unsigned char>(c) < 0x20)
                    return fail(frame, "a click on an element path with control characters");
            out.clicks.emplace_back(path);
        }
    }
    if (flags & kTimeStep) {
        double step = 0;
        if (!in.float64(step)) return cut();
        // Zero is refused and exactly 1 is accepted; the negated isfinite takes care of NaN.
        if (!std::isfinite(step) || step <= 0 || step > 1)
            return fail(frame, "a time step that is not between 0 and 1 second");
        m_timeStep = out.timeStep = step;
    }
    if (flags & kAdAnswers) {
        std::uint64_t count = 0;
        if (!in.varint(count)) return cut();
        if (count == 0 || count > kMaxListed)
            return fail(frame, std::to_string(count) + " ad answers in one frame");
        for (std::uint64_t i = 0; i < count; ++i) {
            std::uint8_t answer = 0;
            if (!in.byte(answer)) return cut();
            // The limit depends on the format version: a version 1 file may hold only the answers
            // 0 to 3.
            if (answer >= m_adAnswerCount)
                return fail(frame, "an unknown ad answer " + std::to_string(answer));
            out.adAnswers.push_back(static_cast<AdAnswer>(answer));
        }
    }
    if (more & kScreen) {
        std::uint64_t width = 0, height = 0;
        if (!in.varint(width) || !in.varint(height)) return cut();
        if (width == 0 || height == 0 || width > kMaxScreen || height > kMaxScreen)
            return fail(frame, "a screen of " + std::to_string(width) + " x " +
                                   std::to_string(height) + " pixels");
        out.screen = platform::ScreenSize{static_cast<int>(width), static_cast<int>(height)};
    }
    if (more & kPause) {
        std::uint8_t paused = 0;
        if (!in.byte(paused)) return cut();
        // The writer stores a pause only when it changes, so one that repeats the state in force
        // is taken as damage.
        if (paused > 1 || (paused == 1) == m_paused)
            return fail(frame, "a pause that changes nothing");
        m_paused = out.paused = paused == 1;
    }
    if (flags == 0 || (flags == kMoreFlags && more == 0))
        return fail(frame, "a record with no input");
    // From here the touches serve as the frame before, for positions and for a run that may
    // follow.
    m_previous.assign(out.input.touches.begin(), out.input.touches.end());
    return next_record();
}

// --- the file ------------------------------------------------------------------------------

namespace {

ordered_json HeaderJson(const ReplayHeader& h) {
    ordered_json record;
    record["soundDelay"] = FloatJson(h.record.soundDelay);
    record["jewel"] = h.record.jewel;
    ordered_json taught = ordered_json::array();
    for (NoteType type : h.record.tutorialCompleteNoteList)
        taught.push_back(static_cast<int>(type));
    record["tutorialCompleteNoteList"] = std::move(taught);
    record["totalPlayCount"] = h.record.totalPlayCount;
    record["sessionPlayCount"] = h.record.sessionPlayCount;
    record["isShowedRateUsPopup"] = h.record.isShowedRateUsPopup;
    record["clearCount"] = h.record.clearCount;
    record["bestScore"] = h.record.bestScore;
    ordered_json out;
    out["song"] = h.song;
    out["screen"] = {h.screen.width, h.screen.height};
    out["track"] = h.track;
    out["chartSha256"] = h.chartSha256;
    out["autoplay"] = h.autoplay;
    // A constant on both sides: HeaderFromJson accepts 50 and nothing else.
    out["fps"] = 50;
    out["endFrame"] = h.endFrame;
    out["end"] = ReplayEndName(h.end);
    out["record"] = std::move(record);
    out["result"] = h.result;
    ordered_json offsets = ordered_json::array();
    for (float ms : h.pressOffsetsMs)
        offsets.push_back(FloatJson(ms));
    out["pressOffsetsMs"] = std::move(offsets);
    return out;
}

// Reads one field of the header, naming it when it is missing or of the wrong kind.
class HeaderFields {
public:
    // Keeps a reference, so the JSON object must outlive this reader. where begins each message,
    // which is how a field of the nested record is told from one of the header itself.
    HeaderFields(const ordered_json& object, std::string where)
        : m_object(object), m_where(std::move(where)) {}

    const ordered_json* find(const char* key, std::string& problem) const {
        auto it = m_object.find(key);
        if (it == m_object.end()) {
            problem = m_where + ": the field \"" + key + "\" is missing";
            return nullptr;
        }
        return &*it;
    }
    bool integer(const char* key, long long low, long long high, long long& value,
                 std::string& problem) const {
        const ordered_json* v = find(key, problem);
        if (!v) return false;
        // The type is tested first, since get throws on text or an object. Both limits are allowed
        // values.
        if (!v->is_number_integer() || v->get<long long>() < low || v->get<long long>() > high) {
            problem = m_where + ": \"" + key + "\" must be a whole number from " +
                      std::to_string(low) + " to " + std::to_string(high);
            return false;
        }
        value = v->get<long long>();
        return true;
    }
    bool boolean(const char* key, bool& value, std::string& problem) const {
        const ordered_json* v = find(key, problem);
        if (!v) return false;
        if (!v->is_boolean()) {
            problem = m_where + ": \"" + key + "\" must be true or false";
            return false;
        }
        value = v->get<bool>();
        return true;
    }
    bool number(const char* key, float& value, std::string& problem) const {
        const ordered_json* v = find(key, problem);
        if (!v) return false;
        if (!v->is_number() || !std::isfinite(v->get<double>()) ||
            std::abs(v->get<double>()) > 1e6) {
            problem = m_where + ": \"" + key + "\" must be a number";
            return false;
        }
        value = v->get<float>();
        return true;
    }
    bool text(const char* key, std::string& value, std::string& problem) const {
        const ordered_json* v = find(key, problem);
        if (!v) return false;
        if (!v->is_string()) {
            problem = m_where + ": \"" + key + "\" must be text";
            return false;
        }
        value = v->get<std::string>();
        return true;
    }

private:
    const ordered_json& m_object;
    std::string m_where;
};

Result<ReplayHeader> HeaderFromJson(const ordered_json& j, const std::string& where) {
    if (!j.is_object()) return Error{where + ": the header is not a JSON object"};
    ReplayHeader h;
    std::string problem;
    HeaderFields f(j, where);
    // Holds each whole number in turn; integer checks the range first, so the casts to int below
    // lose nothing.
    long long number = 0;
    std::string end;
    if (!f.text("song", h.song, problem)) return Error{problem};
    if (h.song.empty()) return Error{where + ": \"song\" is empty"};
    const ordered_json* screen = f.find("screen", problem);
    if (!screen) return Error{problem};
    // Array and size come before the indexing, and the types before the get calls; the order of
    // these tests matters.
    if (!screen->is_array() || screen->size() != 2 || !(*screen)[0].is_number_integer() ||
        !(*screen)[1].is_number_integer() || (*screen)[0].get<long long>() < 1 ||
        (*screen)[1].get<long long>() < 1 || (*screen)[0].get<long long>() > kMaxScreen ||
        (*screen)[1].get<long long>() > kMaxScreen)
        return Error{where + ": \"screen\" must be a width and a height in pixels"};
    h.screen = {(*screen)[0].get<int>(), (*screen)[1].get<int>()};
    if (!f.integer("track", 0, 1000, number, problem)) return Error{problem};
    h.track = static_cast<int>(number);
    if (!f.text("chartSha256", h.chartSha256, problem)) return Error{problem};
    // Only the form is checked here, not whether the digest fits a chart.
    if (h.chartSha256.size() != 64 ||
        h.chartSha256.find_first_not_of("0123456789abcdef") != std::string::npos)
        return Error{where + ": \"chartSha256\" must be 64 lower-case hexadecimal digits"};
    if (!f.boolean("autoplay", h.autoplay, problem)) return Error{problem};
    if (!f.integer("fps", 50, 50, number, problem)) return Error{problem};
    // This limit also bounds the loop in DecodeReplay, which reads every frame up to endFrame.
    if (!f.integer("endFrame", 0, kMaxReplayFrames, h.endFrame, problem)) return Error{problem};
    if (!f.text("end", end, problem)) return Error{problem};
    if (end == "result")
        h.end = ReplayEnd::Result;
    else if (end == "left")
        h.end = ReplayEnd::Left;
    else if (end == "quit")
        h.end = ReplayEnd::Quit;
    else
        return Error{where + ": \"end\" must be result, left or quit"};

    const ordered_json* record = f.find("record", problem);
    if (!record) return Error{problem};
    if (!record->is_object()) return Error{where + ": \"record\" must be an object"};
    HeaderFields r(*record, where + ": record");
    constexpr long long kIntMax = 2147483647;
    if (!r.number("soundDelay", h.record.soundDelay, problem)) return Error{problem};
    if (!r.integer("jewel", 0, kIntMax, number, problem)) return Error{problem};
    h.record.jewel = static_cast<int>(number);
    if (!r.integer("totalPlayCount", 0, kIntMax, number, problem)) return Error{problem};
    h.record.totalPlayCount = static_cast<int>(number);
    if (!r.integer("sessionPlayCount", 0, kIntMax, number, problem)) return Error{problem};
    h.record.sessionPlayCount = static_cast<int>(number);
    if (!r.boolean("isShowedRateUsPopup", h.record.isShowedRateUsPopup, problem))
        return Error{problem};
    if (!r.integer("clearCount", 0, kIntMax, number, problem)) return Error{problem};
    h.record.clearCount = static_cast<int>(number);
    if (!r.integer("bestScore", 0, kIntMax, number, problem)) return Error{problem};
    h.record.bestScore = static_cast<int>(number);
    const ordered_json* taught = r.find("tutorialCompleteNoteList", problem);
    if (!taught) return Error{problem};
    if (!taught->is_array() || taught->size() > 5)
        return Error{where + ": record: \"tutorialCompleteNoteList\" must list note kinds"};
    for (const ordered_json& kind : *taught) {
        // Note kinds are stored as the numbers 0 to 4, which is also why the list may have at most
        // five entries.
        if (!kind.is_number_integer() || kind.get<long long>() < 0 || kind.get<long long>() > 4)
            return Error{where + ": record: \"tutorialCompleteNoteList\" holds a value that "
                                 "names no note kind"};
        h.record.tutorialCompleteNoteList.push_back(static_cast<NoteType>(kind.get<int>()));
    }

    const ordered_json* result = f.find("result", problem);
    if (!result) return Error{problem};
    // Of the result only the list of judgements is required; its other fields are kept as they
    // came.
    if (!result->is_object() || !result->contains("judgements") ||
        !(*result)["judgements"].is_array())
        return Error{where + ": \"result\" must be a result object with its judgements"};
    h.result = *result;
    const ordered_json* offsets = f.find("pressOffsetsMs", problem);
    if (!offsets) return Error{problem};
    if (!offsets->is_array()) return Error{where + ": \"pressOffsetsMs\" must be a list"};
    h.pressOffsetsMs.reserve(offsets->size());
    for (const ordered_json& ms : *offsets) {
        // Up to 10000 ms, or ten seconds, early or late.
        if (!ms.is_number() || !std::isfinite(ms.get<double>()) || std::abs(ms.get<double>()) > 1e4)
            return Error{where + ": \"pressOffsetsMs\" holds a value that is not a time"};
        h.pressOffsetsMs.push_back(ms.get<float>());
    }
    return h;
}

// Both parts are views into the file's bytes and hold only as long as those do.
struct Sections {
    std::string_view header;
    std::string_view frames;
    int version = kReplayVersion;
};

Result<Sections> SplitFile(std::string_view bytes, const std::string& where, bool needFrames) {
    if (!LooksLikeReplayFile(bytes)) return Error{where + ": is not a replay file"};
    std::size_t at = kMagic.size();
    ByteReader in(bytes, at);
    std::uint64_t version = 0, length = 0;
    if (!in.varint(version)) return Error{where + ": the file is cut short after its first bytes"};
    if (version < kOldestReplayVersion || version > kReplayVersion)
        return Error{where + ": a replay of format version " + std::to_string(version) +
                     "; this build reads versions " + std::to_string(kOldestReplayVersion) +
                     " to " + std::to_string(kReplayVersion)};
    // The varint moves at before the right side is evaluated, so the length is compared with what
    // follows it.
    if (!in.varint(length) || length > bytes.size() - at)
        return Error{where + ": the file is cut short in its header"};
    Sections sections;
    sections.version = static_cast<int>(version);
    sections.header = bytes.substr(at, length);
    at += length;
    // With only the header wanted, a file cut short or damaged in its frames is still accepted.
    if (!needFrames) return sections;
    if (!in.varint(length) || length > bytes.size() - at)
        return Error{where + ": the file is cut short in its frames"};
    sections.frames = bytes.substr(at, length);
    at += length;
    if (at != bytes.size()) return Error{where + ": unexpected bytes after the frames"};
    return sections;
}

Result<ReplayHeader> ParseHeader(std::string_view text, const std::string& where) {
    auto parsed = platform::parse_json(text, where);
    if (!parsed) return Error{where + ": the header is not valid JSON"};
    // A safety net for the JSON library's exceptions, so that callers get an Error and not a
    // throw.
    try {
        return HeaderFromJson(*parsed, where);
    } catch (const nlohmann::json::exception&) {
        return Error{where + ": the header is not valid JSON"};
    }
}

} // namespace

bool LooksLikeReplayFile(std::string_view bytes) {
    // A file shorter than the magic gives a shorter piece and compares unequal; no length check is
    // needed.
    return bytes.substr(0, kMagic.size()) == kMagic;
}

// Writes the current format version, whatever replay.version says. The frames go in as they are,
// so they should come from the writer's bytes(), which closes an open run.
std::string EncodeReplay(const ReplayData& replay) {
    std::string header = HeaderJson(replay.header).dump();
    std::string out(kMagic);
    PutVarint(out, kReplayVersion);
    PutVarint(out, header.size());
    out += header;
    PutVarint(out, replay.frames.size());
    out += replay.frames;
    return out;
}

Result<ReplayHeader> DecodeReplayHeader(std::string_view bytes, const std::string& where) {
    auto sections = SplitFile(bytes, where, false);
    if (!sections) return sections.error();
    return ParseHeader(sections->header, where);
}

Result<ReplayData> DecodeReplay(std::string_view bytes, const std::string& where) {
    auto sections = SplitFile(bytes, where, true);
    if (!sections) return sections.error();
    auto header = ParseHeader(sections->header, where);
    if (!header) return header.error();
    ReplayData replay;
    replay.header = std::move(*header);
    // Copied out of the caller's bytes, so the replay owns its frames and the reader below runs
    // over that copy.
    replay.frames = std::string(sections->frames);
    replay.version = sections->version;
    // Every frame is read once here, so a damaged one is found before anything is played.
    ReplayFrameReader reader(replay.frames, replay.header.endFrame, where, replay.version);
    ReplayFrameInput frame;
    // endFrame itself is included, so an endFrame of 0 still reads one frame. The decoded input is
    // thrown away; only the errors count.
    for (long long k = 0; k <= replay.header.endFrame; ++k)
        if (auto ok = reader.read(k, frame); !ok) return ok.error();
    if (!reader.done()) return Error{where + ": frame records continue past the game's end"};
    return replay;
}
