// The host's shared fields: handles that remember their caller's size, bounded reads and writes.
#include "platform/launcher/SharedFields.h"

#include <QtTest>

#include <thread>

namespace {
constexpr int32_t kKind = sharedfields::kFieldKind;
} // namespace

// Each test makes its own SharedFields, so handles and contents never carry over from one test to
// the next. Calls return 0 on success and something else on refusal, and a handle from a refused
// create is expected to be -1.
class SharedFieldsTest : public QObject {
    Q_OBJECT

private slots:
    void readCopiesNoMoreThanTheCallerDeclared()
    {
        launcher::SharedFields f;
        int32_t big = -1, small = -1;
        QCOMPARE(f.CreateField("x", kKind, 8, 0, &big), 0);
        // Declares 2 bytes where the first create declared 8. The limit belongs to the handle,
        // while the content is shared by name.
        QCOMPARE(f.CreateField("x", kKind, 2, 0, &small), 0); // opens the same field
        QVERIFY(big != small);
        QCOMPARE(f.WriteField(big, "ABCDEFGH", 8), 0);
        char buf[4] = {'.', '.', '.', '.'};
        QCOMPARE(f.ReadField(small, buf), 0);
        // The field holds 8 bytes but this handle declared 2, so two letters are copied and the
        // dots after them must survive.
        QCOMPARE(QByteArray(buf, 4), QByteArray("AB.."));
        int32_t size = -1;
        QCOMPARE(f.QueryField(small, &size), 0);
        QCOMPARE(size, 8); // the content's size, not the declared one
    }

    void contentSizeFollowsWrites()
    {
        launcher::SharedFields f;
        int32_t h = -1;
        QCOMPARE(f.CreateField("names", kKind, 100, 1, &h), 0);
        int32_t size = -1;
        QCOMPARE(f.QueryField(h, &size), 0);
        QCOMPARE(size, 0); // never written
        // A recognisable text, because a read of a field never written succeeds without touching
        // the destination.
        char dest[8] = "keep";
        QCOMPARE(f.ReadField(h, dest), 0);
        QCOMPARE(QByteArray(dest), QByteArray("keep")); // nothing copied
        // Ten bytes, then two: the size must drop to 2, neither staying at 10 nor showing the
        // declared 100.
        QCOMPARE(f.WriteField(h, "0123456789", 10), 0);
        QCOMPARE(f.WriteField(h, "ab", 2), 0); // replaces, whatever the size
        QCOMPARE(f.QueryField(h, &size), 0);
        QCOMPARE(size, 2);
        // A null source is accepted when the length is 0 and empties the field;
        // badHandlesAndSizes() shows it refused with a length of 4.
        QCOMPARE(f.WriteField(h, nullptr, 0), 0);
        QCOMPARE(f.QueryField(h, &size), 0);
        QCOMPARE(size, 0);
    }

    void refusals_data()
    {
        QTest::addColumn<int>("what");
        QTest::newRow("negative size") << 0;
        QTest::newRow("oversized") << 1;
        QTest::newRow("empty name") << 2;
        QTest::newRow("null name") << 3;
    }
    void refusals()
    {
        QFETCH(int, what);
        launcher::SharedFields f;
        // Starts at a value no refusal would give, so the -1 below proves that the call itself
        // stored it.
        int32_t h = 77;
        const char *name = what == 2 ? "" : what == 3 ? nullptr : "f";
        const int32_t size = what == 0 ? -1 : what == 1 ? launcher::SharedFields::kMaxFieldBytes + 1 : 4;
        QVERIFY(f.CreateField(name, kKind, size, 0, &h) != 0);
        QCOMPARE(h, -1);
    }

    void badHandlesAndSizes()
    {
        launcher::SharedFields f;
        int32_t h = -1;
        QCOMPARE(f.CreateField("f", kKind, 4, 0, &h), 0);
        char buf[4];
        int32_t size = 0;
        QVERIFY(f.ReadField(-1, buf) != 0);
        // Only one handle has been given out, so the next number belongs to nobody.
        QVERIFY(f.ReadField(h + 1, buf) != 0);
        QVERIFY(f.QueryField(12345, &size) != 0);
        QVERIFY(f.WriteField(h, buf, -5) != 0);
        QVERIFY(f.WriteField(h, nullptr, 4) != 0);
        QVERIFY(f.WriteField(h, buf, launcher::SharedFields::kMaxFieldBytes + 1) != 0);
        QVERIFY(f.ReadField(h, nullptr) != 0);
        QVERIFY(f.CreateField("f", kKind, 4, 0, nullptr) != 0);
    }

    void handlesRunOutCleanly()
    {
        launcher::SharedFields f;
        int32_t h = -1;
        // Every create uses up a handle even though the name is the same, so the limit is on
        // handles, not on distinct fields.
        for (int i = 0; i < launcher::SharedFields::kMaxHandles; ++i)
            QCOMPARE(f.CreateField("same", kKind, 4, 0, &h), 0);
        QVERIFY(f.CreateField("same", kKind, 4, 0, &h) != 0);
        // h still held the last good handle before the refused call, so -1 shows that it was
        // overwritten.
        QCOMPARE(h, -1);
    }

    void concurrentCreateReadWrite()
    {
        launcher::SharedFields f;
        int32_t tick = -1;
        QCOMPARE(f.CreateField("tick", kKind, 4, 0, &tick), 0);
        std::thread creator([&] {
            for (int i = 0; i < 1000; ++i) {
                int32_t h;
                // The names repeat after 50, so this thread mixes making new fields with reopening
                // existing ones while the other thread uses "tick".
                f.CreateField(("other" + std::to_string(i % 50)).c_str(), kKind, 64, 0, &h);
                const std::string data(64, char('a' + i % 26));
                f.WriteField(h, data.data(), 64);
            }
        });
        // Only this thread writes "tick", so each read must give back exactly the value just
        // written, whatever the creator does meanwhile.
        for (int32_t i = 0; i < 20000; ++i) {
            QCOMPARE(f.WriteField(tick, &i, 4), 0);
            int32_t back = -1;
            QCOMPARE(f.ReadField(tick, &back), 0);
            QCOMPARE(back, i);
        }
        // The creator uses f by reference and must end before f does.
        creator.join();
    }
};

QTEST_GUILESS_MAIN(SharedFieldsTest)
#include "tst_sharedfields.moc"
