// Converts a PC console font (PSF1 or PSF2, gzip-compressed or not) with a Unicode table into
// the C++ source of the monitor's 256-glyph 8x16 font, laid out as code page 437. Run at build
// time: font_gen <output.cpp> <font.psf[.gz]> [<more fonts>...]; later fonts only fill the codes
// the earlier ones have no glyph for.
//
// Each code is looked up through the font's Unicode table by its code page 437 meaning; when
// the font has no glyph for that character, a list of look-alike characters is tried, then the
// font's replacement glyph (U+FFFD), then a blank cell. Codes that fell back are listed on
// standard output so the build log shows them; a font missing any printable ASCII character is
// refused, since the monitor's texts are made of them.

#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

// The character each code page 437 code shows (0 shows as a blank cell).
constexpr std::array<char32_t, 256> kCodePage437 = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  // 20
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  // 28
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 30
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  // 38
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 40
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  // 48
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 50
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  // 58
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 60
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  // 68
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 70
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,  // 78
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

// Characters that look the same (or nearly), tried in order when a font lacks the first.
const std::multimap<char32_t, char32_t> kLookAlikes = {
    {0x00DF, 0x03B2}, {0x03B2, 0x00DF}, {0x00B5, 0x03BC}, {0x03A9, 0x2126}, {0x03A3, 0x2211},
    {0x03B5, 0x2208}, {0x03C6, 0x03D5}, {0x03C6, 0x2205}, {0x2219, 0x00B7}, {0x2219, 0x2022},
    {0x00B7, 0x2219}, {0x2022, 0x2219}, {0x00A0, 0x0020}, {0x0000, 0x0020}, {0x03C0, 0x220F},
    {0x2261, 0x2263}, {0x25AC, 0x2582}, {0x25BA, 0x25B6}, {0x25C4, 0x25C0}, {0x221F, 0x2514},
    {0x2302, 0x25B3}, {0x2310, 0x00AC}, {0x20A7, 0x0050},
};

struct Font {
    int glyph_count = 0;
    int height = 0;
    int width = 0;
    int bytes_per_glyph = 0;
    std::vector<std::uint8_t> glyphs;
    std::map<char32_t, int> glyph_of;  // first glyph the Unicode table names for a character
};

std::optional<std::vector<std::uint8_t>> read_all(const char* path) {
    gzFile file = gzopen(path, "rb");  // reads plain files as they are
    if (file == nullptr) return std::nullopt;
    std::vector<std::uint8_t> data;
    std::array<std::uint8_t, 65536> chunk{};
    for (;;) {
        const int got = gzread(file, chunk.data(), static_cast<unsigned>(chunk.size()));
        if (got < 0) {
            gzclose(file);
            return std::nullopt;
        }
        if (got == 0) break;
        data.insert(data.end(), chunk.begin(), chunk.begin() + got);
    }
    gzclose(file);
    return data;
}

std::uint32_t little_endian(const std::vector<std::uint8_t>& data, std::size_t at, int bytes) {
    std::uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | data[at + static_cast<std::size_t>(i)];
    return value;
}

void add_mapping(Font& font, char32_t character, int glyph) {
    font.glyph_of.emplace(character, glyph);  // keeps the first glyph named
}

// PSF1: 4-byte header; the table gives each glyph's characters as 16-bit values, 0xFFFE
// starting a sequence (ignored: only single characters are looked up), 0xFFFF ending a glyph.
bool parse_psf1(const std::vector<std::uint8_t>& data, Font& font, std::string& error) {
    const int mode = data[2];
    font.glyph_count = (mode & 0x01) ? 512 : 256;
    font.height = data[3];
    font.width = 8;
    font.bytes_per_glyph = font.height;
    const std::size_t glyph_bytes =
        static_cast<std::size_t>(font.glyph_count) * static_cast<std::size_t>(font.height);
    if (data.size() < 4 + glyph_bytes) {
        error = "font file ends inside its glyphs";
        return false;
    }
    font.glyphs.assign(data.begin() + 4, data.begin() + 4 + static_cast<long>(glyph_bytes));
    if (!(mode & 0x06)) {
        error = "font has no Unicode table";
        return false;
    }
    std::size_t at = 4 + glyph_bytes;
    int glyph = 0;
    bool in_sequence = false;
    while (glyph < font.glyph_count && at + 1 < data.size()) {
        const std::uint32_t value = little_endian(data, at, 2);
        at += 2;
        if (value == 0xFFFF) {
            ++glyph;
            in_sequence = false;
        } else if (value == 0xFFFE) {
            in_sequence = true;
        } else if (!in_sequence) {
            add_mapping(font, value, glyph);
        }
    }
    return true;
}

