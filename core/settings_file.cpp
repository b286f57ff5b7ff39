#include "core/settings_file.hpp"

#include "host/device_string.hpp"
#include "base/failure.hpp"
#include "base/session_text.hpp"
#include "base/text.hpp"

namespace rivo {

namespace {

// Where the reader found each field, for the hint line of a mistake.
struct SettingsTrace {
    std::size_t field_start[5] = {};  // byte position of each field's first character
    std::string field_text[5];        // each field's text as read (a number field's raw text)
    int fields_started = 0;           // fields begun; the last one may have failed
};

constexpr int kEnd = -1;             // what the reader sees at the end of the file
constexpr int kEndOfFileMark = 26;   // Ctrl-Z: the end of the file for a text file
constexpr int kCarriageReturn = 13;  // ends a line
constexpr int kLineFeed = 10;        // belongs to a line end only right after a carriage return

// Takes the fields one after the other from the bytes of the file. When the bytes are only the
// front of a longer file (cut_short), a field that reaches their end could go on in the part
// not read, so it fails with kSettingsTooLong instead of yielding a value cut in two.
class FieldReader {
  public:
    FieldReader(std::string_view bytes, bool cut_short, SettingsTrace* trace)
        : bytes_(bytes), cut_short_(cut_short), trace_(trace) {}

    // A text field: quoted, or bare up to a comma or line end with the blanks around it trimmed.
    // The last field of the file leaves its terminator unread, since nothing after it counts.
    std::string text_field(bool last) {
        start_field();
        std::string value;
        note_field_start();
        if (peek() == '"') {
            advance();
            for (int c = peek(); c != kEnd && c != '"'; c = peek()) {
                value.push_back(static_cast<char>(c));
                advance();
            }
            if (peek() == '"') advance();
        } else {
            for (int c = peek(); c != kEnd && c != ',' && c != kCarriageReturn; c = peek()) {
                // A line feed on its own does not end a line: the field goes on after it.
                if (c != kLineFeed) value.push_back(static_cast<char>(c));
                advance();
            }
            trim_bare_field(value);
        }
        check_not_cut();
        if (!last) finish_field();
        if (trace_ != nullptr) trace_->field_text[trace_->fields_started - 1] = value;
        return value;
    }

    // A number field: its text runs up to a space, comma or line end and is converted by the
    // number rules; a text without a number reads 0, one beyond single precision fails.
    float number_field() {
        start_field();
        std::string text;
        note_field_start();
        for (int c = peek(); c != kEnd && c != ' ' && c != ',' && c != kCarriageReturn;
             c = peek()) {
            text.push_back(static_cast<char>(c));
            advance();
        }
        check_not_cut();
        finish_field();
        if (trace_ != nullptr) trace_->field_text[trace_->fields_started - 1] = text;
        return to_single(to_number(text));
    }

  private:
    void note_field_start() {
        if (trace_ == nullptr) return;
        trace_->field_start[trace_->fields_started] = position_;
        ++trace_->fields_started;
    }

    // The next byte that counts, or kEnd. Bytes 0 are passed over as if absent; a Ctrl-Z is
    // never consumed, so the end it marks stays the end.
    int peek() {
        while (position_ < bytes_.size() && bytes_[position_] == '\0') ++position_;
        if (position_ >= bytes_.size()) {
            reached_physical_end_ = true;
            return kEnd;
        }
        const int c = static_cast<unsigned char>(bytes_[position_]);
        return c == kEndOfFileMark ? kEnd : c;
    }

    // Consumes the byte that peek returned (never called at the end).
    void advance() { ++position_; }

    void skip_spaces() {
        while (peek() == ' ') advance();
    }

    // Spaces before a field are skipped; a field asked for at the end of the file is missing.
    void start_field() {
        skip_spaces();
        if (peek() == kEnd) {
            fail(cut_short_ ? message::kSettingsTooLong : message::kInputPastEnd);
        }
    }

    // After a field: spaces, then one comma or one line end (a carriage return and the line
    // feed right after it). Anything else starts the next field.
    void finish_field() {
        skip_spaces();
        const int c = peek();
        if (c == ',') {
            advance();
        } else if (c == kCarriageReturn) {
            advance();
            if (peek() == kLineFeed) advance();
        }
    }

    void check_not_cut() {
        if (cut_short_ && reached_physical_end_) fail(message::kSettingsTooLong);
    }

    // Leading spaces and tabs go, trailing spaces go; tabs at the end stay.
    static void trim_bare_field(std::string& value) {
        const auto first = value.find_first_not_of(" \t");
        if (first == std::string::npos) {
            value.clear();
            return;
        }
        value.erase(0, first);
        value.erase(value.find_last_not_of(' ') + 1);
    }

