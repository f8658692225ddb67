/*
 * Listens to the Runtime's pointer and key input and writes each event as a script line, preceded
 * by the frames that passed since the last one. The input observers capture the recorder itself,
 * so the destructor has to clear them, and the Runtime must outlive the recorder.
 */
#include "app/recorder.h"

#include <cmath>
#include <cstdio>

#include "engine/runtime.h"

namespace {

std::string coordinate(float value) {
    char text[48];
    std::snprintf(text, sizeof text, "%.9f", static_cast<double>(value));
    return text;
}

}  // namespace

std::unique_ptr<SessionRecorder> SessionRecorder::start(sw::Runtime& runtime,
                                                        const std::string& path,
                                                        std::string& error) {
    // Opened before the recorder is made, so a failure leaves the Runtime's observers untouched.
    // An existing file is emptied.
    std::ofstream out(path, std::ios::trunc);
    if (!out) {
        error = "cannot write the recording " + path;
        return nullptr;
    }
    return std::unique_ptr<SessionRecorder>(new SessionRecorder(runtime, std::move(out)));
}

SessionRecorder::SessionRecorder(sw::Runtime& runtime, std::ofstream out)
    : runtime_(runtime), out_(std::move(out)) {
    startRealTime_ = runtime_.time().realTime();
    out_ << "# A strokewise session; play it again with: strokewise --headless --script FILE\n"
         << "wallclock " << runtime_.time().wallClockText() << "\n";
    out_.flush();
    runtime_.inputObserver.pointer = [this](const sw::PointerEvent& event) {
        catchUp();
        const char* command = event.type == sw::PointerEvent::Type::Down   ? "press"
                              : event.type == sw::PointerEvent::Type::Move ? "drag"
                                                                           : "release";
        out_ << command << " " << coordinate(event.point.x) << " " << coordinate(event.point.y)
             << "\n";
    };
    runtime_.inputObserver.key = [this](const std::string& key) {
        catchUp();
        out_ << "keypress " << key << "\n";
    };
}

SessionRecorder::~SessionRecorder() {
    runtime_.inputObserver = {};
    catchUp();
}

void SessionRecorder::catchUp() {
    // Rounds the whole time since the start, not each gap, so errors do not add up: events at 0.26
    // and 0.51 seconds fall on frames 16 and 31 and write 16, then 15. Events within one frame
    // write no line between them.
    const long long now = std::llround((runtime_.time().realTime() - startRealTime_) * 60.0);
    if (now > writtenFrames_) {
        out_ << "frames " << (now - writtenFrames_) << "\n";
        writtenFrames_ = now;
    }
    out_.flush();  // a session that ends in a crash keeps what came before
}
