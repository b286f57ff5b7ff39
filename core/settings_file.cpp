#include "core/settings_file.hpp"

#include "host/failure.hpp"
#include "host/text.hpp"

namespace rivo {

namespace {

constexpr int kEnd = -1;             // what the reader sees at the end of the file
constexpr int kEndOfFileMark = 26;   // Ctrl-Z: the end of the file for a text file
constexpr int kCarriageReturn = 13;  // ends a line
constexpr int kLineFeed = 10;        // belongs to a line end only right after a carriage return

// Takes the fields one after the other from the bytes of the file. When the bytes are only the
// front of a longer file (cut_short), a field that reaches their end could go on in the part
// not read, so it fails with kSettingsTooLong instead of yielding a value cut in two.
class FieldReader {
  public:
    FieldReader(std::string_view bytes, bool cut_short) : bytes_(bytes), cut_short_(cut_short) {}

    // A text field: quoted, or bare up to a comma or line end with the blanks around it trimmed.
    // The last field of the file leaves its terminator unread, since nothing after it counts.
    std::string text_field(bool last) {
        start_field();
        std::string value;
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
        return value;
    }

    // A number field: its text runs up to a space, comma or line end and is converted by the
    // number rules; a text without a number reads 0, one beyond single precision fails.
    float number_field() {
        start_field();
        std::string text;
        for (int c = peek(); c != kEnd && c != ' ' && c != ',' && c != kCarriageReturn;
             c = peek()) {
            text.push_back(static_cast<char>(c));
            advance();
        }
        check_not_cut();
        finish_field();
        return to_single(to_number(text));
    }

  private:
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
    std::size_t position_ = 0;
    bool reached_physical_end_ = false;
};

Settings parse_fields(std::string_view bytes, bool cut_short) {
    FieldReader reader(bytes, cut_short);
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

Settings read_settings_file(FileService& files, const std::string& path,
                            const FileService::WaitTick& tick) {
    // One byte past the limit tells whether the file goes on beyond what is parsed.
    std::string bytes = files.read_front(path, kSettingsReadLimit + 1, tick);
    const bool cut_short = bytes.size() > kSettingsReadLimit;
    if (cut_short) bytes.resize(kSettingsReadLimit);
    return parse_fields(bytes, cut_short);
}

}  // namespace rivo
