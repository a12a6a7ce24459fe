// Text markup of plot texts: symbol groups, superscripts, subscripts, new lines and
// accented letters, their control codes, the accent tables of the screen and of
// PostScript, the PostScript string escaping and the text measures.
#include <cstdio>
#include <cstring>
#include <vector>

#include "plot/plot.h"

// Accent rows for the codes 0200-0214, 0220 and 0240-0377, in that order: sequence,
// replacement (screen: the bare letter; PostScript: the octal escape), glyph name.
const AccentRow ACC_X[ACCENT_ROWS] = {
    {"", "", "grave"},  // 200
    {"", "", "acute"},  // 201
    {"", "", "circumflex"},  // 202
    {"", "", "tilde"},  // 203
    {"", "", "macron"},  // 204
    {"", "", "breve"},  // 205
    {"", "", "dotaccent"},  // 206
    {"", "", "dieresis"},  // 207
    {"", "", "ring"},  // 210
    {"", "", "cedilla"},  // 211
    {"", "", "hungarumlaut"},  // 212
    {"", "", "ogonek"},  // 213
    {"", "", "caron"},  // 214
    {"\\i", "i", "dotlessi"},  // 220
    {"", "", "space"},  // 240
    {"", "", "exclamdown"},  // 241
    {"", "", "cent"},  // 242
    {"\\pounds", "L", "sterling"},  // 243
    {"", "", "currency"},  // 244
    {"\\yen", "Y", "yen"},  // 245
    {"", "", "brokenbar"},  // 246
    {"\\S", "S", "section"},  // 247
    {"", "", "dieresis"},  // 250
    {"\\copyright", "c", "copyright"},  // 251
    {"", "", "ordfeminine"},  // 252
    {"", "", "guillemotleft"},  // 253
    {"", "", "logicalnot"},  // 254
    {"", "", "endash"},  // 255
    {"\\circledR", "R", "registered"},  // 256
    {"", "", "macron"},  // 257
    {"", "", "degree"},  // 260
    {"\\pm", "+", "plusminus"},  // 261
    {"", "", "twosuperior"},  // 262
    {"", "", "threesuperior"},  // 263
    {"", "", "acute"},  // 264
    {"", "", "mu"},  // 265
    {"\\P", "q", "paragraph"},  // 266
    {"", "", "periodcentered"},  // 267
    {"", "", "cedilla"},  // 270
    {"", "", "onesuperior"},  // 271
    {"", "", "ordmasculine"},  // 272
    {"", "", "guillemotright"},  // 273
    {"", "", "onequarter"},  // 274
    {"", "", "onehalf"},  // 275
    {"", "", "threequarters"},  // 276
    {"", "", "questiondown"},  // 277
    {"\\`A", "A", "Agrave"},  // 300
    {"\\'A", "A", "Aacute"},  // 301
    {"\\^A", "A", "Acircumflex"},  // 302
    {"\\~A", "A", "Atilde"},  // 303
    {"\\\"A", "A", "Adieresis"},  // 304
    {"\\AA", "A", "Aring"},  // 305
    {"\\AE", "AE", "AE"},  // 306
    {"\\cC", "C", "Ccedilla"},  // 307
    {"\\`E", "E", "Egrave"},  // 310
    {"\\'E", "E", "Eacute"},  // 311
    {"\\^E", "E", "Ecircumflex"},  // 312
    {"\\\"E", "E", "Edieresis"},  // 313
    {"\\`I", "I", "Igrave"},  // 314
    {"\\'I", "I", "Iacute"},  // 315
    {"\\^I", "I", "Icircumflex"},  // 316
    {"\\\"I", "I", "Idieresis"},  // 317
    {"\\Eth", "D", "Eth"},  // 320
    {"\\~N", "N", "Ntilde"},  // 321
    {"\\`O", "O", "Ograve"},  // 322
    {"\\'O", "O", "Oacute"},  // 323
    {"\\^O", "O", "Ocircumflex"},  // 324
    {"\\~O", "O", "Otilde"},  // 325
    {"\\\"O", "O", "Odieresis"},  // 326
    {"\\times", "x", "multiply"},  // 327
    {"\\O", "O", "Oslash"},  // 330
    {"\\`U", "U", "Ugrave"},  // 331
    {"\\'U", "U", "Uacute"},  // 332
    {"\\^U", "U", "Ucircumflex"},  // 333
    {"\\\"U", "U", "Udieresis"},  // 334
    {"\\'Y", "Y", "Yacute"},  // 335
    {"\\Thorn", "P", "Thorn"},  // 336
    {"\\ss", "B", "germandbls"},  // 337
    {"\\`a", "a", "agrave"},  // 340
    {"\\'a", "a", "aacute"},  // 341
    {"\\^a", "a", "acircumflex"},  // 342
    {"\\~a", "a", "atilde"},  // 343
    {"\\\"a", "a", "adieresis"},  // 344
    {"\\aa", "a", "aring"},  // 345
    {"\\ae", "ae", "ae"},  // 346
    {"\\cc", "c", "ccedilla"},  // 347
    {"\\`e", "e", "egrave"},  // 350
    {"\\'e", "e", "eacute"},  // 351
    {"\\^e", "e", "ecircumflex"},  // 352
    {"\\\"e", "e", "edieresis"},  // 353
    {"\\`i", "i", "igrave"},  // 354
    {"\\'i", "i", "iacute"},  // 355
    {"\\^i", "i", "icircumflex"},  // 356
    {"\\\"i", "i", "idieresis"},  // 357
    {"\\eth", "d", "eth"},  // 360
    {"\\~n", "n", "ntilde"},  // 361
    {"\\`o", "o", "ograve"},  // 362
    {"\\'o", "o", "oacute"},  // 363
    {"\\^o", "o", "ocircumflex"},  // 364
    {"\\~o", "o", "otilde"},  // 365
    {"\\\"o", "o", "odieresis"},  // 366
    {"\\div", "-", "divide"},  // 367
    {"\\o", "o", "oslash"},  // 370
    {"\\`u", "u", "ugrave"},  // 371
    {"\\'u", "u", "uacute"},  // 372
    {"\\^u", "u", "ucircumflex"},  // 373
    {"\\\"u", "u", "udieresis"},  // 374
    {"\\'y", "y", "yacute"},  // 375
    {"\\thorn", "p", "thorn"},  // 376
    {"\\\"y", "y", "ydieresis"},  // 377
};

