// The "Video capture" page: format and its encoder, container, quality, frame rate and size,
// compression threads, folder, the capture options (the video flag word), pre-recording, the two
// audio streams (their flag words) and the video, pre-record and push-to-talk hotkeys. A format
// that cannot be used as configured is refused on apply with the reason next to it.
#include "ui/settings/CaptureFields.h"
#include "ui/settings/HotkeyEdit.h"
#include "ui/settings/SettingsPage.h"
#include "ui/settings/VideoCaptureOptions.h"

#include <commctrl.h>
#include <prsht.h>

namespace {

// Audio IDs are per stream: source 640/641, selector 642/643, and options 644..649 at 644 + stream
// * 3 + option.
enum {
    IDC_FORMAT = 600,
    IDC_VFW,
    IDC_PLUGIN,
    IDC_CONTAINER,
    IDC_QUALITY,
    IDC_FRAMERATE,
    IDC_FRAMESIZE,
    IDC_THREADS,
    IDC_FOLDER,
    IDC_BROWSE,
    IDC_OPTION_FIRST = 620, // 4 check boxes
    IDC_LEVEL = 630,
    IDC_LEVEL_TEXT,
    IDC_RANGE,
    IDC_PRERECORD_SIZE,
    IDC_PRERECORD_TIME,
    IDC_AUTO_PRERECORD,
    IDC_AUDIO_SOURCE = 640, // + stream
    IDC_AUDIO_SELECTOR = 642,
    IDC_AUDIO_OPTION_FIRST = 644, // + stream * 3 + option
    IDC_HOTKEY_VIDEO = 660,
    IDC_HOTKEY_PRERECORD,
    IDC_HOTKEY_PTT,
    IDC_HOTKEY_PTT2,
};

const char kPrompt[] = "Please select target folder for video capture";
// In the order of VIDEO_FLAG_FIELDS options: bits 0, 1, 3 (checked means clear) and 4.
const char* const kOptions[4] = {"Capture the mouse &cursor", "&Limit the game to the capture rate",
                                 "Show the recording &indicator", "Compress at lo&w priority"};
// Stored in audio flag bits 1..3.
const char* const kAudioOptions[3] = {"Own track", "Boost", "Normalise"};

// 1 to 8 ASCII letters or digits. An empty entry is refused.
std::string CheckContainer(const std::string& container) {
    // The container is also the file extension.
    if (container.empty() || container.size() > 8 ||
        container.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789") !=
            std::string::npos)
        return "Enter a file extension of 1 to 8 letters or digits, such as avi.";
    return std::string();
}

std::string CheckEncoderCode(const std::string& code) {
    // Empty passes here; Validate treats an empty field as compression not configured.
    if (code.size() > 4)
        return "A compressor is named by its four-character code, such as XVID.";
    return std::string();
}

std::string CheckPluginPath(const std::string& path) {
    // Colons and backslashes are allowed, so a full path passes.
    if (path.find_first_of("<>\"|?*") != std::string::npos)
        return "A file name cannot contain < > \" | ? or *.";
    return std::string();
}

class CVideoCapturePage : public CSettingsPage {
public:
    using CSettingsPage::CSettingsPage;
    const char* GetTitle() const override { return "Video capture"; }

