// Number and string option tables.
#include "batch_fixture.h"

#include <map>

using namespace gryvane_test;

// A key is a whole word: a longer name that ends with it is another option.
TEST_F(BatchTest, NumberOptionKeysAreWholeWords) {
    // Each case runs on its own, and its map lists just the keys to check. A key listed with 0
    // beside the one that was typed shows that the longer name did not set it: " BorderWidth=7"
    // must give BorderWidth= 7 and leave Width= at 0.
    struct Case {
        std::string line;
        // Repeated keys follow two rules. The first number stays, so " Width=3 Width=4" gives 3,
        // while the last yes/no word counts, so " Coastlines=YES Coastlines=NO" gives 0. A number
        // typed after a yes/no word does not replace it: yes, then 5, stays 1.
        std::map<std::string, double> values;
    } cases[] = {
        {" LatitudeMax=5", {{"LatitudeMax=", 5}, {"X=", 0}}},
        {" BorderWidth=7", {{"BorderWidth=", 7}, {"Width=", 0}}},
        {" Quality=80", {{"Quality=", 80}, {"Y=", 0}}},
        {" LatitudeMaxTo=43 PixelSizeXTo=250", {{"LatitudeMaxTo=", 43}, {"PixelSizeXTo=", 250}, {"XTo=", 0}}},
        {" RightJustifyTo=1", {{"RightJustifyTo=", 1}, {"YTo=", 0}}},
        {" TitleSizeFactor=3 CloudsRGBEnhance=1", {{"SizeFactor=", 0}, {"Enhance=", 0}}},
        {" AddGranuleBorder=YES PixelSize=2", {{"Border=", 0}, {"Size=", 0}, {"PixelSize=", 2}}},
        {" latitudemaxto=43 xto=2", {{"LatitudeMaxTo=", 43}, {"XTo=", 2}}},
        {"\"a\"X=4", {{"X=", 4}}},  // a quote ends a word
        {" X=1 LatitudeMax=5", {{"X=", 1}, {"LatitudeMax=", 5}}},
        {" Min=3 Max=9", {{"Zin=", 3}, {"Zax=", 9}}},
        {" EnhanceMin=4", {{"EnhanceMin=", 4}, {"Zin=", 0}}},
        {" xMin=4", {{"Zin=", 0}}},
        {" Width= Height=600", {{"Width=", 600}, {"Height=", 600}}},
        {" width  = 12", {{"Width=", 12}}},
        {"  =1 Width =4", {{"Width=", 0}}},  // tidying stops at the second character
        {" Width=3 Width=4", {{"Width=", 3}}},
        {" Width=+5", {{"Width=", 5}}},
        {" Width=1e3", {{"Width=", 1000}}},
        {" Width=.5", {{"Width=", 0.5}}},
        {" Width=-2", {{"Width=", -2}}},
        {" Width=abc", {{"Width=", 0}}},
        {" Text=\"Width=5\" Height=2", {{"Width=", 0}, {"Height=", 2}}},
        {" Text=\"abc Width=5 Height=2", {{"Width=", 0}, {"Height=", 0}}},
        {" Coastlines=NONE", {{"Coastlines=", 0}}},
        {" Coastlines=yes", {{"Coastlines=", 1}}},
        {" Coastlines=YES Coastlines=NO", {{"Coastlines=", 0}}},
        {" Coastlines=no Coastlines=True", {{"Coastlines=", 1}}},
        {" Coastlines=yes Coastlines=5", {{"Coastlines=", 1}}},
        {" SDSNo=4", {{"SDSNo=", 4}}},
    };
    for (const Case &c : cases) {
        // Values outlive a call of the parser, so each case has to start from a reset table.
        // Without it the 12 from " width  = 12" would still be there for the next case, which
        // expects Width= to be 0.
        gryvane::reset_words();
        // 0.5 is neither yes (1) nor no (0). A result of 0 for " Coastlines=NONE" therefore proves
        // that the parser stored a no, since an ignored word would leave 0.5.
        Set_Word("Coastlines=", 0.5);
        Ftr_anallineoptions(c.line.c_str());
        // Exact comparison of doubles works here because the expected values are whole numbers or
        // 0.5, which binary floating point holds exactly.
        for (const auto &kv : c.values) EXPECT_EQ(Get_Word(kv.first.c_str()), kv.second) << c.line << " " << kv.first;
    }
}

