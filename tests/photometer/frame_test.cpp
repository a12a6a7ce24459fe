// The frame layer against bytes written by hand and by the tests' own writer: golden frames,
// the decimal encodings, byte-order conversion, acknowledged blocks and refused frames.
#include "photometer_support.h"

#include "photometer/connection.h"
#include "photometer/frame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <future>
#include <limits>
#include <string>

using namespace photometer_test;

namespace {

// Makes frames readable in failure messages. The bytes are taken as unsigned, since a negative
// char such as FA would print as FFFFFFFA and overrun the two digits, space and NUL that b holds.
std::string hex(const std::string &bytes) {
    std::string out;
    char b[4];
    for (unsigned char c : bytes) {
        std::snprintf(b, sizeof b, "%02X ", c);
        out += b;
    }
    return out;
}

// Lowest byte first, whatever the host's order: 8421 is 20E5 in hex and becomes E5 20 00 00.
std::string le32(uint32_t v) {
    std::string s;
    for (int k = 0; k < 4; ++k) s.push_back(char((v >> (8 * k)) & 0xFF));
    return s;
}

// Builds the expected bytes of a character item: type 0, the element count, then the text. The
// count includes the closing NUL, so "1.5" is announced as 4.
std::string text_item(const std::string &t) {
    return std::string(1, '\0') + le32(uint32_t(t.size() + 1)) + t + std::string(1, '\0');
}

// The frame code keeps state in globals such as KILLMEPOS and main_socket, which outlive a test,
// so each test begins with a reset.
class Frames : public ::testing::Test {
  protected:
    void SetUp() override {
        reset_browser_state();
        test_my_computer_data_type_foreign();
    }
};

}  // namespace

TEST_F(Frames, GoldenBytesOfSentFrames) {
    SocketPair sp;
    TrameRecord f;
    init_trame(&f);
    f.command = 506;
    ASSERT_EQ(send_trame(sp.a, &f), 1);
    // A frame without items is just its header, command and count in four bytes each: 506 is 01FA,
    // sent as FA 01 00 00. Asking for nine bytes would reveal a stray one after the eight.
    EXPECT_EQ(hex(read_bytes(sp.b, 9, 200)), "FA 01 00 00 00 00 00 00 ");

    char user[] = "alice", host[] = "hostx", addr[] = "127.000.00.01", version[] = "1.5";
    char *texts[4] = {user, host, addr, version};
    f.command = 109;
    f.count = 4;
    // The count is strlen plus one, because the NUL travels with the text.
    for (int k = 0; k < 4; ++k) f.items[k] = {0, int32_t(std::strlen(texts[k]) + 1), texts[k]};
    ASSERT_EQ(send_trame(sp.a, &f), 1);
    // The explicit length is needed because the literal contains NUL bytes, at which a plain
    // conversion would stop.
    const std::string expected = std::string("\x6D\0\0\0\x04\0\0\0", 8) + text_item("alice") +
                                 text_item("hostx") + text_item("127.000.00.01") + text_item("1.5");
    EXPECT_EQ(hex(read_bytes(sp.b, expected.size() + 1, 200)), hex(expected));

    // Empty items go as one zero element of their type.
    init_trame(&f);
    f.command = 11;
    f.count = 2;
    f.items[0] = {0, 0, nullptr};
    f.items[1] = {5, 0, nullptr};
    ASSERT_EQ(send_trame(sp.a, &f), 1);
    // Both items announce a count of 1. The character element is one zero byte; the double element
    // is ten, from two four-byte integers and a two-byte exponent.
    EXPECT_EQ(hex(read_bytes(sp.b, 100, 200)),
              hex(std::string("\x0B\0\0\0\x02\0\0\0", 8) + std::string("\0\x01\0\0\0\0", 6) +
                  std::string("\x05\x01\0\0\0", 5) + std::string(10, '\0')));
}

