#pragma once
// Requests whose owners are not built yet: the statistics server's hook library requests (OSD,
// limiter, capture, push-to-talk, benchmark) and the monitoring window (its message area and
// hardware monitoring logging). The hotkey dispatch and the assistant commands already route
// here; for now every request is only written to the window's command note, and the owning
// modules replace these bodies when they land.
#include <windows.h>

#include <functional>
#include <string>

class CQuorvanePendingSeams {
public:
    explicit CQuorvanePendingSeams(std::function<void(const std::string&)> note) : m_note(std::move(note)) {}

    // Hotkey actions 16-22, 32, 48-51, 64, 65; pressed FALSE ends push-to-talk.
    void ServerHotkey(int id, BOOL pressed) {
        m_note("server hotkey " + std::to_string(id) + (pressed ? "" : " released"));
    }
    // Hotkey actions 80-82: begin logging, end logging, clear the monitoring history.
    void LoggingHotkey(int id) { m_note("logging hotkey " + std::to_string(id)); }
    // The OSD function (on/off) and its visibility.
    void EnableOSD(bool enable) { m_note(enable ? "osd enable" : "osd disable"); }
    void ShowOSD(bool show) { m_note(show ? "osd show" : "osd hide"); }
    // The monitoring window's message area.
    void ShowMessage(const std::string& text) { m_note("message " + text); }

private:
    std::function<void(const std::string&)> m_note;
};