// Has the same sequences in the same order as ACC_X, so a row number means the same character in
// both tables and a new row belongs in both. Each replacement is a backslash and three octal
// digits, kept as four characters of text for the PostScript interpreter to decode.
const AccentRow ACC_PS[ACCENT_ROWS] = {
    {"", "\\200", "grave"},
    {"", "\\201", "acute"},
    {"", "\\202", "circumflex"},
    {"", "\\203", "tilde"},
    {"", "\\204", "macron"},
    {"", "\\205", "breve"},
    {"", "\\206", "dotaccent"},
    {"", "\\207", "dieresis"},
    {"", "\\210", "ring"},
    {"", "\\211", "cedilla"},
    {"", "\\212", "hungarumlaut"},
    {"", "\\213", "ogonek"},
    {"", "\\214", "caron"},
    {"\\i", "\\220", "dotlessi"},
    {"", "\\240", "space"},
    {"", "\\241", "exclamdown"},
    {"", "\\242", "cent"},
    {"\\pounds", "\\243", "sterling"},
    {"", "\\244", "currency"},
    {"\\yen", "\\245", "yen"},
    {"", "\\246", "brokenbar"},
    {"\\S", "\\247", "section"},
    {"", "\\250", "dieresis"},
    {"\\copyright", "\\251", "copyright"},
    {"", "\\252", "ordfeminine"},
    {"", "\\253", "guillemotleft"},
    {"", "\\254", "logicalnot"},
    {"", "\\255", "endash"},
    {"\\circledR", "\\256", "registered"},
    {"", "\\257", "macron"},
    {"", "\\260", "degree"},
    {"\\pm", "\\261", "plusminus"},
    {"", "\\262", "twosuperior"},
    {"", "\\263", "threesuperior"},
    {"", "\\264", "acute"},
    {"", "\\265", "mu"},
    {"\\P", "\\266", "paragraph"},
    {"", "\\267", "periodcentered"},
    {"", "\\270", "cedilla"},
    {"", "\\271", "onesuperior"},
    {"", "\\272", "ordmasculine"},
    {"", "\\273", "guillemotright"},
    {"", "\\274", "onequarter"},
    {"", "\\275", "onehalf"},
    {"", "\\276", "threequarters"},
    {"", "\\277", "questiondown"},
    {"\\`A", "\\300", "Agrave"},
    {"\\'A", "\\301", "Aacute"},
    {"\\^A", "\\302", "Acircumflex"},
    {"\\~A", "\\303", "Atilde"},
    {"\\\"A", "\\304", "Adieresis"},
    {"\\AA", "\\305", "Aring"},
    {"\\AE", "\\306", "AE"},
    {"\\cC", "\\307", "Ccedilla"},
    {"\\`E", "\\310", "Egrave"},
    {"\\'E", "\\311", "Eacute"},
    {"\\^E", "\\312", "Ecircumflex"},
    {"\\\"E", "\\313", "Edieresis"},
    {"\\`I", "\\314", "Igrave"},
    {"\\'I", "\\315", "Iacute"},
    {"\\^I", "\\316", "Icircumflex"},
    {"\\\"I", "\\317", "Idieresis"},
    {"\\Eth", "\\320", "Eth"},
    {"\\~N", "\\321", "Ntilde"},
    {"\\`O", "\\322", "Ograve"},
    {"\\'O", "\\323", "Oacute"},
    {"\\^O", "\\324", "Ocircumflex"},
    {"\\~O", "\\325", "Otilde"},
    {"\\\"O", "\\326", "Odieresis"},
    {"\\times", "\\327", "multiply"},
    {"\\O", "\\330", "Oslash"},
    {"\\`U", "\\331", "Ugrave"},
    {"\\'U", "\\332", "Uacute"},
    {"\\^U", "\\333", "Ucircumflex"},
    {"\\\"U", "\\334", "Udieresis"},
    {"\\'Y", "\\335", "Yacute"},
    {"\\Thorn", "\\336", "Thorn"},
    {"\\ss", "\\337", "germandbls"},
    {"\\`a", "\\340", "agrave"},
    {"\\'a", "\\341", "aacute"},
    {"\\^a", "\\342", "acircumflex"},
    {"\\~a", "\\343", "atilde"},
    {"\\\"a", "\\344", "adieresis"},
    {"\\aa", "\\345", "aring"},
    {"\\ae", "\\346", "ae"},
    {"\\cc", "\\347", "ccedilla"},
    {"\\`e", "\\350", "egrave"},
    {"\\'e", "\\351", "eacute"},
    {"\\^e", "\\352", "ecircumflex"},
    {"\\\"e", "\\353", "edieresis"},
    {"\\`i", "\\354", "igrave"},
    {"\\'i", "\\355", "iacute"},
    {"\\^i", "\\356", "icircumflex"},
    {"\\\"i", "\\357", "idieresis"},
    {"\\eth", "\\360", "eth"},
    {"\\~n", "\\361", "ntilde"},
    {"\\`o", "\\362", "ograve"},
    {"\\'o", "\\363", "oacute"},
    {"\\^o", "\\364", "ocircumflex"},
    {"\\~o", "\\365", "otilde"},
    {"\\\"o", "\\366", "odieresis"},
    {"\\div", "\\367", "divide"},
    {"\\o", "\\370", "oslash"},
    {"\\`u", "\\371", "ugrave"},
    {"\\'u", "\\372", "uacute"},
    {"\\^u", "\\373", "ucircumflex"},
    {"\\\"u", "\\374", "udieresis"},
    {"\\'y", "\\375", "yacute"},
    {"\\thorn", "\\376", "thorn"},
    {"\\\"y", "\\377", "ydieresis"},
};