    std::string_view bytes_;
    bool cut_short_;
    SettingsTrace* trace_;
    std::size_t position_ = 0;
    bool reached_physical_end_ = false;
};

Settings parse_fields(std::string_view bytes, bool cut_short, SettingsTrace* trace = nullptr) {
    FieldReader reader(bytes, cut_short, trace);
    Settings settings;
    settings.port_name = reader.text_field(false);
    settings.line_speed = reader.text_field(false);
    settings.update_interval = reader.number_field();
    settings.character_delay = reader.number_field();
    settings.spare_field = reader.text_field(true);
    return settings;
}

}  // namespace

Settings parse_settings(std::string_view bytes) {
    return parse_fields(bytes, false);
}

namespace {

// One byte past the limit tells whether the file goes on beyond what is parsed.
std::string read_front(FileService& files, const std::string& path,
                       const FileService::WaitTick& tick, bool& cut_short) {
    std::string bytes = files.read_front(path, kSettingsReadLimit + 1, tick);
    cut_short = bytes.size() > kSettingsReadLimit;
    if (cut_short) bytes.resize(kSettingsReadLimit);
    return bytes;
}

constexpr const char* kFieldNames[5] = {"port name", "line speed", "update interval",
                                        "character delay", "spare field"};
constexpr const char* kFiveFields =
    "it needs five fields, one a line: port name, line speed, update interval, character "
    "delay, spare (see rivo-monitor(1))";

// The line of a byte position as an editor counts lines: a line feed, or a carriage return
// not followed by one, ends a line.
int line_of(std::string_view bytes, std::size_t position) {
    int line = 1;
    for (std::size_t i = 0; i < position && i < bytes.size(); ++i) {
        if (bytes[i] == '\n') ++line;
        if (bytes[i] == '\r' && (i + 1 >= bytes.size() || bytes[i + 1] != '\n')) ++line;
    }
    return line;
}

// The part of the file the reader sees: up to a Ctrl-Z, bytes 0 left out.
std::string counted_part(std::string_view bytes) {
    std::string part;
    for (const char c : bytes) {
        if (c == kEndOfFileMark) break;
        if (c != '\0') part.push_back(c);
    }
    return part;
}

// A value as a person can read it on one line: bytes that do not print are escaped, as in a
// session record.
std::string shown(std::string_view text) {
    return session::escape(text);
}

std::string file_line(const std::string& shown_path, int line) {
    return shown_path + " line " + std::to_string(line);
}

// The hint for a file whose fields could not all be read.
std::string contents_hint(const std::string& failure, std::string_view bytes,
                          const SettingsTrace& trace, const std::string& shown_path) {
    const int started = trace.fields_started;
    const std::size_t failed_at = started > 0 ? trace.field_start[started - 1] : 0;
    if (failure == message::kInputPastEnd) {
        // A line feed that follows no carriage return (bytes 0 between them do not count).
        char before = '\0';
        for (std::size_t i = 0; i < bytes.size() && bytes[i] != kEndOfFileMark; ++i) {
            if (bytes[i] == '\n' && before != '\r') {
                return file_line(shown_path, line_of(bytes, i)) +
                       ": lines end in a line feed alone: the file needs CR LF; `unix2dos " +
                       shown_path + "`";
            }
            if (bytes[i] != '\0') before = bytes[i];
        }
        if (started == 0) {
            const bool blank = counted_part(bytes).find_first_not_of(" ") == std::string::npos;
            return shown_path + (blank ? " is empty: " : " holds no field: ") + kFiveFields;
        }
        std::size_t last = 0;  // the last byte of a field's text, for the line the file ends on
        for (std::size_t i = 0; i < bytes.size() && bytes[i] != kEndOfFileMark; ++i) {
            if (std::string_view(" \r\n", 4).find(bytes[i]) == std::string_view::npos) last = i;
        }
        return file_line(shown_path, line_of(bytes, last)) + ": the file ends after " +
               std::to_string(started) + (started == 1 ? " field" : " fields") +
               " (the last is the " + kFieldNames[started - 1] + "); " + kFiveFields;
    }
    if (failure == message::kOverflow && started > 0) {
        return file_line(shown_path, line_of(bytes, failed_at)) + ": the " +
               kFieldNames[started - 1] + " '" + shown(trace.field_text[started - 1]) +
               "' is beyond what a number here can be (about 3.4E+38)";
    }
    if (failure == message::kSettingsTooLong) {
        return shown_path + ": the fields run on past the first " +
               std::to_string(kSettingsReadLimit) + " bytes, which is all that is read" +
               (started > 0
                    ? " (the " + std::string(kFieldNames[started - 1]) + " starts at line " +
                          std::to_string(line_of(bytes, failed_at)) + ")"
                    : "") +
               "; " + kFiveFields;
    }
    return "";
}

// The hint for a file that could not be read at all.
std::string reading_hint(const std::string& failure, const std::string& path,
                         const SettingsFromCommandLine& given, const std::string& shown_path) {
    if (failure == message::kFileNotFound) {
        if (given.file_named)
            return "no file " + shown_path + ": check the name given to --settings";
        const std::size_t slash = shown_path.rfind('/');
        const std::string folder =
            slash == std::string::npos ? "." : (slash == 0 ? "/" : shown_path.substr(0, slash));
        const std::size_t name_slash = path.rfind('/');
        const std::string name =
            name_slash == std::string::npos ? path : path.substr(name_slash + 1);
        return "no " + name + " in " + folder + ": write one or give --port";
    }
    if (failure == message::kPathFileAccess) {
        return shown_path +
               " cannot be read: it is a folder, or this user may not read it (ls -ld " +
               shown_path + ")";
    }
    if (failure == message::kPermissionDenied) {
        return "another program holds " + shown_path + " locked: close it there and start again";
    }
    return "the settings file " + shown_path + " could not be read";
}

}  // namespace

Settings read_settings_file(FileService& files, const std::string& path,
                            const FileService::WaitTick& tick) {
    bool cut_short = false;
    const std::string bytes = read_front(files, path, tick, cut_short);
    return parse_fields(bytes, cut_short);
}

Settings example_settings() {
    return Settings{"1", "9600", 30, 0.05f, "0"};
}

Settings read_start_up_settings(FileService& files, const std::string& path,
                                const SettingsFromCommandLine& given,
                                const FileService::WaitTick& tick, SettingsOrigins& origins) {
    const std::string shown_path = given.shown_path.empty() ? path : given.shown_path;
    Settings settings;
    origins = {};
    bool from_file = true;
    std::string bytes;
    bool cut_short = false;
    try {
        bytes = read_front(files, path, tick, cut_short);
    } catch (const Failure& failure) {
        if (!(given.file_optional && failure.what() == std::string(message::kFileNotFound))) {
            throw HintedFailure(failure.what(),
                                reading_hint(failure.what(), path, given, shown_path));
        }
        from_file = false;
        settings = example_settings();
    }
    if (from_file) {
        SettingsTrace trace;
        try {
            settings = parse_fields(bytes, cut_short, &trace);
        } catch (const Failure& failure) {
            throw HintedFailure(failure.what(),
                                contents_hint(failure.what(), bytes, trace, shown_path));
        }
        origins.port_name = file_line(shown_path, line_of(bytes, trace.field_start[0]));
        origins.line_speed = file_line(shown_path, line_of(bytes, trace.field_start[1]));
    }
    if (given.port_name) {
        settings.port_name = *given.port_name;
        origins.port_name.clear();
    }
    if (given.line_speed) {
        settings.line_speed = *given.line_speed;
        origins.line_speed.clear();
    }
    if (given.update_interval) settings.update_interval = *given.update_interval;
    if (given.character_delay) settings.character_delay = *given.character_delay;
    return settings;
}

std::string port_open_hint(const std::string& failure, const Settings& used,
                           const SettingsOrigins& origins) {
    if (failure == message::kBadFileName) {
        if (!is_line_speed(used.line_speed) && !origins.line_speed.empty()) {
            return origins.line_speed + ": " + shown(used.line_speed) +
                   " is not one of the speeds " + line_speed_list();
        }
        if (used.port_name.find('\0') != std::string::npos && !origins.port_name.empty()) {
            return origins.port_name + ": the port name holds a byte 0";
        }
        return "";
    }
    if (failure == message::kDeviceUnavailable && !origins.port_name.empty()) {
        if (!is_port_name(used.port_name)) {
            return origins.port_name + ": the port name '" + shown(used.port_name) +
                   "' is none of 1, 2 or a device path such as /dev/ttyUSB0";
        }
        const std::string device = used.port_name == "1"   ? "1 (/dev/ttyS0)"
                                   : used.port_name == "2" ? "2 (/dev/ttyS1)"
                                                           : shown(used.port_name);
        return origins.port_name + " names the port " + device +
               "; ls -l /dev/serial/by-id/ lists the serial adapters plugged in";
    }
    return "";
}

}  // namespace rivo