    void OnCreate(HWND) override {
        CSettingsForm& f = m_form;
        // The left column starts at x 7 and the right at 187.
        f.SetColumn(7, 172, 62);
        f.Heading("Video");
        f.AddCombo(IDC_FORMAT, "Format", {}, 108);
        // The row is remembered so the plug-in field takes the VFW field's row. UpdateVisibility
        // shows at most one of the two.
        int encoderRow = f.GetRow();
        // Each field's label is created just before it.
        m_encoderLabels[0] = GetWindow(f.AddEdit(IDC_VFW, "VFW codec", 40), GW_HWNDPREV);
        f.MoveTo(encoderRow);
        m_encoderLabels[1] = GetWindow(f.AddEdit(IDC_PLUGIN, "Encoder plug-in", 108), GW_HWNDPREV);
        capturefields::AddEditableCombo(f, IDC_CONTAINER, "Container", {"avi", "mkv", "mp4"}, 50);
        f.AddEdit(IDC_QUALITY, "Quality", 30, ES_NUMBER, "%");
        f.AddEdit(IDC_FRAMERATE, "Frame rate", 30, ES_NUMBER, "frames/s");
        // The fixed sizes have codes 1..4, and custom sizes follow with their parsed codes.
        // BindChoice stores the code of the chosen entry.
        std::vector<std::string> sizes = {"Full frame", "1/2 of the frame", "1/3 of the frame", "1/4 of the frame"};
        std::vector<int> sizeCodes = {1, 2, 3, 4};
        for (const auto& s :
             videocapture::ParseCustomFramesizes(GetSettingString(QvSetting::VideoCaptureCustomFramesizes))) {
            sizes.push_back(s.first);
            sizeCodes.push_back((int)s.second);
        }
        f.AddCombo(IDC_FRAMESIZE, "Frame size", sizes, 108);
        std::vector<std::string> threads = {"Automatic", "No compression threads"};
        // List index i holds threadValues[i]: index 0 is -1, 1 is 0, and 2..9 are 1..8. So the
        // index is the value plus one.
        std::vector<int> threadValues = {-1, 0};
        for (int i = 1; i <= 8; i++) {
            threads.push_back(std::to_string(i));
            threadValues.push_back(i);
        }
        f.AddCombo(IDC_THREADS, "Threads", threads, 108);
        f.AddEdit(IDC_FOLDER, "Folder", 108);
        f.AddButton(IDC_BROWSE, "&Browse...", 50);
        f.Heading("Hotkeys");
        f.AddEdit(IDC_HOTKEY_VIDEO, "Capture video", 100);
        f.AddEdit(IDC_HOTKEY_PRERECORD, "Prerecord video", 100);
        f.AddEdit(IDC_HOTKEY_PTT, "Push-to-talk 1", 100);
        f.AddEdit(IDC_HOTKEY_PTT2, "Push-to-talk 2", 100);

        f.SetColumn(187, 166, 62);
        f.Heading("Capture options");
        for (int i = 0; i < 4; i++)
            f.AddCheck(IDC_OPTION_FIRST + i, kOptions[i]);
        // The level row is placed by hand: a label, a trackbar with range 0..5 and the number
        // text. MoveTo then steps below it.
        int row = f.GetRow();
        f.Place("STATIC", -1, "Compression le&vel", SS_CENTERIMAGE, 187, row, 60, 12);
        f.Place(TRACKBAR_CLASSA, IDC_LEVEL, "", WS_TABSTOP | TBS_AUTOTICKS | TBS_BOTTOM, 249, row, 90, 14);
        f.Place("STATIC", IDC_LEVEL_TEXT, "", SS_CENTERIMAGE, 341, row, 12, 12);
        SendMessageA(f.Item(IDC_LEVEL), TBM_SETRANGE, FALSE, MAKELPARAM(0, 5));
        f.MoveTo(row + 16);
        f.AddCombo(IDC_RANGE, "Colour range", {"Automatic", "Full (0-255)", "Limited (16-235)"}, 100);
        f.Heading("Pre-recording");
        f.AddEdit(IDC_PRERECORD_SIZE, "Size limit", 45, ES_NUMBER, "MB");
        f.AddEdit(IDC_PRERECORD_TIME, "Time limit", 45, ES_NUMBER, "seconds");
        f.AddCheck(IDC_AUTO_PRERECORD, "Pre-record &all the time");
        f.Heading("Audio streams");
        static const char* const kStreams[2] = {"Stream 1", "Stream 2"};
        // Each stream has a source combo with its channel combo on the same row, then three check
        // boxes on the next row.
        for (int s = 0; s < 2; s++) {
            row = f.GetRow();
            f.AddCombo(IDC_AUDIO_SOURCE + s, kStreams[s], {"None", "Playback", "Recording", "Playback + recording"},
                       58);
            f.Place(WC_COMBOBOXA, IDC_AUDIO_SELECTOR + s, "", CBS_DROPDOWNLIST | WS_TABSTOP | WS_VSCROLL, 311, row, 42,
                    60);
            // Index 0 is stereo and 1 is mono; the index goes to flag bits 24..31.
            for (const char* channels : {"Stereo", "Mono"})
                SendMessageA(f.Item(IDC_AUDIO_SELECTOR + s), CB_ADDSTRING, 0, (LPARAM)channels);
            row = f.GetRow();
            for (int o = 0; o < 3; o++)
                f.Place("BUTTON", IDC_AUDIO_OPTION_FIRST + s * 3 + o, kAudioOptions[o], BS_AUTOCHECKBOX | WS_TABSTOP,
                        197 + o * 52, row - 2, 50, 10);
            f.MoveTo(row + 9);
        }

        DWORD cap = QV_SETTINGS_CHANGED_CAPTURE;
        f.BindText(IDC_VFW, QvSetting::VideoCaptureVFWCompressor, cap, CheckEncoderCode);
        f.BindText(IDC_PLUGIN, QvSetting::VideoCaptureExternalPlugin, cap, CheckPluginPath);
        f.BindText(IDC_CONTAINER, QvSetting::VideoCaptureContainer, cap, CheckContainer);
        f.BindInt(IDC_QUALITY, QvSetting::VideoCaptureQuality, cap, 25, 100);
        f.BindInt(IDC_FRAMERATE, QvSetting::VideoCaptureFramerate, cap, 1, 120);
        f.BindChoice(IDC_FRAMESIZE, QvSetting::VideoCaptureFramesize, cap, sizeCodes);
        f.BindChoice(IDC_THREADS, QvSetting::VideoCaptureThreads, cap, threadValues);
        // GetChoice is -1 when the stored value is not in the list. For example, stored 12 clamps
        // to 8 and selects index 9, "8".
        if (f.GetChoice(IDC_THREADS) < 0) // out of range: show what the capture will use
            f.SetChoice(IDC_THREADS, videocapture::ClampThreads(GetSettingInt(QvSetting::VideoCaptureThreads)) + 1);
        f.BindText(IDC_FOLDER, QvSetting::VideoCaptureFolder, cap, capturefields::CheckFolder);
        f.BindInt(IDC_PRERECORD_SIZE, QvSetting::VideoPrerecordSizeLimit, cap, 0, 1048576);
        f.BindInt(IDC_PRERECORD_TIME, QvSetting::VideoPrerecordTimeLimit, cap, 0, 86400);
        f.BindCheck(IDC_AUTO_PRERECORD, QvSetting::AutoPrerecord, cap);
        f.BindHotkey(IDC_HOTKEY_VIDEO, 48, QV_SETTINGS_CHANGED_HOTKEYS);
        f.BindHotkey(IDC_HOTKEY_PRERECORD, 51, QV_SETTINGS_CHANGED_HOTKEYS);
        f.BindHotkey(IDC_HOTKEY_PTT, 49, QV_SETTINGS_CHANGED_HOTKEYS);
        f.BindHotkey(IDC_HOTKEY_PTT2, 50, QV_SETTINGS_CHANGED_HOTKEYS);

        // The format and the flag words have no binding: they are loaded here and written in
        // Apply.
        LoadFormats();
        VIDEO_FLAG_FIELDS v = videocapture::SplitVideoFlags((DWORD)GetSettingInt(QvSetting::VideoCaptureFlagsEx));
        for (int i = 0; i < 4; i++)
            f.SetChecked(IDC_OPTION_FIRST + i, v.options[i]);
        SendMessageA(f.Item(IDC_LEVEL), TBM_SETPOS, TRUE, v.level);
        f.SetText(IDC_LEVEL_TEXT, std::to_string(v.level));
        f.SetChoice(IDC_RANGE, v.choice);
        for (int s = 0; s < 2; s++) {
            AUDIO_STREAM_FIELDS a = videocapture::SplitAudioFlags((DWORD)GetSettingInt(AudioSetting(s)));
            // The source index matches the list, with 0 as "None", because SplitAudioFlags adds
            // one to the stored byte.
            f.SetChoice(IDC_AUDIO_SOURCE + s, a.source);
            f.SetChoice(IDC_AUDIO_SELECTOR + s, a.selector);
            for (int o = 0; o < 3; o++)
                f.SetChecked(IDC_AUDIO_OPTION_FIRST + s * 3 + o, a.options[o]);
        }
        // Hides the encoder fields that the stored format does not need.
        UpdateVisibility();
    }