namespace {

// One pass of the markup conversion; returns the width estimate and whether any
// markup was met. `out` needs 1.5 x length + 2 bytes.
float convert_markup(const char *t, char *o, bool *markup) {
    // Widths are counted in characters: 1 for normal text and 0.7 for scripts. The current line is
    // kept in w and the longest finished line in widest.
    float w = 0.0f, widest = 0.0f, k = 1.0f;
    // A stack, because a closing brace has to know whether the group it ends was a script or a
    // symbol group.
    std::vector<bool> groups;  // true for a reduced (script) group
    // Counts the open script groups. Nested scripts stay at 0.7 rather than shrinking again, and
    // full width returns when the last one closes.
    int reducedOpen = 0;
    *markup = false;
    size_t i = 0;
    while (t[i]) {
        // Reading one character ahead stays inside the string, because t[i] is not the terminator.
        char c = t[i], n = t[i + 1];
        bool mark = c == '$' || c == '^' || c == '_';
        // A doubled mark or backslash stands for the character itself, so "$$" gives one "$". It
        // is tested first; otherwise the second "$" would be taken as the content of a
        // one-character symbol group.
        if ((mark || c == '\\') && n == c) {
            *o++ = c;
            w += k;
            i += 2;
        } else if (mark && n == '{') {
            *o++ = c == '$' ? MK_SYMBOL : c == '^' ? MK_SUPER : MK_SUB;
            // A symbol group changes the font but not the size, so it leaves the width factor
            // alone.
            bool reduced = c != '$';
            groups.push_back(reduced);
            if (reduced) {
                ++reducedOpen;
                k = 0.7f;
            }
            *markup = true;
            i += 2;
        } else if (mark && n != '\0') {
            *o++ = c == '$' ? MK_SYMBOL : c == '^' ? MK_SUPER : MK_SUB;
            *o++ = n;
            *o++ = MK_END;
            // The short form applies to one character: "x^2" becomes x, MK_SUPER, 2, MK_END with a
            // width of 1.7. Two characters turn into three here, which is where the buffer factor
            // of 1.5 comes from.
            w += c == '$' ? k : 0.7f;
            *markup = true;
            i += 2;
        } else if (c == '}' && !groups.empty()) {
            *o++ = MK_END;
            // The count goes down only when a script group closes, because the left operand is
            // tested first. A brace with no open group does not get here and is copied as plain
            // text.
            if (groups.back() && --reducedOpen == 0) k = 1.0f;
            groups.pop_back();
            i += 1;
        } else if ((c == '\\' && n == 'n') || c == '\n') {
            *o++ = MK_NEWLINE;
            // Each line is measured by itself. A group left open continues on the next line with
            // its reduced width. A line break does not set the markup flag.
            if (w > widest) widest = w;
            w = 0.0f;
            // A real line feed is one character, while the written form, a backslash and n, is
            // two.
            i += c == '\n' ? 1 : 2;
        } else if (c == '\\' && n != '\0') {
            *o++ = c;
            *o++ = n;
            // Other backslash pairs pass through without adding width, so that accent sequences
            // survive for filt_acc and chaine_PS. Taking both characters together also keeps the
            // "^" of an accent such as "\^e" from opening a superscript.
            i += 2;
        } else {
            *o++ = c;
            // A lone mark or backslash at the end of the text also arrives here and is copied as
            // it is.
            w += k;
            i += 1;
        }
    }
    *o = '\0';
    // The last line has no break after it, so it is compared here.
    return w > widest ? w : widest;
}

// Length of the accent sequence of `table` that `t` begins with, and its row, or 0.
size_t match_accent(const AccentRow *table, const char *t, int *row) {
    // The first matching row wins. No sequence in the tables is the beginning of another, so the
    // row order does not affect the match; a new sequence that breaks this would have to stand
    // before the shorter one.
    for (int r = 0; r < ACCENT_ROWS; ++r) {
        size_t n = std::strlen(table[r].sequence);
        // Rows without a sequence must be skipped, because a comparison of zero characters would
        // match any text.
        if (n > 0 && std::strncmp(t, table[r].sequence, n) == 0) {
            *row = r;
            return n;
        }
    }
    // The row is left untouched when nothing matches, so callers use it only after a nonzero
    // length.
    return 0;
}

// These are the codes convert_markup writes. They separate the text runs in my_PSTextExtents and
// set the result of chaine_PS.
bool is_code(char c) {
    return c == MK_SYMBOL || c == MK_SUPER || c == MK_SUB || c == MK_END || c == MK_NEWLINE;
}

}  // namespace