// Three outcomes are told apart: a usable number, a number that is NaN or infinite, and no number.
// A word is judged as a whole, so "Inf," counts as infinity because the comma ends it, while
// "infrared" is absent. A number too large for a double, such as 1e999, falls in the second group.
TEST(OptionNumbers, NanAndInfinityAreToldApartFromNumbersAndWords) {
    using gryvane::OptionNumber;
    struct Case {
        const char *text;
        OptionNumber kind;
        double value;
        // Counts the characters that belong to the number, sign included and the stop character
        // left out: "12.5x" uses 4, "-NaN " uses 4 and "+infinity" uses 9. Absent text uses 0.
        size_t used;
    } cases[] = {
        {"12.5x", OptionNumber::Finite, 12.5, 4},   {"-3", OptionNumber::Finite, -3, 2},
        {".5", OptionNumber::Finite, 0.5, 2},       {"1e3 ", OptionNumber::Finite, 1000, 3},
        {"nan", OptionNumber::NotFinite, 0, 3},     {"-NaN ", OptionNumber::NotFinite, 0, 4},
        {"Inf,", OptionNumber::NotFinite, 0, 3},    {"+infinity", OptionNumber::NotFinite, 0, 9},
        {"1e999", OptionNumber::NotFinite, 0, 5},   {"-1e400", OptionNumber::NotFinite, 0, 6},
        {"infrared", OptionNumber::Absent, 0, 0},   {"nanometre", OptionNumber::Absent, 0, 0},
        {"abc", OptionNumber::Absent, 0, 0},        {"-", OptionNumber::Absent, 0, 0},
        {".", OptionNumber::Absent, 0, 0},          {"", OptionNumber::Absent, 0, 0},
    };
    for (const Case &c : cases) {
        // Both start values differ from every expected result, so a stale one shows up: v has to
        // stay -1 unless the number is finite, while used has to be written in all three outcomes.
        double v = -1;
        size_t used = 99;
        EXPECT_EQ(gryvane::read_option_number(c.text, &v, &used), c.kind) << c.text;
        EXPECT_EQ(used, c.used) << c.text;
        if (c.kind == OptionNumber::Finite) EXPECT_EQ(v, c.value) << c.text;
        else EXPECT_EQ(v, -1) << c.text << ": untouched";
    }
}

// A NaN or an infinity typed for any number option ends the run like an out-of-range
// number: it was read as absent (or as the next option's number) before.
TEST_F(BatchTest, NanAndInfinityInNumberOptionsEndTheRun) {
    struct Case {
        // The expected message carries the command in capitals even for "  add_maps", and the
        // value as the parsed number prints it, not as typed: -INF becomes -inf, and both 1e999
        // and Infinity become inf.
        std::string line, message;
    } cases[] = {
        {"CREATE_MODIS_JPEG_IMAGE FileName=a.jpg Width=nan Height=100",
         "CREATE_MODIS_JPEG_IMAGE: Width=nan is not a finite number!!\n"},
        {"ADD_TEXT Text=\"x\" X=-INF Y=3", "ADD_TEXT: X=-inf is not a finite number!!\n"},
        {"  add_maps Coastlines=YES Rivers=1e999", "ADD_MAPS: Rivers=inf is not a finite number!!\n"},
        {"SET_PIXEL_BACKGROUND Value=Infinity", "SET_PIXEL_BACKGROUND: Value=inf is not a finite number!!\n"},
        // The key the user wrote, never a shorter key found inside it.
        {"SET_PROJECTION_TO_GEOMETRY LatitudeMaxTo=nan",
         "SET_PROJECTION_TO_GEOMETRY: LatitudeMaxTo=nan is not a finite number!!\n"},
        {"SET_PROJECTION_TO_GEOMETRY ProjectionTo=LAMBERT CenterLatitudeTo=-inf",
         "SET_PROJECTION_TO_GEOMETRY: CenterLatitudeTo=-inf is not a finite number!!\n"},
        {"SET_SDS_ENHANCE Min=nan", "SET_SDS_ENHANCE: Min=nan is not a finite number!!\n"},
    };
    for (const Case &c : cases) {
        // The refusal ends the process, so each line runs in a forked child. The child works on a
        // copy of the globals, which leaves the option table of the test process untouched for the
        // checks after the loop.
        ForkResult r = run_forked([&] {
            current_line = c.line;
            std::string line = c.line;
            Ftr_get_scan_line(line);
        });
        EXPECT_EQ(r.status, 1) << c.line << "\n" << r.out;
        // The message is searched for inside the output, so other text printed by the same command
        // does not disturb the check.
        EXPECT_NE(r.out.find(c.message), std::string::npos) << c.line << "\n" << r.out;
    }
    // Words that only begin like them are not numbers and stay what they were.
    Ftr_anallineoptions(" Width=infrared Height=nanometre");
    EXPECT_EQ(Get_Word("Width="), 0);
    EXPECT_EQ(Get_Word("Height="), 0);
}