    BOOL Validate() override {
        // The bound fields are checked first, then the format, using the container text and
        // whether the VFW or plug-in field holds non-blank text. The reason appears on the format
        // row, and focus moves there only when the other fields passed.
        BOOL ok = m_form.Validate();
        std::string message = videocapture::CheckFormat(SelectedFormat(), m_form.GetText(IDC_CONTAINER),
                                                        !Trim(m_form.GetText(IDC_VFW)).empty(),
                                                        !Trim(m_form.GetText(IDC_PLUGIN)).empty());
        if (message.empty()) {
            m_form.ClearError(IDC_FORMAT);
            return ok;
        }
        m_form.SetError(IDC_FORMAT, message);
        if (ok)
            SetFocus(m_form.Item(IDC_FORMAT));
        return FALSE;
    }

    DWORD Apply() override {
        // The format is written only when it differs from the stored text. The flag words are
        // rebuilt from the stored ones, so bits the page does not show stay as they are.
        DWORD changed = m_form.Apply();
        std::string format = SelectedFormat();
        if (format != GetSettingString(QvSetting::VideoCaptureFormat) &&
            SetSettingString(QvSetting::VideoCaptureFormat, format.c_str()))
            changed |= QV_SETTINGS_CHANGED_CAPTURE;
        VIDEO_FLAG_FIELDS v;
        for (int i = 0; i < 4; i++)
            v.options[i] = m_form.IsChecked(IDC_OPTION_FIRST + i);
        v.level = (int)SendMessageA(m_form.Item(IDC_LEVEL), TBM_GETPOS, 0, 0);
        // No selection (-1) sets neither range bit.
        v.choice = m_form.GetChoice(IDC_RANGE);
        changed |= WriteFlags(QvSetting::VideoCaptureFlagsEx,
                              videocapture::ComposeVideoFlags((DWORD)GetSettingInt(QvSetting::VideoCaptureFlagsEx), v));
        for (int s = 0; s < 2; s++) {
            AUDIO_STREAM_FIELDS a;
            // No source selected (-1) is written like "None", because ComposeAudioFlags needs a
            // source above 0.
            a.source = m_form.GetChoice(IDC_AUDIO_SOURCE + s);
            a.selector = m_form.GetChoice(IDC_AUDIO_SELECTOR + s);
            // No channel selected is written as stereo (0).
            if (a.selector < 0)
                a.selector = 0;
            for (int o = 0; o < 3; o++)
                a.options[o] = m_form.IsChecked(IDC_AUDIO_OPTION_FIRST + s * 3 + o);
            // Bit 4 says whether the stream has a push-to-talk key, as the hotkey field now holds.
            BOOL ptt = CHotkeyEdit::GetCode(m_form.Item(s ? IDC_HOTKEY_PTT2 : IDC_HOTKEY_PTT)) != 0;
            changed |= WriteFlags(AudioSetting(s), videocapture::ComposeAudioFlags(a, ptt));
        }
        // Any capture change asks the host to sync auto pre-recording; a hotkey-only change does
        // not.
        if (changed & QV_SETTINGS_CHANGED_CAPTURE)
            m_host.RequestAutoPrerecordSync();
        return changed;
    }