// Returns the width estimate cut to a whole number, or -1 when the text has no markup; the
// converted text is in out in both cases. "x^2" gives 1.7 and so returns 1. For null or empty text
// it returns 0 and leaves out unwritten, so the caller must have initialised the buffer.
int filtlen(const char *text, char *out) {
    if (!text || !text[0]) return 0;
    // A single character cannot form a markup pair, so it is copied directly, even when it is a
    // mark.
    if (!text[1]) {
        out[0] = text[0];
        out[1] = '\0';
        return 1;
    }
    bool markup = false;
    float width = convert_markup(text, out, &markup);
    return markup ? int(width) : -1;
}

// Does the same conversion as filtlen without the width, but terminates out for null and empty
// text too. The buffer needs the same one and a half times the length plus two.
void filt(const char *text, char *out) {
    if (!text) {
        out[0] = '\0';
        return;
    }
    bool markup = false;
    convert_markup(text, out, &markup);
}

// Replaces accent sequences by plain letters: "\'e" becomes "e" and "\AE" becomes "AE". Each
// replacement is shorter than its sequence, so the result fits in a buffer of the input's size.
void filt_acc(const char *text, char *out) {
    if (!text) {
        out[0] = '\0';
        return;
    }
    while (*text) {
        int row = 0;
        if (size_t n = match_accent(ACC_X, text, &row)) {
            for (const char *r = ACC_X[row].replacement; *r; ++r) *out++ = *r;
            text += n;
        } else {
            *out++ = *text++;
        }
    }
    *out = '\0';
}

