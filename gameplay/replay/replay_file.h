#pragma once
// The replay file: one game, from the frame in which it started (frame 0, the difficulty button's
// GameStart) to the frame in which it ended, as the input of every frame and the values the game
// read at its start, with the result it gave. Read as data only: nothing in it names a file.
//
// Layout, version 2 (integers are unsigned LEB128 varints unless said otherwise):
//   "TLREPLAY"            8 bytes
//   version               varint, 2 (1 is read too)
//   header length, header varint, then that many bytes of UTF-8 JSON (ReplayHeader below)
//   frames length, frames varint, then that many bytes of frame records; nothing follows
//
// Frame records, in frame order. Frames without a record had no input (an empty touch list),
// but for the pointer and the time step, which stay as the last record set them.
//   gap     varint: frames since the frame the previous record ended with, less one (the first
//           record: its own frame number), so frames can only go forward
//   flags   byte: 1 touches, 2 back key, 4 pointer, 8 application events, 16 clicks made between
//           frames, 32 time step, 64 ad answers, 128 a second flags byte follows: 1 a hold run
//           (and nothing else), 2 the logical screen changed, 4 the pause changed
//   hold run: varint n >= 1: this frame and the n - 1 after it repeat the frame before's touches
//           as resting fingers (phase stationary, same positions, no movement); it follows the
//           frame before directly (gap 0), and every touch of that frame was still down
//   touches: varint count, then per touch a tag byte, bits 0-2 the phase (0 began, 1 moved,
//           2 stationary, 3 ended, 4 canceled), 8 the position is the one this finger had in the
//           frame before, 16 no movement, 32 the movement is the position less the one before,
//           64 the finger id is the touch's index in the list; then, unless its bit says
//           otherwise, the finger id (zigzag varint), the position (two float32, little-endian)
//           and the movement (two float32)
//   pointer: byte (1 pressed, 2 held, 4 released, 8 at the first touch's position), then the
//           position (two float32) unless at the first touch's; the pointer from this frame on
//           (idle until a record sets it: a window's mouse rests where it is)
//   application events: varint count, a byte each (0 background, 1 foreground, 2 quit)
//   clicks: varint count, then for each the path of a UI element a driver pressed between frames
//           (the headless click): varint length, then the scene-object names joined by '/' from
//           a scene root; a replay presses it again before the frame's input
//   time step: float64 seconds, the step from this frame on (0.02 until a record says otherwise)
//   ad answers: varint count, a byte each (AdAnswer, platform/journal.h; version 1 has the first
//           four), in the order the game asked or was told
//   screen: varint width, varint height, the logical screen in pixels from this frame on
//   pause: byte, 1 when a full-screen ad pauses the application from this frame on, 0 when it
//           no longer does (not paused until a record says so)
//
// Held fingers cost a few bytes per run, and a moving finger about nine bytes a frame, so a
// three-minute game stays well under 200 KB.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine.h"
#include "platform/input.h"
#include "platform/journal.h"
#include "platform/result.h"
#include "player/note_type.h"

inline constexpr int kReplayVersion = 2;
// Files of version 1 are read too: their records are those of version 2 without the
// interstitial's answers.
inline constexpr int kOldestReplayVersion = 1;
inline constexpr double kReplayTimeStep = 0.02;
// A day of play: a longer game is not recorded, and a file that says more is refused (it
// would keep a re-play running for as long).
inline constexpr long long kMaxReplayFrames = 50LL * 60 * 60 * 24;

// What the advertising network told the game during the play, in the order the game heard it
// (platform/journal.h).
using platform::AdAnswer;

// The player record's values the game read, as they were when the game started.
struct ReplayRecordValues {
    float soundDelay = 0.2f;
    int jewel = 0;
    std::vector<NoteType> tutorialCompleteNoteList;
    int totalPlayCount = 0;
    int sessionPlayCount = 0;
    bool isShowedRateUsPopup = false;
    // The song's own record.
    int clearCount = 0;
    int bestScore = 0;
};

enum class ReplayEnd { Result, Left, Quit };
const char* ReplayEndName(ReplayEnd end);

