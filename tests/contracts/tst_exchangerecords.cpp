// The exchange records against hand-written byte strings, and the bounds of the readers.
#include "contracts/ExchangeRecords.h"

#include <QtTest>

// Checks the in-memory layout of the exchange structures by appending them to a byte array and
// reading them back from literal hex. Expected bytes are written out by hand, so a changed field
// order, width or padding shows up even if writing and reading still agree with each other. Short
// buffers and offsets beyond the end must be refused, and fixed text fields must be cut and
// zero-filled. Multi-byte values are expected in little-endian order.
class ExchangeRecordsTest : public QObject {
    Q_OBJECT

private slots:
    void stationAnswer()
    {
        // The length field is the structure's own size, 14, seen as 0e 00. The number 1000 is
        // 0x03E8 and appears as e8 03.
        C1_IC::IC ic{C1_IC::kPacketId, sizeof(C1_IC::IC), 1000, 1, 0, 0, 0};
        QByteArray bytes;
        records::append(bytes, ic);
        QCOMPARE(bytes.toHex(' '), QByteArray("02 16 0e 00 e8 03 01 00 00 00 00 00 00 00"));

        // The values 7, 0, 1, 2 and 3 all differ, so two swapped fields could not pass unnoticed.
        const QByteArray wire = QByteArray::fromHex("0216 0e00 0700 0000 0100 0200 0300");
        C1_IC::IC back{};
        QVERIFY(records::read(wire.constData(), size_t(wire.size()), back));
        QCOMPARE(int(back.icId), 7);
        QCOMPARE(int(back.IC_Got), 0);
        QCOMPARE(int(back.IC_Izl), 1);
        QCOMPARE(int(back.IC_NM), 2);
        QCOMPARE(int(back.IC_AO), 3);

        // The unknown state has ffff as packet id and station id but keeps the real length of 14.
        const C1_IC::IC unknown = C1_IC::unknownState();
        bytes.clear();
        records::append(bytes, unknown);
        QCOMPARE(bytes.toHex(' '), QByteArray("ff ff 0e 00 ff ff 00 00 00 00 00 00 00 00"));
    }

    void shortInputIsRefused_data()
    {
        QTest::addColumn<int>("given");
        QTest::newRow("nothing") << 0;
        // The record takes 14 bytes, so 13 is the largest input that must still be refused.
        QTest::newRow("one byte short") << 13;
    }
    void shortInputIsRefused()
    {
        QFETCH(int, given);
        const QByteArray wire(given, '\x55');
        // Starting from ffff shows whether a refused read has already written part of the record.
        C1_IC::IC ic = C1_IC::unknownState();
        QVERIFY(!records::read(wire.constData(), size_t(wire.size()), ic));
        QCOMPARE(int(ic.icId), 0xFFFF); // untouched
        // The offset lies one past the end. Subtracting it from the unsigned size would wrap to a
        // huge remainder, so the reader has to compare before it subtracts.
        QVERIFY(!records::readAt(wire.constData(), size_t(wire.size()), size_t(given) + 1, ic));
    }

    void emptyDataPacketIs69Bytes()
    {
        C1_RLS::PacketHeader head{};
        head.packetId = C1_RLS::kPacketId;
        head.packetLength = sizeof head;
        head.initSk.TSt = {1.0, 0, 0};
        head.initSk.Pel = -2.0;
        head.initSk.flag_Pel = 1;
        head.stationCount = 2;
        QByteArray bytes;
        records::append(bytes, head);
        // 2 + 4 + 6 * 8 + 8 + 1 + 3 * 2 = 69, which leaves no room for alignment padding. The
        // length field holds the same number as 0x45.
        QCOMPARE(bytes.size(), 69);
        const QByteArray expected = QByteArray::fromHex(
            "0116" "45000000"
            "000000000000f03f" "0000000000000000" "0000000000000000"  // TSt
            "0000000000000000" "0000000000000000" "0000000000000000"  // TP
            "00000000000000c0" "01"                                    // Pel, flag_Pel
            "0200" "0000" "0000");
        QCOMPARE(bytes.toHex(), expected.toHex());
    }

