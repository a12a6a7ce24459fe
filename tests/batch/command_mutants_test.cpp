// Seeded random edits of valid command files, the slips a user makes: a command or key
// misspelt, a number malformed, an option moved to a command that does not take it, a
// keyword value changed, a line dropped or doubled, a byte-order mark or CR-LF line ends,
// the input written as a pattern. Every run either writes exactly the products of the file
// as written, or names the line it refused and ends with status 1; a changed product with
// status 0 is a failure, printed with its seed and the mutated command file.
//
// CI runs the fixed seeds below. GRYVANE_MUTANT_SEED and GRYVANE_MUTANT_RUNS (environment)
// run other seeds and more mutants; tools/command_mutants runs thousands of them.
#include "batch_fixture.h"
#include "support/modis_fixtures.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <set>
#include <sstream>

using namespace gryvane_test;

namespace {

// One line of a base file: its text, and what the README's command table says of it.
struct BaseLine {
    std::string text;
    std::vector<std::string> takes;  // the options its command takes (for the moves)
    bool product = false;            // writes a product named by its FileName=
    // Run twice it writes a different product by design (HDF exports add their data sets to
    // an existing file, pixel dumps add their lines to the file of the same name).
    bool adds = false;
    bool ownGrammar = false;  // its words are no options of the tables
};

using Base = std::vector<BaseLine>;

const std::vector<std::string> kRgbImage = {"FileName=", "Quality=", "Enhance=", "RGBMode=",
                                            "minR=", "maxR=", "minG=", "maxG=", "minB=", "maxB=",
                                            "Width=", "Height=", "LatitudeMin=", "LatitudeMax=",
                                            "LongitudeMin=", "LongitudeMax=", "CenterLatitudeTo=",
                                            "CenterLongitudeTo="};
const std::vector<std::string> kSdsImage = {"FileName=", "SDSName=", "Quality=", "LUTMode=",
                                            "Index=", "Scaling=", "Min=", "Max=", "Width=",
                                            "Height=", "LatitudeMin=", "LatitudeMax=",
                                            "LongitudeMin=", "LongitudeMax="};
const std::vector<std::string> kRaw = {"FileName=", "SDSName=", "Index=", "LineStart=", "LineStep=",
                                       "ColumnStart=", "ColumnStep=", "LatitudeMin=",
                                       "LatitudeMax=", "LongitudeMin=", "LongitudeMax=",
                                       "ExpandGeolocation=", "SplitSDS=", "Scaling=",
                                       "OUTPUTSDSname=", "Plane=", "X=", "Y="};
const std::vector<std::string> kProjection = {"ProjectionTo=", "LatitudeMinTo=", "LatitudeMaxTo=",
                                              "LongitudeMinTo=", "LongitudeMaxTo=", "WidthTo=",
                                              "HeightTo=", "CenterLatitudeTo=", "CenterLongitudeTo="};
const std::vector<std::string> kProjected = {"FileName=", "SDSName=", "Index=", "Scaling=",
                                             "SplitSDS=", "OUTPUTSDSname=", "Width=", "Height=",
                                             "Plane=", "X=", "Y=", "LatitudeMin=", "LatitudeMax=",
                                             "LongitudeMin=", "LongitudeMax="};

// Two small files of different roads: a composite, samples, a box and the projected exports.
std::vector<Base> bases(const std::string &out, const std::string &granule) {
    const BaseLine output{"SET_OUTPUT_DIRECTORY " + out, {}};
    const BaseLine input{"SET_INPUT_HDF_FILE " + granule, {}};
    return {
        {output, input,
         {"SET_PROJECTION_TO_GEOMETRY ProjectionTo=LINEAR LatitudeMinTo=42.8 LatitudeMaxTo=43 "
          "LongitudeMinTo=3 LongitudeMaxTo=3.2 WidthTo=40 HeightTo=40",
          kProjection},
         {"CREATE_MODIS_JPEG_IMAGE FileName=rgb.jpg Quality=90 RGBMode=LINEAR", kRgbImage, true},
         {"SELECT_SDS SDSName=\"EV_250_Aggr1km_RefSB\" Index=1,h,w", {"SDSName=", "SDSno=", "Index="}},
         {"EXPORT_RAW_SDS FileName=raw Scaling=NONE LineStart=1 LineStep=2 ColumnStart=1 ColumnStep=2",
          kRaw, true},
         {"EXPORT_MODIS_GEOTIFF_SDS FileName=v.tif IntScale=100",
          {"FileName=", "SDSName=", "IntScale=", "Index=", "Scaling=", "Width=", "Height="}, true},
         {"CREATE_MODIS_SDS_JPEG_IMAGE FileName=s.jpg LUTMode=LINEAR Min=0 Max=1", kSdsImage, true},
         {"EXPORT_MODIS_PROJECTED_SDS_TO_HDF FileName=p.hdf OUTPUTSDSname=\"proj\"", kProjected, true,
          true}},
        {output, input,
         {"SET_PROJECTION_TO_GEOMETRY ProjectionTo=LINEAR LatitudeMinTo=42.85 LatitudeMaxTo=42.95 "
          "LongitudeMinTo=3.05 LongitudeMaxTo=3.15 WidthTo=24 HeightTo=24",
          kProjection},
         {"SET_IMAGE_BACKGROUND Color=WHITE FillColor=GREY1", {"Color=", "FillColor=", "MaskColor="}},
         {"CREATE_MODIS_GEOTIFF_IMAGE FileName=rgb.tif Enhance=1.2 minR=0 maxR=200", kRgbImage, true},
         {"SELECT_SDS SDSName=\"EV_500_Aggr1km_RefSB\" Index=2,h,w", {"SDSName=", "SDSno=", "Index="}},
         {"EXPORT_MODIS_RAW_SDS_TO_HDF FileName=r.hdf LatitudeMin=42.85 LatitudeMax=42.95 "
          "LongitudeMin=3.05 LongitudeMax=3.15 OUTPUTSDSname=\"cut\"",
          kRaw, true, true},
         {"EXPORT_MODIS_PROJECTED_SDS FileName=p Scaling=REFLECTANCE", kProjected, true}},
        // The commands that run over every file of a pattern.
        {output, input,
         {"PIXEL_DUMP_OPTION PrintFilename=YES", {"PrintFilename=", "PrintFieldName="}},
         {"PIXEL_DUMP_SET SDSNAME=\"EV_250_Aggr1km_RefSB\" INDEX=1,2", {}, false, false, true},
         {"PIXEL_DUMP FileName=values.txt LatitudeMin=42.9 LatitudeMax=42.95 LongitudeMin=3 "
          "LongitudeMax=3.05",
          {"FileName=", "Point=", "LCPoint=", "POLDER=", "PolderGrid=", "Annotation=", "LatitudeMin=",
           "LatitudeMax=", "LongitudeMin=", "LongitudeMax="},
          true, true},
         {"SET_PROJECTION_TO_GEOMETRY ProjectionTo=LINEAR LatitudeMinTo=42.8 LatitudeMaxTo=43 "
          "LongitudeMinTo=3 LongitudeMaxTo=3.2 WidthTo=30 HeightTo=30",
          kProjection},
         {"CREATE_MODIS_SDS_MOSAIC FileName=m SDSName=\"EV_250_Aggr1km_RefSB\" Index=1,h,w ClearFile=YES",
          {"FileName=", "SDSName=", "Index=", "Scaling=", "LUTMode=", "Min=", "Max=", "ClearFile=",
           "CreateJPEG=", "CreateGEOTIFF=", "BottomPixelFiller=", "OUTPUTSDSname=", "OnlyDay=",
           "DayBoth=", "BothDay=", "OnlyNight=", "NightBoth=", "BothNight=", "DayNight=",
           "LatitudeMinTo=", "LatitudeMaxTo=", "LongitudeMinTo=", "LongitudeMaxTo=", "WidthTo=",
           "HeightTo=", "CenterLatitudeTo=", "CenterLongitudeTo=", "Plane=", "X=", "Y="},
          true}},
    };
}

// The commands of the bases, for the misspellings: an edit must fall inside the shortest
// command the word begins with, or the dispatcher runs that shorter command.
const char *const kCommands[] = {"SET_OUTPUT_DIRECTORY", "SET_INPUT_HDF_FILE",
                                 "SET_PROJECTION_TO_GEOMETRY", "CREATE_MODIS_JPEG_IMAGE",
                                 "SELECT_SDS", "EXPORT_RAW_SDS", "EXPORT_MODIS_GEOTIFF_SDS",
                                 "CREATE_MODIS_SDS_JPEG_IMAGE", "EXPORT_MODIS_PROJECTED_SDS",
                                 "SET_IMAGE_BACKGROUND", "CREATE_MODIS_GEOTIFF_IMAGE",
                                 "EXPORT_MODIS_RAW_SDS", "PIXEL_DUMP", "CREATE_MODIS_SDS_MOSAIC"};

struct Option {
    size_t line, at, end;  // the option "KEY=value" spans [at, end) of the line
    std::string key, value;
};

std::vector<Option> options_of(const std::vector<std::string> &lines) {
    std::vector<Option> found;
    for (size_t l = 0; l < lines.size(); ++l) {
        const std::string &s = lines[l];
        for (size_t i = s.find(' '); i != std::string::npos && i < s.size(); i = s.find(' ', i + 1)) {
            const size_t at = i + 1, eq = s.find('=', at), next = s.find(' ', at);
            if (eq == std::string::npos || (next != std::string::npos && eq > next)) continue;
            size_t end = eq + 1;
            if (end < s.size() && s[end] == '"') end = s.find('"', end + 1) + 1;
            else end = next == std::string::npos ? s.size() : next;
            found.push_back({l, at, end, s.substr(at, eq + 1 - at), s.substr(eq + 1, end - eq - 1)});
        }
    }
    return found;
}

bool is_number(const std::string &v) {
    char *end = nullptr;
    std::strtod(v.c_str(), &end);
    return !v.empty() && end && *end == '\0';
}

// A mutated file and what a run of it must show.
struct Mutant {
    std::string kind;
    std::vector<std::string> lines;
    size_t line = 0;            // 1-based line a refusal must name
    std::string word;           // or the unknown command it must name
    bool mustRefuse = false;    // the edit is a mistake: status 1 is the only right end
    std::string dropped;        // FileName= of a dropped product line
    std::string prefix, ending = "\n";
};

std::string text_of(const Mutant &m) {
    std::string t = m.prefix;
    for (const std::string &l : m.lines) t += l + m.ending;
    return t;
}

// Draws one edit of `base`; empty kind when the drawn edit does not apply.
Mutant mutate(const Base &base, const std::string &granule, std::mt19937 &rng) {
    Mutant m;
    for (const BaseLine &b : base) m.lines.push_back(b.text);
    auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
    std::vector<Option> opts;
    for (const Option &o : options_of(m.lines))
        if (!base[o.line].ownGrammar) opts.push_back(o);
    switch (pick(9)) {
    case 0: {  // a product's command misspelt
        std::vector<size_t> products;
        for (size_t l = 0; l < base.size(); ++l)
            if (base[l].product) products.push_back(l);
        const size_t l = products[pick(products.size())];
        std::string &s = m.lines[l];
        const std::string word = s.substr(0, s.find(' '));
        size_t shortest = word.size();
        for (const char *c : kCommands)
            if (word.rfind(c, 0) == 0) shortest = std::min(shortest, strlen(c));
        const size_t at = pick(shortest);
        s[at] = s[at] == 'Q' ? 'J' : 'Q';
        m.kind = "command misspelt";
        m.word = s.substr(0, s.find(' '));
        m.line = l + 1;
        m.mustRefuse = true;
        break;
    }
    case 1: {  // a key misspelt (no key holds two of these letters in a row)
        if (opts.empty()) return m;
        const Option &o = opts[pick(opts.size())];
        m.lines[o.line].insert(o.at + pick(o.key.size() - 1), "qj");
        m.kind = "key misspelt";
        m.line = o.line + 1;
        m.mustRefuse = true;
        break;
    }
    case 2: {  // a number malformed
        std::vector<Option> numbers;
        for (const Option &o : opts)
            if (is_number(o.value)) numbers.push_back(o);
        if (numbers.empty()) return m;
        const Option &o = numbers[pick(numbers.size())];
        static const char *const forms[] = {"x", "abc", ",5", "e", "..1"};
        const std::string form = forms[pick(5)];
        std::string v = form == "abc" ? form : o.value + form;
        if (pick(2) && o.value.size() > 1) v = o.value.substr(0, 1) + "x" + o.value.substr(1);
        m.lines[o.line].replace(o.at + o.key.size(), o.value.size(), v);
        m.kind = "number malformed";
        m.line = o.line + 1;
        m.mustRefuse = true;
        break;
    }
    case 3: {  // an option moved to a command that does not take it
        if (opts.empty()) return m;
        const Option &o = opts[pick(opts.size())];
        std::vector<size_t> targets;
        for (size_t l = 2; l < base.size(); ++l) {
            const auto &t = base[l].takes;
            if (l != o.line && !base[l].ownGrammar && std::find(t.begin(), t.end(), o.key) == t.end())
                targets.push_back(l);
        }
        if (targets.empty()) return m;
        const size_t to = targets[pick(targets.size())];
        // Written again on the other line: the line it came from still runs as before.
        m.lines[to] += " " + m.lines[o.line].substr(o.at, o.end - o.at);
        m.kind = "option moved";
        m.line = to + 1;
        m.mustRefuse = true;
        break;
    }
    case 4: {  // a keyword value changed
        std::vector<Option> words;
        for (const Option &o : opts)
            if (o.key == "Scaling=" || o.key == "LUTMode=" || o.key == "RGBMode=") words.push_back(o);
        if (words.empty()) return m;
        const Option &o = words[pick(words.size())];
        m.lines[o.line].replace(o.at + o.key.size(), o.value.size(), pick(2) ? o.value + "X" : "YES");
        m.kind = "keyword value changed";
        m.line = o.line + 1;
        m.mustRefuse = true;
        break;
    }
    case 5: {  // a product line dropped
        std::vector<size_t> products;
        for (size_t l = 0; l < base.size(); ++l)
            if (base[l].product) products.push_back(l);
        const size_t l = products[pick(products.size())];
        const std::string &s = m.lines[l];
        const size_t at = s.find("FileName=") + 9;
        m.dropped = s.substr(at, s.find(' ', at) - at);
        m.lines.erase(m.lines.begin() + long(l));
        m.kind = "line dropped";
        break;
    }
    case 6: {  // a line doubled
        const size_t l = pick(base.size());
        if (base[l].adds) return m;
        m.lines.insert(m.lines.begin() + long(l), m.lines[l]);
        m.kind = "line doubled";
        break;
    }
    case 7:  // a byte-order mark, CR-LF line ends, or both
        switch (pick(3)) {
        case 0: m.prefix = "\xEF\xBB\xBF"; break;
        case 1: m.ending = "\r\n"; break;
        default: m.prefix = "\xEF\xBB\xBF", m.ending = "\r\n";
        }
        m.kind = "BOM or CRLF";
        break;
    default: {  // the input named by a pattern of the same file
        if (base[4].text.rfind("PIXEL_DUMP", 0) != 0) return m;  // only list-mode commands
        const std::string dir = granule.substr(0, granule.rfind('/') + 1);
        static const char *const patterns[] = {"MOD021KM.A2003001.1200.005*.hdf", "MOD021KM*",
                                               "MOD021KM.A2003001.12*.hdf"};
        m.lines[1] = "SET_INPUT_HDF_FILE " + dir + patterns[pick(3)];
        m.kind = "pattern changed";
        break;
    }
    }
    return m;
}

class CommandMutants : public BatchChild {
protected:
    void SetUp() override {
        BatchChild::SetUp();
        t_ = test_root();
        make_dirs(t_ + "/in");
        LatticeGranuleOptions o;
        o.rows = o.columns = 20;
        granule_ = write_lattice_granule(t_ + "/in", o).oneKm;
    }
    // Runs the text in a fresh output directory; its products by name, an HDF file by its
    // contents as hdp lists them (the library's own bookkeeping bytes differ from run to run).
    std::map<std::string, std::string> run_in_fresh_out(const std::string &text, ChildResult *r) {
        std::filesystem::remove_all(t_ + "/out");
        make_dirs(t_ + "/out");
        *r = run_file(text);
        std::map<std::string, std::string> products = directory_contents(t_ + "/out");
        // The mosaic's status side file is a log of the run, dated.
        products.erase("run.cmd_STATUS");
        for (auto &p : products) {
            if (p.first.size() < 4 || p.first.compare(p.first.size() - 4, 4, ".hdf") != 0) continue;
            ChildOptions o;
            o.args = {"dumpsds", t_ + "/out/" + p.first};
            p.second = run_child("/usr/bin/hdp", o).out;
        }
        return products;
    }
    std::string t_, granule_;
};

std::string names(const std::map<std::string, std::string> &products) {
    std::string s;
    for (const auto &p : products) s += p.first + " ";
    return s;
}

// What is wrong with a mutant's run, or "" when it holds.
std::string judge(const Mutant &m, const ChildResult &r, const std::map<std::string, std::string> &got,
                  std::map<std::string, std::string> expected) {
    if (r.exitStatus == 1) {
        const bool named = r.out.find("Line " + std::to_string(m.line) + ": ") != std::string::npos ||
                           (!m.word.empty() && (r.out.find("Line " + m.word + ": ") != std::string::npos ||
                                                r.out.find("!! UNKNOWN OPTION " + m.word + "\n") !=
                                                    std::string::npos));
        return named && m.line > 0 ? "" : "status 1 without naming the line";
    }
    if (r.exitStatus != 0) return "status " + std::to_string(r.exitStatus);
    if (m.mustRefuse) return "a mistake ran with status 0";
    if (!m.dropped.empty()) {
        for (auto it = expected.begin(); it != expected.end();) {
            const std::string &n = it->first;
            const bool of = n.rfind(m.dropped, 0) == 0 &&
                            (n.size() == m.dropped.size() || n[m.dropped.size()] == '.' ||
                             n[m.dropped.size()] == '_');
            it = of ? expected.erase(it) : std::next(it);
        }
    }
    if (got.size() != expected.size()) return "products " + names(got) + "instead of " + names(expected);
    for (const auto &p : expected) {
        const auto it = got.find(p.first);
        if (it == got.end()) return "no " + p.first;
        if (it->second != p.second) return p.first + " differs from the file as written";
    }
    return "";
}

unsigned env_number(const char *name, unsigned fallback) {
    const char *v = std::getenv(name);
    return v && *v ? unsigned(std::strtoul(v, nullptr, 10)) : fallback;
}

TEST_F(CommandMutants, EveryMutantWritesTheSameProductsOrNamesItsLine) {
    const std::vector<Base> all = bases(t_ + "/out", granule_);
    std::vector<std::map<std::string, std::string>> reference;
    for (const Base &b : all) {
        Mutant plain;
        for (const BaseLine &l : b) plain.lines.push_back(l.text);
        ChildResult r;
        reference.push_back(run_in_fresh_out(text_of(plain), &r));
        ASSERT_EQ(r.exitStatus, 0) << text_of(plain) << r.out;
        ASSERT_GE(reference.back().size(), 2u) << names(reference.back()) << r.out;
    }
    const unsigned firstSeed = env_number("GRYVANE_MUTANT_SEED", 11300);
    const unsigned runs = env_number("GRYVANE_MUTANT_RUNS", 150);
    std::map<std::string, int> kinds;
    int failures = 0, drawn = 0;
    for (unsigned k = 0; k < runs && failures < 5; ++k) {
        const unsigned seed = firstSeed + k;
        std::mt19937 rng(seed);
        const size_t b = std::uniform_int_distribution<size_t>(0, all.size() - 1)(rng);
        const Mutant m = mutate(all[b], granule_, rng);
        if (m.kind.empty()) continue;
        ++kinds[m.kind];
        ++drawn;
        ChildResult r;
        const std::map<std::string, std::string> got = run_in_fresh_out(text_of(m), &r);
        const std::string fault = judge(m, r, got, reference[b]);
        if (fault.empty()) continue;
        ++failures;
        ADD_FAILURE() << "seed " << seed << " (" << m.kind << "): " << fault << "\n--- command file\n"
                      << text_of(m) << "--- output\n" << r.out << r.err;
    }
    std::ostringstream seen;
    for (const auto &k : kinds) seen << k.first << " " << k.second << ", ";
    std::printf("mutants of seeds %u to %u: %d run, %d failed (%s)\n", firstSeed, firstSeed + runs - 1,
                drawn, failures, seen.str().c_str());
}

}  // namespace