// ZoneTo= and CenterLongitudeTo= start at 8421 while Width= starts at 0, so clearing has to give
// each key its own start value and cannot simply zero the table.
TEST_F(BatchTest, NumberOptionsPersistUntilClearData) {
    EXPECT_EQ(Get_Word("ZoneTo="), 8421);
    EXPECT_EQ(Get_Word("CenterLongitudeTo="), 8421);
    Ftr_anallineoptions(" Width=5 ZoneTo=3 IntScale=2 SDSNoR=4");
    // This second line does not mention Width=, whose 5 must survive it: parsing changes the keys
    // it finds and leaves the others alone.
    Ftr_anallineoptions(" Height=1");
    EXPECT_EQ(Get_Word("Width="), 5);
    gryvane::clear_data_words();
    EXPECT_EQ(Get_Word("Width="), 0);
    EXPECT_EQ(Get_Word("ZoneTo="), 8421);
    // IntScale= and SDSNoR= belong to the keys that clearing leaves as they are, unlike Width= and
    // ZoneTo= just above.
    EXPECT_EQ(Get_Word("IntScale="), 2);
    EXPECT_EQ(Get_Word("SDSNoR="), 4);
    // 116 keys go back, 18 stay.
    for (CommandWordEntry &w : WORDS) w.value = 7;
    gryvane::clear_data_words();
    int kept = 0;
    // The comparison adds 1 for each entry still at 7. This counts the kept keys as long as no
    // cleared key has 7 as its start value.
    for (const CommandWordEntry &w : WORDS) kept += w.value == 7;
    // Adding a key that survives clearing changes this count, whereas a new key that goes back to
    // its start value does not.
    EXPECT_EQ(kept, 18);
}

TEST_F(BatchTest, UnknownKeysAndBooleanTexts) {
    EXPECT_EQ(output_of([] { Set_Word("Foo=", 1); }), "Set_Word Unknown word: Foo=\n");
    // v starts at 1 so that the 0 checked below must come from Get_Word. An unknown key is
    // reported and reads as 0, and the run goes on.
    double v = 1;
    EXPECT_EQ(output_of([&] { v = Get_Word("Foo="); }), "Get_Word Unknown word: Foo=\n");
    EXPECT_EQ(v, 0);
    EXPECT_STREQ(get_TF(2), "YES");
    EXPECT_STREQ(get_TF(1), "YES");
    EXPECT_STREQ(get_TF(0), "NO");
    // Negative values count as no, so get_TF is not a plain test for non-zero.
    EXPECT_STREQ(get_TF(-1), "NO");
}