// One UTF-8 character at data[at], advancing at; nothing for a malformed byte.
std::optional<char32_t> utf8_at(const std::vector<std::uint8_t>& data, std::size_t& at,
                                std::size_t end) {
    const std::uint8_t lead = data[at++];
    int more = 0;
    char32_t value = 0;
    if (lead < 0x80) return lead;
    if ((lead & 0xE0) == 0xC0) {
        more = 1;
        value = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        more = 2;
        value = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        more = 3;
        value = lead & 0x07;
    } else {
        return std::nullopt;
    }
    for (int i = 0; i < more; ++i) {
        if (at >= end || (data[at] & 0xC0) != 0x80) return std::nullopt;
        value = (value << 6) | (data[at++] & 0x3F);
    }
    return value;
}

// PSF2: 32-byte header of little-endian words; the table gives each glyph's characters in
// UTF-8, 0xFE starting a sequence, 0xFF ending a glyph.
bool parse_psf2(const std::vector<std::uint8_t>& data, Font& font, std::string& error) {
    if (data.size() < 32) {
        error = "font file ends inside its header";
        return false;
    }
    const std::uint32_t header_size = little_endian(data, 8, 4);
    const std::uint32_t flags = little_endian(data, 12, 4);
    const std::uint32_t count = little_endian(data, 16, 4);
    const std::uint32_t bytes_per_glyph = little_endian(data, 20, 4);
    const std::uint32_t height = little_endian(data, 24, 4);
    const std::uint32_t width = little_endian(data, 28, 4);
    if (count > 65536 || bytes_per_glyph > 4096 || header_size > data.size()) {
        error = "font header out of range";
        return false;
    }
    font.glyph_count = static_cast<int>(count);
    font.height = static_cast<int>(height);
    font.width = static_cast<int>(width);
    font.bytes_per_glyph = static_cast<int>(bytes_per_glyph);
    const std::size_t glyph_bytes = static_cast<std::size_t>(count) * bytes_per_glyph;
    if (data.size() - header_size < glyph_bytes) {
        error = "font file ends inside its glyphs";
        return false;
    }
    font.glyphs.assign(data.begin() + header_size,
                       data.begin() + static_cast<long>(header_size + glyph_bytes));
    if (!(flags & 0x01)) {
        error = "font has no Unicode table";
        return false;
    }
    std::size_t at = header_size + glyph_bytes;
    int glyph = 0;
    bool in_sequence = false;
    while (glyph < font.glyph_count && at < data.size()) {
        if (data[at] == 0xFF) {
            ++at;
            ++glyph;
            in_sequence = false;
        } else if (data[at] == 0xFE) {
            ++at;
            in_sequence = true;
        } else {
            const auto character = utf8_at(data, at, data.size());
            if (character && !in_sequence) add_mapping(font, *character, glyph);
        }
    }
    return true;
}

std::optional<int> find_glyph(const Font& font, char32_t character) {
    if (const auto it = font.glyph_of.find(character); it != font.glyph_of.end()) return it->second;
    const auto [first, last] = kLookAlikes.equal_range(character);
    for (auto it = first; it != last; ++it) {
        if (const auto found = font.glyph_of.find(it->second); found != font.glyph_of.end()) {
            return found->second;
        }
    }
    return std::nullopt;
}