TEST_F(Frames, DecimalEncodings) {
    struct FloatRow {
        float v;
        int32_t m, e;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // A float travels as m times ten to the power e, with the digits cut rather than rounded: 550
    // becomes 54999999 and -5, or 549.99999. NaN and the infinities go as zero.
    for (const FloatRow &r : {FloatRow{1.0f, 10000000, -7}, {-2.5f, -25000000, -7},
                              {0.05f, 5000000, -8}, {123.456f, 12345600, -5},
                              {0.001234f, 1233999, -9}, {550.0f, 54999999, -5}, {0.0f, 0, 0},
                              {nan, 0, 0}, {inf, 0, 0}, {-inf, 0, 0}}) {
        // Starting at 1 makes an encoder that leaves its outputs untouched fail on the zero rows.
        int32_t m = 1, e = 1;
        gryvane::encode_float(r.v, &m, &e);
        EXPECT_EQ(m, r.m) << r.v;
        EXPECT_EQ(e, r.e) << r.v;
    }
    // 549.99999 lies closer to 550 than to any other float, so the cut digit is regained exactly.
    EXPECT_EQ(gryvane::decode_float(54999999, -5), 550.0f);

    struct DoubleRow {
        double v;
        int32_t i, f;
        int16_t e;
    };
    // f holds nine more digits behind i, so the value is (i + f / 10^9) times ten to the power e.
    // For pi that is 31415926.535897932 times 10^-7; for 1234567.891 it is 12345678.91 times
    // 10^-1.
    for (const DoubleRow &r : {DoubleRow{1.0, 10000000, 0, -7}, {M_PI, 31415926, 535897932, -7},
                               {1234567.891, 12345678, 910000000, -1}, {0.0, 0, 0, 0},
                               {std::numeric_limits<double>::quiet_NaN(), 0, 0, 0}}) {
        int32_t i = 1, f = 1;
        int16_t e = 1;
        gryvane::encode_double(r.v, &i, &f, &e);
        EXPECT_EQ(i, r.i) << r.v;
        EXPECT_EQ(f, r.f) << r.v;
        EXPECT_EQ(e, r.e) << r.v;
    }
    EXPECT_NEAR(gryvane::decode_double(31415926, 535897932, -7), M_PI, 1e-15);
}

// Every item type, written big-endian by the tests' writer, arrives in this host's order;
// a frame sent and read back on this host arrives unchanged.
TEST_F(Frames, ItemsOfEveryTypeInBothByteOrders) {
    SocketPair sp;
    // The last argument selects big-endian for the header, the item headers and the numbers alike.
    RawFrame raw(0x01F7, 6, true);  // 503
    raw.item_header(0, 3).bytes(std::string("hi\0", 3));
    raw.item_header(1, 2).i32(40000).i32(-7);
    raw.item_header(2, 1).i32(54999999).i32(-5);
    raw.item_header(3, 2).i16(-2).i16(300);
    // A colour cell is a four-byte pixel, three two-byte channels and two single bytes. Only the
    // multi-byte fields are subject to conversion.
    raw.item_header(4, 1).i32(0x11223344).i16(1).i16(2).i16(65535).bytes(std::string("\x07\x00", 2));
    raw.item_header(5, 1).i32(31415926).i32(535897932).i16(-7);
    // The command word 503 big-endian as the issue gives it.
    EXPECT_EQ(hex(raw.data().substr(0, 4)), "00 00 01 F7 ");
    ASSERT_TRUE(write_bytes(sp.b, raw.data()));
    TrameRecord f;
    ASSERT_EQ(read_trame(sp.a, &f), 1);
    EXPECT_EQ(f.command, 503);
    ASSERT_EQ(f.count, 6);
    EXPECT_STREQ(static_cast<char *>(f.items[0].data), "hi");
    EXPECT_EQ(static_cast<int32_t *>(f.items[1].data)[0], 40000);
    EXPECT_EQ(static_cast<int32_t *>(f.items[1].data)[1], -7);
    EXPECT_EQ(static_cast<float *>(f.items[2].data)[0], 550.0f);
    EXPECT_EQ(static_cast<int16_t *>(f.items[3].data)[0], -2);
    EXPECT_EQ(static_cast<int16_t *>(f.items[3].data)[1], 300);
    const TrameColor *cell = static_cast<TrameColor *>(f.items[4].data);
    EXPECT_EQ(cell->pixel, 0x11223344u);
    EXPECT_EQ(cell->red, 1);
    EXPECT_EQ(cell->green, 2);
    EXPECT_EQ(cell->blue, 65535);
    EXPECT_EQ(cell->flags, 7);
    EXPECT_NEAR(static_cast<double *>(f.items[5].data)[0], M_PI, 1e-15);
    // The reader allocated the items, so the caller frees them before f is used again; the count
    // drops to 0 with them.
    free_trame(&f);
    EXPECT_EQ(f.count, 0);

    // The 503 of the issue, big-endian, gives port 40000.
    ASSERT_TRUE(write_bytes(sp.b, std::string("\x00\x00\x01\xF7\x00\x00\x00\x01\x01\x00\x00\x00"
                                              "\x01\x00\x00\x9C\x40",
                                              17)));
    ASSERT_EQ(read_trame(sp.a, &f), 1);
    ASSERT_EQ(f.count, 1);
    // The 17 bytes are the header of 8, a type byte, a count of 4 and the value 00 00 9C 40, which
    // is 40000.
    EXPECT_EQ(static_cast<int32_t *>(f.items[0].data)[0], 40000);
    free_trame(&f);

    int32_t ints[2] = {8421, -1};
    float floats[2] = {1.0f, -0.001234f};
    int16_t shorts[1] = {-300};
    TrameColor cells[1] = {{0xAABBCCDD, 10, 20, 30, 4, 0}};
    double doubles[1] = {1234567.891};
    char chars[] = "text";
    TrameRecord out;
    init_trame(&out);
    out.command = 18;
    out.count = 6;
    // The items of out point at local arrays, so only f, filled by read_trame, is passed to
    // free_trame.
    out.items[0] = {0, 5, chars};
    out.items[1] = {1, 2, ints};
    out.items[2] = {2, 2, floats};
    out.items[3] = {3, 1, shorts};
    out.items[4] = {4, 1, cells};
    out.items[5] = {5, 1, doubles};
    ASSERT_EQ(send_trame(sp.b, &out), 1);
    ASSERT_EQ(read_trame(sp.a, &f), 1);
    EXPECT_EQ(f.command, 18);
    EXPECT_STREQ(static_cast<char *>(f.items[0].data), "text");
    EXPECT_EQ(static_cast<int32_t *>(f.items[1].data)[1], -1);
    EXPECT_EQ(static_cast<float *>(f.items[2].data)[0], 1.0f);
    // Compared with a tolerance because the encoding cuts digits: 0.001234 travels as 1233999 and
    // -9. The 1.0 before it survives exactly.
    EXPECT_NEAR(static_cast<float *>(f.items[2].data)[1], -0.001234f, 1e-9);
    EXPECT_EQ(static_cast<int16_t *>(f.items[3].data)[0], -300);
    EXPECT_EQ(static_cast<TrameColor *>(f.items[4].data)->pixel, 0xAABBCCDDu);
    EXPECT_EQ(static_cast<TrameColor *>(f.items[4].data)->blue, 30);
    EXPECT_NEAR(static_cast<double *>(f.items[5].data)[0], 1234567.891, 1e-6);
    free_trame(&f);

    // An unknown type is refused when sending.
    out.items[0].type = 6;
    EXPECT_EQ(send_trame(sp.b, &out), 0);
}

// Items of more than 32,768 element bytes go in blocks; the receiver acknowledges each full
// block with 8421 in its own order, and the sender waits for it.
TEST_F(Frames, AcknowledgedBlocksBothWays) {
    struct Row {
        int bytes;
        int acks;
    };
    // A single block of exactly 32768 gets no acknowledgement. One byte more makes two blocks, of
    // which only the full one is answered, and 65536 makes two full blocks, both answered, the
    // last included.
    for (const Row &r : {Row{32768, 0}, {32769, 1}, {65536, 2}}) {
        SCOPED_TRACE(r.bytes);
        std::string payload(size_t(r.bytes), 'x');
        {  // sending: the tests' peer acknowledges full blocks
            SocketPair sp;
            TrameRecord f;
            init_trame(&f);
            f.command = 11;
            f.count = 1;
            f.items[0] = {0, r.bytes, &payload[0]};
            // send_trame blocks until its acknowledgement comes, so it runs on another thread
            // while this one plays the peer.
            auto sent = std::async(std::launch::async, [&] { return send_trame(sp.a, &f); });
            // 13 bytes precede the data: the frame header of 8 and the item header of 5.
            EXPECT_EQ(read_bytes(sp.b, 13).size(), 13u);
            int left = r.bytes;
            while (left > 0) {
                const int block = left < 32768 ? left : 32768;
                EXPECT_EQ(read_bytes(sp.b, size_t(block)).size(), size_t(block));
                left -= block;
                if (block == 32768 && r.bytes > 32768) write_bytes(sp.b, le32(8421));
            }
            EXPECT_EQ(sent.get(), 1);
            // KILLMEPOS is raised by a 102 in place of the acknowledgement, so it stays 0 here.
            EXPECT_EQ(KILLMEPOS, 0);
        }
        {  // receiving: count the acknowledgements the reader writes
            SocketPair sp;
            RawFrame raw(11, 1, false);
            raw.item_header(0, r.bytes).bytes(payload);
            ASSERT_TRUE(write_bytes(sp.b, raw.data()));
            TrameRecord f;
            EXPECT_EQ(read_trame(sp.a, &f), 1);
            EXPECT_EQ(f.items[0].count, r.bytes);
            free_trame(&f);
            // Asks for far more than is due, so that a surplus acknowledgement would show up in
            // the comparison.
            const std::string acks = read_bytes(sp.b, 100, 100);
            EXPECT_EQ(acks, r.acks == 0 ? "" : r.acks == 1 ? le32(8421) : le32(8421) + le32(8421));
        }
    }
}

TEST_F(Frames, KillAnswerToABlockBecomesTheNextFrame) {
    SocketPair sp;
    std::string payload(32769, 'k');
    TrameRecord f;
    init_trame(&f);
    f.command = 11;
    f.count = 1;
    f.items[0] = {0, 32769, &payload[0]};
    auto sent = std::async(std::launch::async, [&] { return send_trame(sp.a, &f); });
    EXPECT_EQ(read_bytes(sp.b, 13 + 32768).size(), size_t(13 + 32768));
    // 102 arrives where 8421 is expected. The sender still delivers the last byte and reports
    // success, and it keeps the kill in KILLMEPOS for the next read_trame.
    write_bytes(sp.b, le32(102));
    EXPECT_EQ(read_bytes(sp.b, 1).size(), 1u);
    EXPECT_EQ(sent.get(), 1);
    EXPECT_EQ(KILLMEPOS, 1);

    // The next frame is 102 without items, and the socket is not read for it.
    write_bytes(sp.b, RawFrame(506, 0, false).data());
    TrameRecord in;
    ASSERT_EQ(read_trame(sp.a, &in), 1);
    EXPECT_EQ(in.command, 102);
    EXPECT_EQ(in.count, 0);
    EXPECT_EQ(KILLMEPOS, 0);
    ASSERT_EQ(read_trame(sp.a, &in), 1);
    EXPECT_EQ(in.command, 506);
}

// Counts and types a peer announces are checked before anything is allocated; a refused
// or cut frame leaves no item behind.
TEST_F(Frames, RefusedFramesLeaveNothingAllocated) {
    struct Row {
        const char *what;
        std::string bytes;
        bool closePeer;
    };
    // In all but the last row the announced number or type is itself wrong, and the peer stays
    // open, so the refusal must come without waiting for more data.
    const std::vector<Row> rows = {
        {"65 items", RawFrame(502, 65, false).data(), false},
        {"-1 items", RawFrame(502, -1, false).data(), false},
        {"type 9", RawFrame(502, 1, false).item_header(9, 1).i32(0).data(), false},
        {"element count -1", RawFrame(502, 1, false).item_header(0, -1).data(), false},
        {"element count 0x7fffffff", RawFrame(502, 1, false).item_header(0, 0x7fffffff).data(),
         false},
        {"big-endian element count 0x7fffffff",
         RawFrame(502, 1, true).item_header(1, 0x7fffffff).data(), false},
        {"cut short",
         RawFrame(502, 2, false)
             .item_header(0, 3)
             .bytes(std::string("ab\0", 3))
             .item_header(0, 100)
             .bytes("0123456789")
             .data(),
         true},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        SocketPair sp;
        ASSERT_TRUE(write_bytes(sp.b, r.bytes));
        // Closing the peer turns the missing 90 of the announced 100 bytes into an end of stream.
        // The first item has been read by then and must be released too.
        if (r.closePeer) sp.close_b();
        TrameRecord f;
        EXPECT_EQ(read_trame(sp.a, &f), 0);
        // A count of 0 after the refusal lets the caller drop the frame without calling
        // free_trame.
        EXPECT_EQ(f.count, 0);
    }
    // A character item without its NUL arrives terminated.
    SocketPair sp;
    write_bytes(sp.b, RawFrame(502, 1, false).item_header(0, 3).bytes("abc").data());
    TrameRecord f;
    // The three announced bytes are all text, so the terminator has to be added beyond the count
    // for the string comparison to be valid.
    ASSERT_EQ(read_trame(sp.a, &f), 1);
    EXPECT_STREQ(static_cast<char *>(f.items[0].data), "abc");
    free_trame(&f);
}

TEST_F(Frames, SocketHelpers) {
    EXPECT_EQ(my_strlen(nullptr), 0);
    // A string of blanks alone counts as empty, but once there is other text its blanks count too,
    // so " ab " gives 4.
    EXPECT_EQ(my_strlen("   "), 0);
    EXPECT_EQ(my_strlen(" ab "), 4);
    SocketPair sp;
    // The wait is in microseconds; 20 ms keeps the check of the empty socket short.
    net_timeout_us = 20000;
    EXPECT_EQ(socket_readable(sp.a), 0);
    write_bytes(sp.b, "x");
    EXPECT_EQ(socket_readable(sp.a), 1);
    EXPECT_EQ(get_socket(12345), -1);
}

TEST_F(Frames, StopFrameOfTheSiblingLinkOnlyWhileItIsOpen) {
    sendDravost_killme();  // closed link: nothing to do
    EXPECT_EQ(main_socket, -1);
    SocketPair sp;
    main_socket = sp.a;
    sp.a = -1;  // the link owns it now
    // With the link open, the call sends one frame and gives up the socket, which the -1 below
    // records.
    sendDravost_killme();
    EXPECT_EQ(main_socket, -1);
    // 66 in hex is 102, with no items. The peer can still read the frame after the link has let go
    // of its end.
    EXPECT_EQ(hex(read_bytes(sp.b, 9, 200)), "66 00 00 00 00 00 00 00 ");
}
