// Internal to the web back end: the calls into its JavaScript half (web_platform.js), which owns the canvas,
// the page's key and focus events, the clock, Web Audio and the downloads. Nothing outside platform/web
// includes this.
#pragma once

#include <cstdint>

extern "C" {
// True when the page has a <canvas id="screen">; it then takes the frames and the keys.
int tarsk_web_open_canvas(const char* title);
// Draws a width × height frame of 0x00RRGGBB pixels into the canvas's drawing buffer.
void tarsk_web_present(const uint32_t* pixels, int width, int height);
// Counts a frame presented that the canvas already shows, without drawing it.
void tarsk_web_present_held();
// True while the canvas has the keyboard focus in a page that has it.
int tarsk_web_canvas_focused();
// The first gamepad with the standard mapping: connected, the buttons as GamepadState's bits, the left stick's
// x and y (-32768..32767) and the two triggers (0..32767), into six values; all 0 when there is none.
void tarsk_web_read_gamepad(int32_t* out);
// Whether the pointer should be locked to the canvas (1) or not; the lock itself waits for a click on it.
void tarsk_web_set_pointer_captured(int captured);
// The pointer's horizontal motion while locked since the last call, in pixels; 0 while not locked.
int32_t tarsk_web_take_pointer_motion_x();
// Runs tarsk_web_rested_pass once after this many microseconds (replacing a wake-up asked for before), or
// forgets the one asked for.
void tarsk_web_wake_after_us(double microseconds);
void tarsk_web_cancel_wake();
// Ends the rest of the main loop (web_platform.cpp): the next pass runs at the next animation frame.
void tarsk_web_wake();
// Counts one main-loop pass that took this many microseconds (put = 1: it put a new frame), for the
// page's figures (Module.tarskWeb.passes, passMicros, composedPasses, composedMicros).
void tarsk_web_count_pass(double microseconds, int put);
// performance.now() in whole microseconds.
double tarsk_web_now_us();
// Starts the WAV file at this file-store path (looping when loop is 1), replacing any sound; or stops it.
void tarsk_web_play_sound(const char* path, int loop);
void tarsk_web_stop_sound();
// The cue's loudness, 0..100 percent.
void tarsk_web_set_cue_volume(int percent);
// One block of the engine's stream: frameCount interleaved stereo 16-bit frames at 44100 Hz.
void tarsk_web_feed_sound(const int16_t* frames, int frameCount);
// One problem line: the browser console and the page's status line.
void tarsk_web_report(const char* line);
// The game has ended with this exit code: the page says so.
void tarsk_web_ended(int code);
}