    void OnCommand(WORD id, WORD code, HWND) override {
        // A new format re-shows the encoder fields and drops the previous reason. Browse starts
        // from the folder text and writes it back only when a folder is picked.
        if (id == IDC_FORMAT && code == CBN_SELCHANGE) {
            UpdateVisibility();
            m_form.ClearError(IDC_FORMAT);
        } else if (id == IDC_BROWSE && code == BN_CLICKED) {
            std::string folder = m_form.GetText(IDC_FOLDER);
            if (capturefields::BrowseForFolder(GetParent(m_form.GetHwnd()), kPrompt, folder))
                m_form.SetText(IDC_FOLDER, folder);
        }
    }

    INT_PTR OnMessage(UINT msg, WPARAM, LPARAM lParam) override {
        // A trackbar sends WM_HSCROLL, not WM_COMMAND, so the page must update the number and mark
        // the sheet changed itself for Apply to be enabled.
        if (msg == WM_HSCROLL && (HWND)lParam == m_form.Item(IDC_LEVEL)) {
            m_form.SetText(IDC_LEVEL_TEXT, std::to_string(SendMessageA((HWND)lParam, TBM_GETPOS, 0, 0)));
            HWND page = m_form.GetHwnd();
            SendMessageA(GetParent(page), PSM_CHANGED, (WPARAM)page, 0);
            return TRUE;
        }
        return FALSE;
    }

private:
    static QvSetting AudioSetting(int stream) {
        // Stream 0 uses AudioCaptureFlags and stream 1 uses AudioCaptureFlags2.
        return stream ? QvSetting::AudioCaptureFlags2 : QvSetting::AudioCaptureFlags;
    }