TEST_F(BatchTest, StringOptionsFollowTheirRules) {
    struct Case {
        std::string line;
        // A pointer to member lets one table name any slot of the record. The slots differ in
        // their rules: Color keeps its first value, SDSName takes its last, and FileName stops at
        // a blank even inside quotes, while SDSNameR keeps the blank in "r b". Index drops blanks
        // and spells out its letters, so "2, h ,w" becomes "2,height,width".
        StringSlot CommandStringsRecord::*slot;
        // An empty text here means a slot that is present but empty, which is what an option gets
        // when the line holds just a longer name ending in it, as CoastlineColor= does for Color=.
        std::string value;
    } cases[] = {
        {" CoastlineColor=RED", &CommandStringsRecord::Color, ""},
        {" CoastlineColor=RED", &CommandStringsRecord::CoastlineColor, "RED"},
        {" FillColor=X", &CommandStringsRecord::Color, ""},
        {" FillColor=X", &CommandStringsRecord::FillColor, "X"},
        {" TickColor=X MaskColor=Y", &CommandStringsRecord::Color, ""},
        {" Color=A FillColor=B", &CommandStringsRecord::Color, "A"},
        {" Color=A Color=B", &CommandStringsRecord::Color, "A"},
        {" PaperFormat=A4", &CommandStringsRecord::Format, ""},
        {" PaperFormat=A4", &CommandStringsRecord::PaperFormat, "A4"},
        {" PrintFilename=1 FileName=x", &CommandStringsRecord::FileName, "x"},
        {" EnhanceLUTMode=LOG", &CommandStringsRecord::LUTMode, ""},
        {" BoundaryColor=BLUE Color=RED", &CommandStringsRecord::Color, "RED"},
        {" BoundaryColor=BLUE Color=RED", &CommandStringsRecord::BoundaryColor, "BLUE"},
        {" OUTPUTSDSname=\"o\" SDSNameR=\"r\"", &CommandStringsRecord::SDSNameR, "r"},
        {" FileName=\"my file.hdf\"", &CommandStringsRecord::FileName, "my"},
        {" FileName=   out.jpg next", &CommandStringsRecord::FileName, "out.jpg"},
        {" Index=2, h ,w", &CommandStringsRecord::Index, "2,height,width"},
        {" Index=1,Width,HEIGHT,*", &CommandStringsRecord::Index, "1,width,height,*"},
        {" Index=1 Width=3", &CommandStringsRecord::Index, "1width"},
        {" Index=3:4", &CommandStringsRecord::Index, "3"},
        {" SDSName=\"a\" SDSName=\"b\"", &CommandStringsRecord::SDSName, "b"},
        {" OUTPUTSDSname=\"o\"", &CommandStringsRecord::SDSName, ""},
        {" OUTPUTSDSname=\"o\"", &CommandStringsRecord::OUTPUTSDSname, "o"},
        {" SDSNameR=\"r b\" SDSName=\"x\"", &CommandStringsRecord::SDSNameR, "r b"},
        {" SDSNameR=\"r b\" SDSName=\"x\"", &CommandStringsRecord::SDSName, "x"},
        {" Text=abc TopTitle=\"T\"", &CommandStringsRecord::Text, "T"},
        {" Labels=\"a=1 [b]\"", &CommandStringsRecord::Labels, "a=1 [b]"},
        {" Text=\"open", &CommandStringsRecord::Text, "open"},
    };
    for (const Case &c : cases) {
        // Slots persist from one line to the next, so a fresh record keeps a colour or name of the
        // case before from passing for a result of this one.
        STRINGS = CommandStringsRecord{};
        Ftr_analstrings(c.line.c_str());
        // This must be an ASSERT because the next line dereferences the slot. A failure leaves the
        // test at once, so the cases after it do not run.
        ASSERT_TRUE((STRINGS.*c.slot).has_value()) << c.line;
        EXPECT_EQ(*(STRINGS.*c.slot), c.value) << c.line;
    }
}

TEST_F(BatchTest, StringSlotsAreAbsentUntilUsedAndPersist) {
    EXPECT_FALSE(STRINGS.FileName.has_value());
    Ftr_analstrings(" FileName=a.jpg Color=RED");
    Ftr_analstrings(" Width=3");
    EXPECT_EQ(STRINGS.FileName.value_or("?"), "a.jpg");
    EXPECT_EQ(STRINGS.Color.value_or("?"), "RED");
    // Text was named by neither line, yet it is now present and empty: parsing any line fills the
    // slots still absent. The "?" fallback tells an empty slot from an absent one.
    EXPECT_EQ(STRINGS.Text.value_or("?"), "");
}

TEST_F(BatchTest, LongStringValuesAreCutWithAMessage) {
    std::string name(300, 'n');
    // The limit is 255 characters. Of 300 typed, 45 are dropped and the option is named in the
    // message, while the second call, with exactly 255, must pass whole and in silence.
    std::string out = output_of([&] { Ftr_analstrings((" FileName=" + name).c_str()); });
    EXPECT_EQ(*STRINGS.FileName, std::string(255, 'n'));
    EXPECT_EQ(out, "Option value cut to 255 characters: FileName=\n");
    out = output_of([&] { Ftr_analstrings((" FileName=" + std::string(255, 'm')).c_str()); });
    EXPECT_EQ(*STRINGS.FileName, std::string(255, 'm'));
    EXPECT_EQ(out, "");
}

TEST(StringHelpers, LastStringAndQuoteRemoval) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {" a b \"c d\"", "c d"},
        {" a \"b\" c", "b"},
        {" a b c  ", "c"},
        {"    ", ""},
        {"", ""},
        {" x \"y", "y"},
        {"\"q\"", "q"},
    };
    for (const Case &c : cases) {
        // The old text must be replaced even when the input is empty or blank, where the result is
        // "". An unclosed quote runs to the end of the line, so " x \"y" gives y.
        std::string out = "old";
        Ftr_getlaststring(c.in.c_str(), out);
        EXPECT_EQ(out, c.out) << c.in;
    }
    // A writable array is needed because Ftr_flitG edits its argument in place. Removing the four
    // quotes shortens the text from 12 characters to 8, so it still fits.
    char text[] = " \"echo\" \"hi\"";
    Ftr_flitG(text);
    EXPECT_STREQ(text, " echo hi");
}