// Prepares text for a PostScript string and returns 1 when it contains markup control codes, which
// are passed through for the caller to handle. The output can be twice as long as the input: "("
// becomes two characters and the two of "\i" become four.
int chaine_PS(const char *text, char *out) {
    int codes = 0;
    if (!text) {
        out[0] = '\0';
        return 0;
    }
    while (*text) {
        int row = 0;
        // Accents are looked up before the backslash case below, which would otherwise double
        // their backslash and break up the sequence.
        if (size_t n = match_accent(ACC_PS, text, &row)) {
            // Copied without further escaping, since the backslash here has to remain an octal
            // escape.
            for (const char *r = ACC_PS[row].replacement; *r; ++r) *out++ = *r;
            text += n;
            continue;
        }
        char c = *text;
        // Parentheses delimit PostScript strings, so those in the text need a backslash.
        if (c == '%' || c == '(' || c == ')') {
            *out++ = '\\';
            *out++ = c;
            ++text;
        } else if (c == '\\') {
            *out++ = '\\';
            *out++ = '\\';
            ++text;
            if (*text) *out++ = *text++;
        } else {
            if (is_code(c)) codes = 1;
            *out++ = c;
            ++text;
        }
    }
    *out = '\0';
    return codes;
}

// Looks at no more than n input characters, dropped codes included, so out needs at most n + 1
// bytes. A null text or an n of zero gives an empty string.
void filt_cs(const char *text, int n, char *out) {
    for (int k = 0; text && k < n && text[k]; ++k) {
        char c = text[k];
        // MK_NEWLINE is not in this list and is kept, so the line structure survives.
        if (c != MK_SYMBOL && c != MK_SUPER && c != MK_SUB && c != MK_END) *out++ = c;
    }
    *out = '\0';
}

// Returns the 1-based number of the pointer that comes first in the text, or 0 when there is none.
// Null entries mean "not found" and are skipped: null, p + 7, p + 3 gives 3. The pointers must lie
// in the same string to be comparable, and of two equal ones the earlier entry wins.
int plus_petit(int n, const char *const *positions) {
    int best = 0;
    for (int k = 0; k < n; ++k) {
        if (!positions[k]) continue;
        if (best == 0 || positions[k] < positions[best - 1]) best = k + 1;
    }
    return best;
}