    static std::string Trim(const std::string& s) {
        size_t b = s.find_first_not_of(" \t"), e = s.find_last_not_of(" \t");
        return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
    }

    static DWORD WriteFlags(QvSetting setting, DWORD flags) {
        // The stored int is compared as a DWORD, so words with bit 31 set compare correctly. The
        // capture bit is returned only when the word differs and the write succeeds.
        if ((DWORD)GetSettingInt(setting) == flags)
            return 0;
        return SetSettingInt(setting, (int)flags) ? (DWORD)QV_SETTINGS_CHANGED_CAPTURE : 0;
    }

    void LoadFormats() {
        // Hidden formats are skipped unless they are shown by the setting or are the stored one.
        // m_formats gets one code per combo entry, in the same order.
        std::string stored = GetSettingString(QvSetting::VideoCaptureFormat);
        BOOL showHidden = GetSettingInt(QvSetting::VideoCaptureShowHiddenFormats) != 0;
        const VIDEO_FORMAT_DESC* current = videocapture::FindFormat(stored);
        HWND combo = m_form.Item(IDC_FORMAT);
        int sel = -1;
        for (const VIDEO_FORMAT_DESC& d : videocapture::GetFormats()) {
            if (d.hidden && !showHidden && &d != current)
                continue;
            if (&d == current)
                sel = (int)m_formats.size();
            m_formats.push_back(d.code);
            SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM)d.name);
        }
        // When nothing is stored, sel stays -1 and the combo starts with no selection.
        if (!current && !stored.empty()) {
            // A code this page does not know is kept as it is until another is picked.
            sel = (int)m_formats.size();
            m_formats.push_back(stored);
            SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM)(stored + " (other)").c_str());
        }
        m_form.SetChoice(IDC_FORMAT, sel);
        m_storedFormat = stored;
    }

    // With no selection, the stored text is returned. While the stored format stays selected, its
    // own spelling is kept; otherwise the table code is returned.
    std::string SelectedFormat() const {
        int sel = m_form.GetChoice(IDC_FORMAT);
        if (sel < 0 || sel >= (int)m_formats.size())
            return m_storedFormat;
        // The stored text keeps its own spelling while that format stays selected ("AVC" for "AVC ").
        const VIDEO_FORMAT_DESC* stored = videocapture::FindFormat(m_storedFormat);
        // For example, stored "AVC" with "AVC " selected returns "AVC", so Apply sees no change.
        if (stored && m_formats[sel] == stored->code)
            return m_storedFormat;
        return m_formats[sel];
    }

    void UpdateVisibility() {
        const VIDEO_FORMAT_DESC* f = videocapture::FindFormat(SelectedFormat());
        // An unknown format counts as built-in, which hides both encoder fields.
        VIDEO_FORMAT_KIND kind = f ? f->kind : VIDEO_FORMAT_BUILTIN;
        // The VFW codec and the plug-in share one row; a built-in format needs neither.
        for (int i = 0; i < 2; i++) {
            // i = 0 handles the VFW field and i = 1 the plug-in field.
            BOOL show = kind == (i ? VIDEO_FORMAT_PLUGIN : VIDEO_FORMAT_VFW);
            ShowWindow(m_form.Item(i ? IDC_PLUGIN : IDC_VFW), show ? SW_SHOW : SW_HIDE);
            ShowWindow(m_encoderLabels[i], show ? SW_SHOW : SW_HIDE);
        }
    }

    // Codes parallel to the format combo's entries, including a stored code the table does not
    // know.
    std::vector<std::string> m_formats;
    std::string m_storedFormat;
    // The labels of the VFW and plug-in fields, hidden and shown with them.
    HWND m_encoderLabels[2] = {};
};

} // namespace

std::unique_ptr<CSettingsPage> CreateVideoCapturePage(IQuorvaneSettingsHost& host) {
    return std::make_unique<CVideoCapturePage>(host);
}
