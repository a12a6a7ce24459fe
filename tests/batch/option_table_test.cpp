// The option tables drive their own checks: for every command, every key and every kind of
// mistake a line is generated that must be refused naming its line (status 1), and the
// valid forms, the README's examples among them, must pass. The README's command and
// option tables are held against the tables.
#include "batch_fixture.h"

#include "batch/option_table.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <strings.h>

using namespace gryvane_test;
using gryvane::CommandSpec;
using gryvane::OptionKind;
using gryvane::OptionSpec;

namespace {

bool has(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

// With %.15g a whole value prints without a decimal point, 127.0 as "127", and 1.5 as "1.5". The
// refusal is searched for this same text, so the form matters.
std::string number_text(double v) {
    char text[64];
    snprintf(text, sizeof text, "%.15g", v);
    return text;
}

// Equal limits stand for "no range". A range open at the top (high infinite) still counts as
// bounded, so callers that do arithmetic on high test for infinity themselves.
bool bounded(const OptionSpec &o) { return o.low != o.high; }

// A value the option takes.
std::string valid_value(const OptionSpec &o) {
    // The value chosen here goes into the valid lines and also into the wrong ones, where it must
    // add no fault of its own: a repeated key or half a pair has to be refused for that reason
    // alone.
    switch (o.kind) {
    case OptionKind::Whole:
    case OptionKind::Number:
        // Without a range a negative value is taken, so that the sign is tried too.
        if (!bounded(o)) return o.kind == OptionKind::Whole ? "-3" : "-2.5";
        // The middle of the range, rounded down so that it also suits a Whole option: [0, 255]
        // gives 127. With an infinite top there is no middle, so low + 2 is used. A finite range
        // needs a whole number between low and its middle, or the rounding would leave the range.
        return number_text(std::isinf(o.high) ? o.low + 2 : std::floor((o.low + o.high) / 2));
    case OptionKind::Boolean: return "yes";
    case OptionKind::Keyword: {
        // A Keyword option must have at least one word, since back() on an empty list is
        // undefined; the mistakes below read words[0] under the same condition.
        std::string w = o.words.back();
        for (char &c : w) c = char(tolower((unsigned char)c));  // any case
        return w;
    }
    case OptionKind::Colour: return "Forestgreen";
    case OptionKind::Grey: return "GREY1";
    case OptionKind::ColourTable: return "Rainbow2";
    case OptionKind::DataSet: return "\"Band_1\"";
    case OptionKind::Slice: return "2,h,w";
    case OptionKind::Filter: return "!&0x4#1";
    case OptionKind::Place: return "43.5,-3";
    case OptionKind::Text: return "\"a b.txt\"";
    }
    // Reached by a kind that has no case above. Its lines would then carry a key with nothing
    // after it, so a new kind needs its own case here and in option_mistakes.
    return "";
}

struct Mistake {
    std::string kind;  // what is wrong, for the counts
    std::string text;  // what the line holds
    std::string said;  // what the refusal must say
};

// Every mistake one option can carry.
std::vector<Mistake> option_mistakes(const CommandSpec &c, const OptionSpec &o) {
    const std::string k = o.key;
    // Table keys end in '=', which is cut off here so that a letter can be put before it: "Width="
    // becomes "WidthQ=".
    const std::string bare = k.substr(0, k.size() - 1);
    std::vector<Mistake> m;
    // Left out when some table happens to declare the lengthened key, because the refusal would
    // then not be "unknown option".
    if (!gryvane::known_option(bare + "Q="))
        m.push_back({"unknown key", bare + "Q=" + valid_value(o), "unknown option " + bare + "Q="});
    bool repeatable = false;
    // Keys are compared without regard to case, as on a command line.
    for (const char *r : c.repeatable) repeatable = repeatable || strcasecmp(r, o.key) == 0;
    if (!repeatable)
        m.push_back({"key twice", k + valid_value(o) + " " + k + valid_value(o), k + " is given twice"});
    // For refusals that repeat the key and the value and then give the reason: k "Width=", value
    // "1,5" and said " is not a number" expect "Width=1,5 is not a number".
    auto malformed = [&](const std::string &value, const std::string &said) {
        m.push_back({"malformed value", k + value, k + value + said});
    };
    switch (o.kind) {
    case OptionKind::Whole:
    case OptionKind::Number:
        // A reader built on strtod would take these by their beginning or whole: 12abc as 12, 0x10
        // as 16, nan as a number. They check that the entire value is held to the plain decimal
        // form.
        malformed("12abc", " is not a number");
        malformed("0x10", " is not a number");
        malformed("1,5", " is not a number");
        m.push_back({"malformed value", k + "nan", k + "nan is not a finite number"});
        // The fraction tried is low + 1.5, which must lie inside the range, or the refusal would
        // be about the range instead. [0, 255] gives 1.5; [0, 1] is too narrow and is passed over.
        // Without a range 0 serves as low.
        if (o.kind == OptionKind::Whole && (!bounded(o) || o.high - o.low >= 2))
            malformed(number_text((bounded(o) ? o.low : 0) + 1.5), " is not a whole number");
        break;
    case OptionKind::Boolean: malformed("MAYBE", " is not YES or NO"); break;
    case OptionKind::Colour: m.push_back({"unknown keyword", k + "PURPLEX", k + "PURPLEX is not a colour ("}); break;
    case OptionKind::Grey:
        // A grey level takes a name or a number, so it can fail in both ways. Its limits 0 and 255
        // are written out because the range check after the switch covers Whole and Number alone.
        m.push_back({"unknown keyword", k + "PURPLE", k + "PURPLE is not a grey level"});
        m.push_back({"out of range", k + "300", k + "300 is outside [0, 255]"});
        m.push_back({"out of range", k + "-4", k + "-4 is outside [0, 255]"});
        break;
    case OptionKind::ColourTable:
        // The expected text stops at the opening bracket, so the list of names that follows can
        // change without touching this test.
        m.push_back({"unknown keyword", k + "Rainbow99", k + "Rainbow99 is not a colour table ("});
        break;
    case OptionKind::DataSet: malformed("Band_1", " is not a data-set name in double quotes"); break;
    case OptionKind::Slice: malformed("abc", " is not a slice"); malformed("3:4", " is not a slice"); break;
    case OptionKind::Filter:
        malformed("abc", " is not a filter value");
        malformed("&0xZZ", " is not a filter value");
        malformed(">5", " is not a filter value");
        break;
    case OptionKind::Place: malformed("abc", " is not two numbers"); break;
    case OptionKind::Keyword:
        // One letter added to a real word shows that a matching beginning is not enough.
        m.push_back({"unknown keyword", k + o.words[0] + "X",
                     k + o.words[0] + "X is not a value of " + k + " ("});
        break;
    // No value of a Text option is tried as malformed; it still gets the unknown key and the
    // repeated key from above.
    case OptionKind::Text: break;
    }
    // One step outside each end: [0, 255] yields -1 and 256. When high is infinite the refusal
    // says "is below" instead of quoting an interval, and no case above the range is made, as
    // infinity + 1 is still infinity.
    if (bounded(o) && (o.kind == OptionKind::Whole || o.kind == OptionKind::Number)) {
        const std::string below = number_text(o.low - 1);
        m.push_back({"out of range", k + below,
                     k + below + (std::isinf(o.high) ? " is below " : " is outside [")});
        if (!std::isinf(o.high)) {
            const std::string above = number_text(o.high + 1);
            m.push_back({"out of range", k + above, k + above + " is outside ["});
        }
    }
    return m;
}

// Keys a line needs besides the one under test: the word after the keyword, and a file
// name for the commands whose output the first pass registers.
std::string base_of(const CommandSpec &c) {
    // The result is put before the text under test, so that a generated line has one fault and not
    // a missing word or file name besides. It is empty for a command that needs neither, and
    // callers then leave out the separating space.
    std::string base;
    // A null wordName means that the command takes no word. A command whose word is a Keyword has
    // to accept USERRGB; one with other words would need a choice of its own here, or its valid
    // forms would fail.
    if (c.wordName) base = c.word.kind == OptionKind::Keyword ? "USERRGB" : c.word.kind == OptionKind::Boolean ? "YES" : "Rainbow2";
    if (gryvane::command_option(c, "FileName=")) base += std::string(base.empty() ? "" : " ") + "FileName=m";
    return base;
}

// The option with the keys it comes together with and those it needs, all valid.
std::string with_partners(const CommandSpec &c, const OptionSpec &o) {
    std::set<std::string> keys = {o.key};
    // Repeats until a pass adds nothing, since a key brought in by one rule can trigger another.
    // If A= goes with B= and B= needs C=, starting from A= ends with all three. The set can only
    // grow and the tables are finite, so the loop ends.
    for (size_t before = 0; before != keys.size();) {
        before = keys.size();
        for (const auto &group : c.together) {
            bool in = false;
            // The set compares exact text, so groups and needs must spell a key as the option list
            // does.
            for (const char *k : group) in = in || keys.count(k);
            if (in) keys.insert(group.begin(), group.end());
        }
        for (const auto &n : c.needs)
            if (keys.count(n.first)) keys.insert(n.second.begin(), n.second.end());
    }
    // The keys come out in the set's sorted order, not the table's. Each partner must be an option
    // of this same command, because the result of command_option is used without a null check.
    std::string line;
    for (const std::string &k : keys)
        line += (line.empty() ? "" : " ") + k + valid_value(*gryvane::command_option(c, k));
    return line;
}

// One generated line: line is what follows the keyword, said is a piece of the expected refusal,
// and kind is used for the tally and the failure message.
struct Case {
    std::string keyword, kind, line, said;
};

// Builds the cases from the tables alone, so a new command or option is covered without a change
// here. Cases about the command's own word are pushed directly, as they must not start with the
// valid word from base_of; the others go through add.
std::vector<Case> generated_mistakes() {
    std::vector<Case> cases;
    const auto &commands = gryvane::command_specs();
    for (const CommandSpec &c : commands) {
        // A command with its own grammar has no cases of any kind here; the valid-forms test
        // passes over it as well.
        if (c.ownGrammar) continue;
        const std::string base = base_of(c);
        auto add = [&](const std::string &kind, const std::string &text, const std::string &said) {
            cases.push_back({c.keyword, kind, base + (base.empty() ? "" : " ") + text, said});
        };
        for (const OptionSpec &o : c.options) {
            if (strcasecmp(o.key, "FileName=") == 0) continue;  // in the base of the line
            for (const Mistake &m : option_mistakes(c, o)) add(m.kind, m.text, m.said);
        }
        // An option of another command.
        for (const CommandSpec &other : commands) {
            // Looks for the first option of the other command that this one does not take. The
            // command itself is among those visited, but all its options are found, so it yields
            // nothing.
            const OptionSpec *foreign = nullptr;
            for (const OptionSpec &o : other.options)
                if (!foreign && !gryvane::command_option(c, o.key)) foreign = &o;
            if (!foreign) continue;
            add("option of another command", std::string(foreign->key) + valid_value(*foreign),
                std::string(foreign->key) + " is not an option of this command");
            // One foreign option per command is enough; trying every pair of commands would
            // multiply the child runs.
            break;
        }
        // Every member of a group is tried without its partners, so a pair gives two cases and a
        // group of four gives four.
        for (const auto &group : c.together)
            for (const char *k : group)
                add("half pair", std::string(k) + valid_value(*gryvane::command_option(c, k)),
                    std::string(k) + " is given without ");
        // The text is empty, so the line is just the base. A command with two required keys gives
        // the same line twice with different expected texts, which means that one run has to name
        // both missing keys.
        for (const char *k : c.required) add("required key missing", "", std::string(k) + " is missing");
        if (c.wordName) {
            const std::string wrong = c.word.kind == OptionKind::Keyword ? "VISIBLEX"
                                      : c.word.kind == OptionKind::Boolean ? "MAYBE" : "Rainbow99";
            // A copy without the word makes base_of return the file name part alone. The wrong
            // word can then take the first place, or the word can be left out altogether.
            CommandSpec plain = c;
            plain.wordName = nullptr;
            const std::string rest = base_of(plain);
            cases.push_back({c.keyword, "unknown keyword", wrong + (rest.empty() ? "" : " " + rest),
                             wrong + " is not "});
            if (c.wordRequired)
                cases.push_back({c.keyword, "required key missing", rest,
                                 std::string("the ") + c.wordName + " after " + c.keyword + " is missing"});
        }
    }
    return cases;
}

// The leading space stands for the one that separates the keyword from its options; the README
// test passes its text on with that space too.
std::vector<std::string> faults_of(const std::string &keyword, const std::string &rest) {
    const std::string text = " " + rest;
    return gryvane::line_faults(keyword, text.c_str());
}

// No faults give an empty string, so comparing with "" passes for a valid line and prints the
// faults for a refused one.
std::string joined(const std::vector<std::string> &faults) {
    std::string s;
    for (const std::string &f : faults) s += f + "\n";
    return s;
}

// The command lines of the README's examples ("```cmd NAME" blocks), continued lines
// joined.
std::vector<std::string> readme_command_lines() {
    std::ifstream in(std::string(GRYVANE_SOURCE_DIR) + "/README.md");
    std::vector<std::string> lines;
    bool fenced = false;
    std::string pending;
    for (std::string line; std::getline(in, line);) {
        // The space after "cmd" is part of the match: a fence without a name after it is not
        // collected.
        if (!fenced && line.rfind("```cmd ", 0) == 0) {
            fenced = true;
        } else if (fenced && line.rfind("```", 0) == 0) {
            fenced = false;
        } else if (fenced) {
            // The backslash is dropped and the next line is appended as it stands, so "ADD_MAPS \"
            // followed by "  Rivers=1" becomes "ADD_MAPS   Rivers=1". Nothing is added between the
            // parts.
            if (!line.empty() && line.back() == '\\') {
                pending += line.substr(0, line.size() - 1);
                continue;
            }
            lines.push_back(pending + line);
            pending.clear();
        }
    }
    return lines;
}

// A README that cannot be read gives an empty string; the callers notice because their ASSERT_NE
// on a marker or table heading then fails.
std::string readme() {
    std::ifstream in(std::string(GRYVANE_SOURCE_DIR) + "/README.md");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

// Each generated mistake of each command was taken silently or as something else before
// the tables: now each is refused before the command runs, naming its line.
TEST(OptionTable, EveryMistakeOfEveryKeyIsNamedWithItsLineAndEndsTheRun) {
    const std::vector<Case> cases = generated_mistakes();
    std::map<std::string, int> counts;
    int failed = 0;
    size_t run = 0;
    // Every case starts a child process, so the step lets a build thin them out; a step of 1 runs
    // them all. It must be at least 1, or the loop would not advance.
    for (size_t i = 0; i < cases.size(); i += size_t(sanitized_sample_step())) {
        const Case &c = cases[i];
        run++;
        write_file(work_dir() + "/mistake.cmd",
                   "SET_OUTPUT_DIRECTORY .\n" + c.keyword + " " + c.line + "\nCLEAR_DATA\n");
        ChildOptions o;
        o.args = {"mistake.cmd"};
        o.unsetEnv = {"DISPLAY"};
        const ChildResult r = run_gryvane(o);
        const std::string said = "Line 2: " + c.keyword + ": ";
        // Both pieces are looked for separately in standard output: the place and command, and the
        // reason. A refusal for another reason, or one that names another line, fails.
        const bool named = has(r.out, said) && has(r.out, c.said);
        if (r.exitStatus != 1 || !named) {
            // The first 20 failures are printed in full, so that a broken rule does not flood the
            // log. The rest are still counted and fail the expectation at the end.
            if (++failed <= 20)
                ADD_FAILURE() << c.keyword << " " << c.line << " (" << c.kind << ")\nstatus "
                              << r.exitStatus << ", wanted \"" << said << "..." << c.said << "\"\n"
                              << r.out << r.err;
        }
        // Counts the cases run, whether they passed or not.
        counts[c.kind]++;
    }
    std::string tally;
    for (const auto &k : counts) tally += " " + k.first + " " + std::to_string(k.second) + ",";
    printf("option table mistakes: %zu of %zu run, %d failed (%s )\n", run, cases.size(), failed, tally.c_str());
    EXPECT_EQ(failed, 0);
}

// A command word with letters added ran as the command it begins with.
TEST(OptionTable, ACommandWordWithLettersAddedIsNamedWithItsLine) {
    std::string file = "SET_OUTPUT_DIRECTORY .\n";
    std::vector<std::string> words;
    for (const CommandSpec &c : gryvane::command_specs()) {
        const std::string word = std::string(c.keyword) + "S";
        // If the lengthened word is itself a command, it would not be refused, so it is left out.
        if (gryvane::command_spec(word)) continue;
        words.push_back(word);
        file += word + " X=1\n";
    }
    write_file(work_dir() + "/words.cmd", file);
    ChildOptions o;
    o.args = {"words.cmd"};
    o.unsetEnv = {"DISPLAY"};
    const ChildResult r = run_gryvane(o);
    EXPECT_EQ(r.exitStatus, 1) << r.out;
    for (size_t i = 0; i < words.size(); ++i)
        EXPECT_TRUE(has(r.out, "Line " + std::to_string(i + 2) + ": " + words[i] + " is not a command!!\n"))
            << words[i] << "\n" << r.out;
}

// The valid forms: each option alone with the keys it comes with, all of a command's options
// on one line, other spellings of the same values, and every command line of the README.
TEST(OptionTable, ValidFormsAndTheReadmeExamplesPass) {
    for (const CommandSpec &c : gryvane::command_specs()) {
        if (c.ownGrammar) continue;
        const std::string base = base_of(c);
        std::string all = base;
        for (const OptionSpec &o : c.options) {
            if (strcasecmp(o.key, "FileName=") == 0) continue;
            // Partners are added because an option tried alone could be refused as half of a pair.
            const std::string one = with_partners(c, o);
            EXPECT_EQ(joined(faults_of(c.keyword, base + " " + one)), "") << c.keyword << " " << one;
            // Here no partners are needed: each option goes in once, so every group is complete.
            all += " " + std::string(o.key) + valid_value(o);
        }
        EXPECT_EQ(joined(faults_of(c.keyword, all)), "") << c.keyword << " " << all;
    }
    // Forms the generated lines do not reach: keys in other cases, a space after '=', numbers such
    // as +4e1 (40) and .5, quoted keywords, repeated keys, an empty Index= and a bare LINEFEED.
    const struct {
        const char *keyword, *rest;
    } spellings[] = {
        {"SET_PROJECTION_TO_GEOMETRY", "widthto= 40 HeightTo=+4e1 LatitudeMinTo=-90 LatitudeMaxTo=.5"},
        {"ADD_MAPS", "Coastlines=TRUE Rivers=NONE Boundaries=0 RiversRank1=1 CoastlineColor=\"DarkRed\""},
        {"EXPORT_RAW_SDS", "Scaling=\"none\" LineStart=1 LineStep=3 ColumnStart=2 ColumnStep=1"},
        {"SET_IMAGE_BACKGROUND", "Color=0 FillColor=255 MaskColor=white"},
        {"SET_PIXEL_FILTER", "MaskSDSName=a FilterValue=&0x10 MaskSDSName=b FilterValue==3#4 Index=1,w,h"},
        {"PIXEL_DUMP", "FileName=d Point=40,3 Point=41,4 LCPoint=1,2"},
        {"PIXEL_DUMP_SET", "SDSNAME=\"a\" INDEX=1,2 SCALING=Y=AX+B SDSNO=3 LINEFEED FORMAT=\"%.2f\""},
        {"SET_IMAGE_RGB_COMPOSITE", "thermalanomalies"},
        {"SET_COLOR_SCALE_NAME", "Grey16 Min=0 Max=100"},
        {"SET_COLOR_SCALE_NAME", "ColorLut=\"Rainbow2\""},
        {"CREATE_MODIS_SDS_JPEG_IMAGE", "FileName=x.jpg Index= Min= 0 Max=1 Width=3 Height=3"},
    };
    for (const auto &s : spellings)
        EXPECT_EQ(joined(faults_of(s.keyword, s.rest)), "") << s.keyword << " " << s.rest;
    size_t checked = 0;
    for (const std::string &line : readme_command_lines()) {
        const size_t start = line.find_first_not_of(' ');
        // Blank lines and comment lines carry no command.
        if (start == std::string::npos || line[start] == '#') continue;
        const size_t end = line.find(' ', start);
        const std::string keyword = line.substr(start, end == std::string::npos ? std::string::npos : end - start);
        ASSERT_NE(gryvane::command_spec(keyword), nullptr) << line;
        // Starts at the space after the keyword, so line_faults gets the separator it also gets
        // from faults_of.
        const std::string rest = end == std::string::npos ? "" : line.substr(end);
        EXPECT_EQ(joined(gryvane::line_faults(keyword, rest.c_str())), "") << line;
        ++checked;
    }
    // Guards against an empty pass: if the README were not found or its fences changed, the loop
    // above would check nothing and report no failure.
    EXPECT_GT(checked, 50u);
}

// A handler that reads a key its command's table does not declare stops the tests.
TEST(OptionTableDeathTest, AReadOutsideTheTableStopsTheRun) {
    // Without this variable the forbidden reads may simply return and the death checks would fail
    // with no hint why, so the setting is checked first.
    ASSERT_NE(getenv("GRYVANE_STRICT_OPTION_READS"), nullptr) << "the tests run strict";
    // EXPECT_DEATH runs the block in a child process, so the command set inside it does not carry
    // over to this one.
    EXPECT_DEATH(
        {
            gryvane::set_running_command("ADD_MAPS");
            Get_Word("WidthTo=");
        },
        "ADD_MAPS reads WidthTo=, which its table does not declare");
    // The same rule for text options: asking a STRINGS field whether it has a value already counts
    // as a read.
    EXPECT_DEATH(
        {
            gryvane::set_running_command("SET_IMAGE_BACKGROUND");
            (void)STRINGS.FileName.has_value();
        },
        "SET_IMAGE_BACKGROUND reads FileName=, which its table does not declare");
    // Declared keys, and the parsers' own looks, pass.
    gryvane::set_running_command("ADD_MAPS");
    Get_Word("LineWidth=");
    (void)STRINGS.CoastlineColor.has_value();
    Ftr_analstrings(" FileName=x");
    // The calls just above ran in this process, so the running command and whatever they stored
    // are cleared for the tests that follow.
    gryvane::set_running_command("");
    gryvane::reset_command_tables();
}

// The README's command table lists, for each command, the options of its table.
TEST(OptionTable, TheReadmeCommandTableListsEachCommandsOptions) {
    const std::string text = readme();
    const size_t table = text.find("| command | what it does | its options |");
    ASSERT_NE(table, std::string::npos);
    std::istringstream rows(text.substr(table));
    std::set<std::string> listed;
    // The table ends at the first line that does not start with '|'. The heading is the first row
    // read and is dropped below.
    for (std::string row; std::getline(rows, row) && row.rfind("|", 0) == 0;) {
        std::vector<std::string> cells;
        std::stringstream cut(row);
        for (std::string cell; std::getline(cut, cell, '|');) cells.push_back(cell);
        // A row starts with '|', so cells[0] is empty; cells[1] holds the commands and cells[3]
        // the options. The heading is recognised by the lower-case "command" and the rule line by
        // its dashes.
        if (cells.size() < 4 || has(cells[1], "---") || has(cells[1], "command")) continue;
        // Backticked words: the commands of the row and the keys of its options.
        auto ticked = [](const std::string &cell) {
            std::vector<std::string> words;
            for (size_t a = cell.find('`'); a != std::string::npos; a = cell.find('`', a + 1)) {
                const size_t b = cell.find('`', a + 1);
                if (b == std::string::npos) break;
                words.push_back(cell.substr(a + 1, b - a - 1));
                // Moves on to the closing tick, so that the next search finds an opening one and
                // the text between two words is not taken for a word.
                a = b;
            }
            return words;
        };
        std::vector<std::string> keys = ticked(cells[3]);
        // Commands that share a row share its option cell, so each of them must have exactly these
        // keys.
        for (std::string command : ticked(cells[1])) {
            // A tick may hold the command with its word after it; the part before the first space
            // is the command.
            command = command.substr(0, command.find(' '));
            const CommandSpec *c = gryvane::command_spec(command);
            ASSERT_NE(c, nullptr) << row;
            listed.insert(c->keyword);
            // Such a command still needs its row, which is why it is entered in listed before this
            // point, but its options are not compared.
            if (c->ownGrammar) continue;
            // "`A=` … `B=`" stands for the run of keys from A to B in the table's order.
            std::set<std::string> readmeKeys;
            for (size_t i = 0; i < keys.size(); ++i) {
                // Backticked words without a final '=' are values or other text, not keys.
                if (keys[i].empty() || keys[i].back() != '=') continue;
                readmeKeys.insert(keys[i]);
                const size_t after = cells[3].find("`" + keys[i] + "` … `");
                if (after == std::string::npos || i + 1 >= keys.size()) continue;
                // With the table order A=, B=, C=, D=, the text "`A=` … `C=`" adds A=, B= and C=.
                // The end key is inserted before the loop breaks. Reordering a table can therefore
                // change what a README row stands for.
                bool inside = false;
                for (const OptionSpec &o : c->options) {
                    if (o.key == keys[i]) inside = true;
                    if (inside) readmeKeys.insert(o.key);
                    if (o.key == keys[i + 1]) break;
                }
            }
            std::set<std::string> tableKeys;
            std::string inOrder;
            for (const OptionSpec &o : c->options) {
                tableKeys.insert(o.key);
                // The list in table order serves the failure message, from which the README row
                // can be corrected; the comparison itself ignores order.
                inOrder += std::string(inOrder.empty() ? "" : ", ") + "`" + o.key + "`";
            }
            EXPECT_EQ(readmeKeys, tableKeys) << command << ": " << inOrder;
        }
    }
    // The other direction: the loop above checks the rows that exist, this finds commands with no
    // row.
    for (const CommandSpec &c : gryvane::command_specs())
        EXPECT_EQ(listed.count(c.keyword), 1u) << c.keyword << " has no row in the README";
}

namespace {

// The README's table of option values as the tables give it: one row per key and value
// rule, naming the commands of a rule that only some of the key's commands follow.
std::string option_values_table() {
    // One value rule of a key, with the commands that follow it; spec is taken from the first
    // command found with that rule.
    struct Row {
        OptionSpec spec;
        std::vector<std::string> commands;
    };
    std::vector<Row> rows;
    // Two options share a row when key, kind, limits and printed values agree. The key is compared
    // without case, so the spelling met first is the one shown.
    auto same = [](const OptionSpec &a, const OptionSpec &b) {
        return strcasecmp(a.key, b.key) == 0 && a.kind == b.kind && a.low == b.low &&
               a.high == b.high && gryvane::option_values_text(a) == gryvane::option_values_text(b);
    };
    for (const CommandSpec &c : gryvane::command_specs()) {
        for (const OptionSpec &o : c.options) {
            Row *row = nullptr;
            for (Row &r : rows)
                if (same(r.spec, o)) row = &r;
            if (!row) {
                rows.push_back({o, {}});
                // Taken after push_back, which may move the elements; the pointer is not kept
                // beyond this option.
                row = &rows.back();
            }
            row->commands.push_back(c.keyword);
        }
    }
    // The stable sort keeps rules of the same key in the order the tables gave them. The README is
    // compared character by character, so the order must not vary.
    std::stable_sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) {
        return strcasecmp(a.spec.key, b.spec.key) < 0;
    });
    std::string text = "| option | value | range or words |\n|---|---|---|\n";
    for (const Row &r : rows) {
        // The rule most of the key's commands follow goes without their names.
        size_t rules = 0, larger = 0;
        for (const Row &other : rows) {
            if (strcasecmp(other.spec.key, r.spec.key) != 0) continue;
            ++rules;
            if (&other != &r && other.commands.size() >= r.commands.size()) ++larger;
        }
        std::string key = std::string("`") + r.spec.key + "`";
        // If one rule of a key has 5 commands and another has 2, the first stands without names
        // and the second lists its two. On a tie of 3 and 3 both count the other as larger, so
        // both are named.
        if (rules > 1 && larger > 0) {
            key += " (";
            for (size_t i = 0; i < r.commands.size(); ++i) key += (i ? ", `" : "`") + r.commands[i] + "`";
            key += ")";
        }
        const std::string values = gryvane::option_values_text(r.spec);
        text += "| " + key + " | " + gryvane::kind_name(r.spec.kind) + " | " +
                (values.empty() ? "" : values) + " |\n";
    }
    return text;
}

}  // namespace

// The README's option values are those of the tables.
TEST(OptionTable, TheReadmeOptionValuesAreTheTables) {
    const std::string text = readme();
    // The newline belongs to the marker, so the compared text starts with the table's first line.
    const std::string begin = "<!-- option values: from the option tables -->\n";
    const size_t from = text.find(begin);
    ASSERT_NE(from, std::string::npos);
    const size_t to = text.find("<!-- end of option values -->", from);
    ASSERT_NE(to, std::string::npos);
    const std::string table = option_values_table();
    // GRYVANE_UPDATE_README=1 writes the table into the README in place.
    if (getenv("GRYVANE_UPDATE_README")) {
        // Opening the stream empties the file, which is possible because the whole README is
        // already in text. Both markers are written back, so the next run finds them again.
        std::ofstream out(std::string(GRYVANE_SOURCE_DIR) + "/README.md");
        out << text.substr(0, from + begin.size()) << table << text.substr(to);
        // A run that updates compares nothing; a further run without the variable does the check.
        return;
    }
    EXPECT_EQ(text.substr(from + begin.size(), to - from - begin.size()), table)
        << "GRYVANE_UPDATE_README=1 writes the table the option tables give";
}

// The options the README says outlive a product's line are those the product commands'
// tables keep, each kept by every product command that takes it.
TEST(OptionTable, TheReadmeNamesTheOptionsAProductLineKeeps) {
    const std::string text = readme();
    const std::string begin = "<!-- kept after a product -->";
    const size_t from = text.find(begin);
    ASSERT_NE(from, std::string::npos);
    const size_t to = text.find("<!-- end -->", from);
    ASSERT_NE(to, std::string::npos);
    std::set<std::string> listed;
    const std::string list = text.substr(from, to - from);
    // The inner search finds the closing tick and the outer one the next opening tick, so the
    // ticks between the two markers must come in pairs.
    for (size_t at = list.find('`'); at != std::string::npos; at = list.find('`', list.find('`', at + 1) + 1))
        listed.insert(list.substr(at + 1, list.find('`', at + 1) - at - 1));
    std::set<std::string> kept, lined;
    for (const CommandSpec &c : gryvane::command_specs()) {
        if (!c.makesProduct) continue;
        // Any life other than Line counts as kept.
        for (const OptionSpec &o : c.options) (o.life == gryvane::OptionLife::Line ? lined : kept).insert(o.key);
    }
    EXPECT_EQ(listed, kept);
    // A key in both sets would outlive the line after one product command and not after another.
    for (const std::string &k : kept) EXPECT_EQ(lined.count(k), 0u) << k << " is kept by one product and not another";
}

// Every key the command handlers read by name is in the tables, also on roads no test
// drives: a read of a key no table declares fails here before any line reaches it.
TEST(OptionTable, EveryKeyTheHandlersReadByNameIsInTheTables) {
    const std::string dir = std::string(GRYVANE_SOURCE_DIR) + "/src/batch/";
    size_t read = 0;
    for (const auto &entry : directory_contents(dir)) {
        const std::string name = entry.first;
        if (name.size() < 4 || name.compare(name.size() - 4, 4, ".cpp") != 0) continue;
        const std::string &text = entry.second;
        // Number reads: Get_Word("KEY=") and the helpers around it; text reads: STRINGS.Key.
        for (const char *call : {"Get_Word(\"", "word(\"", "truncated(\"", "word_int(\""}) {
            // This is a search of the source text, so it sees keys written as literals in the
            // call; a key passed in a variable is not found.
            for (size_t at = text.find(call); at != std::string::npos; at = text.find(call, at + 1)) {
                const size_t from = at + strlen(call), to = text.find('"', from);
                std::string key = text.substr(from, to - from);
                // The same calls may hold literals that are not keys; a key is known by its final
                // '='.
                if (key.empty() || key.back() != '=') continue;
                // These two spellings are looked up under the keys Min= and Max=.
                if (key == "Zin=") key = "Min=";
                if (key == "Zax=") key = "Max=";
                EXPECT_TRUE(gryvane::known_option(key)) << name << " reads " << key;
                ++read;
            }
        }
        // The field name with '=' added is the key, STRINGS.FileName giving "FileName=", so a
        // field must be named exactly like its option. The 8 is the length of "STRINGS.".
        for (size_t at = text.find("STRINGS."); at != std::string::npos; at = text.find("STRINGS.", at + 1)) {
            size_t end = at + 8;
            while (end < text.size() && (isalnum((unsigned char)text[end]) || text[end] == '_')) ++end;
            if (end == at + 8) continue;  // STRINGS.*slot: a slot the caller names
            const std::string key = text.substr(at + 8, end - at - 8) + "=";
            EXPECT_TRUE(gryvane::known_option(key)) << name << " reads " << key;
            ++read;
        }
    }
    // Makes sure the scan found the handlers at all; a wrong directory or renamed helpers would
    // otherwise pass with nothing read.
    EXPECT_GT(read, 200u);
}