// Returns the length and stores the number of line feeds, not of lines: "a\nb" gives 3 and 1. A
// null text counts as empty, and count may be null.
int nb_lin(const char *text, int *count) {
    int lines = 0, length = 0;
    for (; text && text[length]; ++length)
        if (text[length] == '\n') ++lines;
    if (count) *count = lines;
    return length;
}

// Splits the characters into A to Z and everything else, spaces and digits included, for callers
// that give capitals a greater width. It ends at n or at the terminator, whichever comes first.
void width_count(const char *text, int n, int *capitals, int *others) {
    int caps = 0, rest = 0;
    for (int k = 0; text && k < n && text[k]; ++k) {
        if (text[k] >= 'A' && text[k] <= 'Z') ++caps;
        else ++rest;
    }
    if (capitals) *capitals = caps;
    if (others) *others = rest;
}

// Estimates the printed size by cutting the converted text into runs between control codes and
// adding 0.7 of the current size per capital and 0.5 per other character. "AB" at size 10 is 14
// wide and 10 high. The first two arguments are not used.
void my_PSTextExtents(int, int, const char *text, float *width, float *height, float size) {
    *width = *height = 0.0f;
    if (!text || !text[0]) return;
    size_t length = std::strlen(text);
    // Room for both passes: the markup conversion needs at most one and a half times the length
    // plus two, and the accent pass only shortens.
    std::vector<char> converted(length * 2 + 2), plain(length * 2 + 2);
    filtlen(text, converted.data());
    filt_acc(converted.data(), plain.data());
    const char *p = plain.data();
    float current = size, line = 0.0f, widest = 0.0f, h = 0.0f;
    // Holds the codes of the open groups, so that each closing code can undo the size change made
    // by its own opening code.
    char stack[50];
    int depthUsed = 0;
    while (true) {
        const char *q = p;
        while (*q && !is_code(*q)) ++q;
        int caps = 0, rest = 0;
        width_count(p, int(q - p), &caps, &rest);
        char code = *q;
        // A superscript directly followed by a subscript, or the reverse, is drawn at the same
        // horizontal position, so the first of the two adds no width. At size 10, "x^2_{10}"
        // measures 5 for the x and 6 for the subscript, 11 in all.
        bool stacked = code == MK_END && depthUsed > 0 &&
                       ((stack[depthUsed - 1] == MK_SUPER && q[1] == MK_SUB) ||
                        (stack[depthUsed - 1] == MK_SUB && q[1] == MK_SUPER));
        if (!stacked) line += current * (0.7f * float(caps) + 0.5f * float(rest));
        if (code == '\0' || code == MK_NEWLINE) {
            // The height is the full size per line; scripts do not add to it.
            h += size;
            if (line > widest) widest = line;
            line = 0.0f;
            if (code == '\0') break;
        } else if (code == MK_END) {
            if (depthUsed > 0) {
                char open = stack[--depthUsed];
                // Undoes the factor applied at the opening code. Unlike the estimate in
                // convert_markup, nested scripts here shrink further, to 0.36 at the second level.
                if (open != MK_SYMBOL) current /= 0.6f;
            }
        } else {
            // Keeps the writes within the fifty entries of the stack; a deeper group is reported
            // and does not change the size.
            if (depthUsed < 50) {
                stack[depthUsed++] = code;
                if (code != MK_SYMBOL) current *= 0.6f;
            } else {
                std::printf("Too much braces\n");
            }
        }
        p = q + 1;
    }
    *width = widest;
    *height = h;
}

// Returns the full length, outer spaces included, or 0 when there is nothing but spaces: "  a"
// gives 3. Only the space character counts as blank, so a tab makes the text non-blank.
int blk_chain(const char *text) {
    if (!text) return 0;
    int n = int(std::strlen(text));
    for (int k = 0; k < n; ++k)
        if (text[k] != ' ') return n;
    return 0;
}

// Removes the spaces in place and returns the new length: "a b c" becomes "abc" and 3. The write
// position cannot pass the read position, so no second buffer is needed.
int blk_name(char *text) {
    if (!text) return 0;
    char *o = text;
    for (const char *p = text; *p; ++p)
        if (*p != ' ') *o++ = *p;
    *o = '\0';
    return int(o - text);
}