bool load_font(const char* path, Font& font) {
    const auto data = read_all(path);
    if (!data) {
        std::fprintf(stderr, "font_gen: cannot read %s\n", path);
        return false;
    }
    std::string error = "not a PSF font";
    bool parsed = false;
    if (data->size() >= 4 && (*data)[0] == 0x36 && (*data)[1] == 0x04) {
        parsed = parse_psf1(*data, font, error);
    } else if (data->size() >= 4 && (*data)[0] == 0x72 && (*data)[1] == 0xB5 &&
               (*data)[2] == 0x4A && (*data)[3] == 0x86) {
        parsed = parse_psf2(*data, font, error);
    }
    if (parsed && (font.width != 8 || font.height != 16)) {
        error = "font is " + std::to_string(font.width) + "x" + std::to_string(font.height) +
                ", not 8x16";
        parsed = false;
    }
    if (!parsed) std::fprintf(stderr, "font_gen: %s: %s\n", path, error.c_str());
    return parsed;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <output.cpp> <font.psf[.gz]> [<more fonts>...]\n", argv[0]);
        return 2;
    }
    const char* output = argv[1];
    std::vector<Font> fonts(static_cast<std::size_t>(argc - 2));
    std::string sources;
    for (int i = 2; i < argc; ++i) {
        if (!load_font(argv[i], fonts[static_cast<std::size_t>(i - 2)])) return 1;
        sources += (i > 2 ? ", " : "") + std::string(argv[i]);
    }

    // The first font that has a character (or a look-alike of it) gives its glyph, so later
    // fonts only fill what earlier ones lack; the replacement glyph is the last resort.
    auto lookup = [&](char32_t character) -> std::optional<std::pair<const Font*, int>> {
        for (const Font& font : fonts) {
            if (const auto glyph = find_glyph(font, character)) return std::pair{&font, *glyph};
        }
        return std::nullopt;
    };
    const auto replacement = lookup(0xFFFD);
    std::array<std::array<std::uint8_t, 16>, 256> glyphs{};
    std::string fell_back;
    std::string filled;
    for (int code = 0; code < 256; ++code) {
        const char32_t character = kCodePage437[static_cast<std::size_t>(code)];
        auto found = lookup(character);
        if (!found && code >= 0x20 && code <= 0x7E) {
            std::fprintf(stderr, "font_gen: no font has a glyph for '%c'\n", code);
            return 1;
        }
        char note[48];
        if (!found) {
            std::snprintf(note, sizeof note, " %02X(U+%04X%s)", code,
                          static_cast<unsigned>(character), replacement ? "->U+FFFD" : "->blank");
            fell_back += note;
            found = replacement;
        } else if (found->first != &fonts.front()) {
            std::snprintf(note, sizeof note, " %02X", code);
            filled += note;
        }
        if (!found) continue;
        const auto& [font, glyph] = *found;
        const std::size_t at =
            static_cast<std::size_t>(glyph) * static_cast<std::size_t>(font->bytes_per_glyph);
        for (std::size_t row = 0; row < 16; ++row) {
            glyphs[static_cast<std::size_t>(code)][row] = font->glyphs[at + row];
        }
    }

    std::ofstream out(output, std::ios::trunc);
    out << "// Generated by tools/font_gen.cpp from " << sources << "; do not edit.\n"
        << "#include \"screen/font_data.hpp\"\n\n"
        << "namespace rivo::font_data {\n\n"
        << "const char kSource[] = \"" << sources << "\";\n\n"
        << "const std::array<Glyph, 256> kGlyphs = {{\n";
    for (int code = 0; code < 256; ++code) {
        out << "    {{";
        for (std::size_t row = 0; row < 16; ++row) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "0x%02X", glyphs[static_cast<std::size_t>(code)][row]);
            out << hex << (row + 1 < 16 ? ", " : "");
        }
        out << "}},  // " << code << "\n";
    }
    out << "}};\n\n}  // namespace rivo::font_data\n";
    out.close();
    if (!out) {
        std::fprintf(stderr, "font_gen: cannot write %s\n", output);
        return 1;
    }
    std::printf("font_gen: %s -> %s\n", sources.c_str(), output);
    if (!filled.empty()) std::printf("font_gen: taken from a later font:%s\n", filled.c_str());
    if (!fell_back.empty()) std::printf("font_gen: in no font:%s\n", fell_back.c_str());
    return 0;
}