    void radarTargetKeepsItsOddOffset()
    {
        TypeLib::RLI r{};
        r.x = 1.5;
        r.radius = 100.0;
        r.endTime = -1.0;
        r.allIc = 1;
        r.imitatorNumber = 0xBEEF;
        QByteArray bytes;
        records::append(bytes, r);
        // Six doubles take 48 bytes and the flag one, so the two-byte imitatorNumber starts at odd
        // offset 49 and the record ends at 51.
        QCOMPARE(bytes.size(), 51);
        const QByteArray expected = QByteArray::fromHex(
            "000000000000f83f" "0000000000000000" "0000000000000000" "0000000000005940"
            "0000000000000000" "000000000000f0bf" "01" "efbe");
        QCOMPARE(bytes.toHex(), expected.toHex());
        TypeLib::RLI back{};
        QVERIFY(records::read(bytes.constData(), size_t(bytes.size()), back));
        // The casts make aligned copies, since QCOMPARE takes references and a field of a packed
        // structure cannot safely be bound to one.
        QCOMPARE(int(back.imitatorNumber), 0xBEEF);
        QCOMPARE(double(back.radius), 100.0);
    }

    void mtmEntryHead()
    {
        C1_RLS::MtmEntryHead e{7, 1.0, 2.0, -0.5};
        QByteArray bytes;
        records::append(bytes, e);
        QCOMPARE(bytes.toHex(), QByteArray("0700" "000000000000f03f" "0000000000000040" "000000000000e0bf"));
    }

    void ddPacket_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("pause");
        QTest::newRow("3 is pause") << 3 << true;
        QTest::newRow("0 is run") << 0 << false;
        QTest::newRow("1 is run") << 1 << false;
        QTest::newRow("2 is run") << 2 << false;
        // Together with 259 this pins an exact comparison. Minus 3 has the same magnitude as 3,
        // and 259 is 0x103, whose low byte is 3.
        QTest::newRow("-3 is run") << -3 << false;
        QTest::newRow("259 is run") << 259 << false;
    }
    void ddPacket()
    {
        QFETCH(int, state);
        QByteArray wire(194, '\0');
        wire.replace(0, 4, QByteArray::fromHex("deadbeef"));
        wire.replace(4, 8, QByteArray::fromHex("0000000000002440")); // time 10.0 s
        // The parameters start at byte 12, after four leading bytes and the eight-byte time.
        // Number 21 therefore occupies bytes 180 to 187, directly before the state at 188.
        wire.replace(12 + 8 * 21, 8, QByteArray::fromHex("000000000000f03f")); // epsy = 1.0
        const int32_t s = state;
        wire.replace(188, 4, QByteArray(reinterpret_cast<const char *>(&s), 4));
        C1_PEVM_DD::kpm_pack p{};
        QVERIFY(records::read(wire.constData(), size_t(wire.size()), p));
        QCOMPARE(double(p.time), 10.0);
        QCOMPARE(double(p.params[21]), 1.0);
        QTEST(C1_PEVM_DD::isPause(p), "pause");
        // One byte less than the full 194 is refused, although the state field itself would still
        // fit.
        QVERIFY(!records::read(wire.constData(), 193, p));
    }

    void mainStructureAndRequests()
    {
        TORVEX_CM cm{};
        cm.mode = 1;
        cm.state = static_cast<int32_t>(RunState::Closed);
        records::copyText(cm.icPath, sizeof cm.icPath, "a/b", 3);
        QByteArray bytes;
        records::append(bytes, cm);
        // Two four-byte numbers and a 256-byte path make 264. The three characters of "a/b" end at
        // byte 11, so 253 zero bytes follow.
        QCOMPARE(bytes.size(), 264);
        QCOMPARE(bytes.left(11).toHex(), QByteArray("01000000" "04000000" "612f62"));
        QCOMPARE(bytes.mid(11), QByteArray(253, '\0'));
    }

    void fixedTexts()
    {
        char field[4];
        // A field of four holds three characters and the terminator, so "abcdef" is cut to "abc".
        records::copyText(field, sizeof field, "abcdef", 6);
        QCOMPARE(QByteArray(field, 4), QByteArray("abc\0", 4));
        // The field still holds "abc" here, so the empty text must clear all four bytes and not
        // just end the string.
        records::copyText(field, sizeof field, "", 0);
        QCOMPARE(QByteArray(field, 4), QByteArray(4, '\0'));
        const char unterminated[3] = {'x', 'y', 'z'};
        // With no terminator present, the field size is what stops the count. A plain strlen would
        // read past the array.
        QCOMPARE(int(records::textLength(unterminated, sizeof unterminated)), 3);
    }
};

QTEST_GUILESS_MAIN(ExchangeRecordsTest)
#include "tst_exchangerecords.moc"