struct ReplayHeader {
    std::string song; // the catalogue name of the song
    // The logical screen the game started on: touches and layouts are in its pixels.
    platform::ScreenSize screen{720, 1280};
    int track = 0;
    std::string chartSha256; // of the chart's text, lower-case hexadecimal
    bool autoplay = false;   // the autoplayer played (some of) it
    long long endFrame = 0;  // the frame in which the game ended
    ReplayEnd end = ReplayEnd::Result;
    ReplayRecordValues record;
    // The result in the output format of `tapline simulate`.
    nlohmann::ordered_json result;
    // How late (positive) or early each judged press was, in milliseconds, in judgement order.
    std::vector<float> pressOffsetsMs;
};

struct ReplayData {
    ReplayHeader header;
    std::string frames;           // the frame records, encoded
    int version = kReplayVersion; // of the file read; written as kReplayVersion
};

// One frame's input as a replay holds it.
struct ReplayFrameInput {
    platform::FrameInput input;
    std::vector<platform::ApplicationEvent> events;
    std::vector<std::string> clicks; // paths of the UI elements pressed before the frame
    double timeStep = kReplayTimeStep;
    std::vector<AdAnswer> adAnswers;
    // The logical screen, when it changed in this frame (a window turned or resized).
    std::optional<platform::ScreenSize> screen;
    // The application was paused in this frame (a full-screen ad covered it): game time held, and
    // the touches went to the ad.
    bool paused = false;

    // Keeps the vectors' storage.
    void clear();
    bool HasInput() const;
};

// Appends frames as they are played. Once reserved it allocates nothing in steady play.
class ReplayFrameWriter {
public:
    void reserve(std::size_t bytes);
    // Frames come in increasing order; a frame without input may be left out or given.
    void add(long long frame, const ReplayFrameInput& input);
    // The encoded records so far (an open hold run is written first).
    const std::string& bytes();

private:
    void flush_run();
    bool continues_run(long long frame, const ReplayFrameInput& input) const;
    void write_touches(const std::vector<platform::Touch>& touches);

    std::string m_bytes;
    std::vector<platform::Touch> m_previous; // the touches of frame m_last
    long long m_last = -1;                   // the last frame written or covered by the run
    long long m_run = 0;                     // frames in the open hold run
    double m_timeStep = kReplayTimeStep;
    bool m_paused = false;
    platform::PointerState m_pointer;
};

// Gives back the frames in order, one call per frame from 0. Allocates nothing once the output's
// vectors have grown to a frame's size.
class ReplayFrameReader {
public:
    // `where` names the file in messages; frames after `endFrame` are an error.
    ReplayFrameReader(std::string_view bytes, long long endFrame, std::string where,
                      int version = kReplayVersion);
    // Frame `frame` (the one after the last read); fails on damaged records.
    platform::Status read(long long frame, ReplayFrameInput& out);
    // All records have been read.
    bool done() const { return m_at >= m_bytes.size() && m_run == 0; }

private:
    platform::Status next_record();
    platform::Error fail(long long frame, const std::string& what) const;

    std::string_view m_bytes;
    std::size_t m_at = 0;
    long long m_endFrame;
    std::string m_where;
    int m_adAnswerCount;
    long long m_next = -1; // frame of the next record; -1 when none is left
    long long m_last = -1; // the last frame read
    long long m_run = 0;   // frames left in the hold run now being read
    std::vector<platform::Touch> m_previous;
    double m_timeStep = kReplayTimeStep;
    bool m_paused = false;
    platform::PointerState m_pointer;
};

std::string EncodeReplay(const ReplayData& replay);
// The whole file: header and frames, every frame checked. `where` names it in messages.
platform::Result<ReplayData> DecodeReplay(std::string_view bytes, const std::string& where);
// The header alone (the frames are not read): for listings and the sound-delay suggestion.
platform::Result<ReplayHeader> DecodeReplayHeader(std::string_view bytes, const std::string& where);
// True when the bytes start as a replay file does (the magic), whatever follows.
bool LooksLikeReplayFile(std::string_view bytes);
