// The option table of every command: each key with the kind of value it takes, its range,
// the keys that come together, those that are required and how long a value stays in
// force. The line reader checks each line against it before the command runs, and every
// read of an option by a handler is held against it.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace gryvane {

// The kinds of value an option takes.
enum class OptionKind {
    Whole,        // a whole number
    Number,       // a decimal number
    Boolean,      // YES, NO (also NONE), TRUE, FALSE, 0 or 1
    Text,         // any text (a file name, a title, a format)
    Keyword,      // one word of a list, any case
    Colour,       // a colour name (the text holds one)
    Grey,         // a grey level: 0 to 255, WHITE, GREY0 or GREY1
    ColourTable,  // a built-in colour table or a colour-table file found by its name
    DataSet,      // a data-set name in double quotes
    Slice,        // a slice expression: numbers, w, h and * separated by commas
    Filter,       // a pixel-filter value: operators & | = ! before a number, #number after
    Place,        // two numbers separated by a comma (latitude,longitude or line,column)
};

// How long a value stays in force after its line: that line only, until the next data-set
// selection, until the next input file, or for the rest of the command file (until a
// command resets it).
enum class OptionLife { Line, Selection, Input, File };

struct OptionSpec {
    const char *key = "";  // with its "=", as the README writes it
    OptionKind kind = OptionKind::Text;
    double low = 0, high = 0;  // range of a number; equal: no range
    std::vector<const char *> words = {};  // the keywords of a Keyword option
    OptionLife life = OptionLife::File;
    // 8421 is taken too: the marker of a component not given (the frame then takes its
    // colour from FrameColor=, the filter from ColorLut=).
    bool takesUnset = false;
};

struct CommandSpec {
    const char *keyword;
    std::vector<OptionSpec> options;
    // Groups of keys given all together on a line or not at all.
    std::vector<std::vector<const char *>> together = {};
    // Keys that need others on their line (a box's maximum its minimum).
    std::vector<std::pair<const char *, std::vector<const char *>>> needs = {};
    std::vector<const char *> required = {};
    std::vector<const char *> repeatable = {};  // may come more than once on a line
    // The word after the keyword, when the command takes one (key ""), else kind Text with
    // key null.
    const char *wordName = nullptr;
    OptionSpec word = {};
    bool wordRequired = false;
    // The rest of the line is a path, a shell command or a grammar of its own.
    bool ownGrammar = false;
    // Keys of earlier lines (kept settings) that the command reads besides its own.
    std::vector<const char *> reads = {};
    // The command makes a product (a file, a page, a dump or a print-out): what its line
    // writes serves that product, each option living for the line unless its life says
    // otherwise.
    bool makesProduct = false;
};

// Every command of the language, in the dispatcher's order.
const std::vector<CommandSpec> &command_specs();
// The command's table, or null for a keyword that has none.
const CommandSpec *command_spec(const std::string &keyword);
// The option of the command with that key (any case), or null.
const OptionSpec *command_option(const CommandSpec &command, const std::string &key);
// True when any command takes the key (any case).
bool known_option(const std::string &key);

// Every fault of a command's line against its table, each as it is printed after the
// line's label; empty when the line is sound.
std::vector<std::string> line_faults(const std::string &keyword, const char *rest);

// The word after the keyword of a command that takes one, as the command reads it: the
// first word when it is no option; for a colour table the last quoted text, else the last
// word that is no option, else the value of ColorLut=. Empty when there is none.
std::string command_word_of(const std::string &keyword, const char *rest);

// Name of a kind and the range or words of an option, as the README's option table writes
// them.
std::string kind_name(OptionKind kind);
std::string option_values_text(const OptionSpec &option);

// The command whose line runs now (set by the dispatcher; "" between lines), whose table
// every read of an option is held against.
void set_running_command(const char *keyword);
const char *running_command();
// Called by every read of an option: a key that the running command's table neither takes
// nor lists among the settings it reads is a fault of the program. Said on standard error;
// with GRYVANE_STRICT_OPTION_READS set (the tests set it), the run aborts.
void note_option_read(const char *key);

// While one lives, the option parsers read the line: their looks at the slots are no reads.
class OptionParsing {
public:
    OptionParsing();
    ~OptionParsing();
    OptionParsing(const OptionParsing &) = delete;
    OptionParsing &operator=(const OptionParsing &) = delete;
};
bool parsing_options();

}  // namespace gryvane
