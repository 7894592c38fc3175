// config.ini access of the system data module.
#include "core/DMSys.h"
#include "core/Errors.h"
#include "core/Gb2312.h"
#include "core/IniFile.h"
#include "core/testsupport/TestHome.h"

#include "core/testsupport/TestRegistry.h"
#include <QStringDecoder>
#include <QtTest>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tst_DMSysConfig_unit {

// Tests two layers over the same file: IniFile, which finds and replaces single keys, and TDMSys,
// whose getters add defaults and sometimes write them back. Most tests check the answer as well as
// the text left in the file, because a read can change it.
class tst_DMSysConfig : public QObject
{
    Q_OBJECT
private slots:
    void missingKeyIsWrittenBackEmpty();
    void changesOfTheFileAreSeen();
    void typedGetters_data();
    void typedGetters();
    void nonNumericCardDeviceValueRaises();
    void lineBreaksCannotAddKeys_data();
    void lineBreaksCannotAddKeys();
    void valuesReadBackAsWritten_data();
    void valuesReadBackAsWritten();
    void codePageFileKeepsEveryCharacter();
    void newFileIsOwnerOnlyFromItsFirstByte();
    void settersKeepValues();
    void autoBackUpPathIsCreated();
};

void tst_DMSysConfig::missingKeyIsWrittenBackEmpty()
{
    TestHome home(TestHome::WithoutDatabase);
    const QString file = home.configPath();
    // Reading a missing key returns the default but stores an empty value, not the default.
    QCOMPARE(TDMSys::ReadIniString(file, "Sec", "Key", "dflt"), QString("dflt"));
    QVERIFY(home.readConfig().contains("[Sec]\r\nKey=\r\n"));
    // The next read answers the stored empty value, not the default.
    QCOMPARE(TDMSys::ReadIniString(file, "Sec", "Key", "dflt"), QString());
    // Other sections and keys stay as they were.
    TDMSys::WriteIniString(file, "Other", "A", "1");
    TDMSys::WriteIniString(file, "Sec", "Key", "v");
    // Section and key names are matched without regard to case.
    QCOMPARE(*IniFile(file).value("other", "a"), QString("1"));
    QCOMPARE(TDMSys::ReadIniString(file, "SEC", "key", "dflt"), QString("v"));
    // A config.ini the program creates is readable by its owner only.
    const QString fresh = home.filePath("fresh.ini");
    TDMSys::WriteIniString(fresh, "Online", "HPRIO_Password", "x");
    QCOMPARE(QFile::permissions(fresh) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
}

// The reader keeps a file's lines while the file stays the same; a file
// written over in place, by this program or by hand, is read again.
void tst_DMSysConfig::changesOfTheFileAreSeen()
{
    QTemporaryDir dir;
    const QString file = dir.filePath("config.ini");
    // The old contents are overwritten from the start and then cut to the new length, so no tail
    // of a longer text remains. Replacing the file would give it a new inode and make the change
    // too easy to notice.
    const auto writeInPlace = [&](const QByteArray& text) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadWrite)); // not truncated: the same inode
        QVERIFY(f.seek(0));
        QCOMPARE(f.write(text), qint64(text.size()));
        QVERIFY(f.resize(text.size()));
    };
    // Needed to reach the path where lines are kept. A file modified moments ago could change
    // again without its size or time stamp telling, so it is not one to keep lines of.
    const auto age = [&] {
        // Stamped a minute ago, so the reader keeps its lines.
        const QDateTime past = QDateTime::currentDateTime().addSecs(-60);
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(past, QFileDevice::FileModificationTime));
    };
    writeInPlace("[Log]\r\nIsLog=1\r\n");
    QCOMPARE(*IniFile(file).value("Log", "IsLog"), QString("1"));
    // The same size, at once and in place.
    writeInPlace("[Log]\r\nIsLog=0\r\n");
    // Size and inode are the same as before and the time may be nearly so; the new digit must be
    // seen all the same.
    QCOMPARE(*IniFile(file).value("Log", "IsLog"), QString("0"));

    age();
    QCOMPARE(*IniFile(file).value("Log", "IsLog"), QString("0"));
    // Asked twice on purpose: the first read takes in the aged file, the second can answer from
    // the kept lines.
    QCOMPARE(*IniFile(file).value("Log", "IsLog"), QString("0"));
    writeInPlace("[Log]\r\nIsLog=2\r\n");
    // The kept lines must be dropped now, although just the modification time tells the two states
    // apart.
    QCOMPARE(*IniFile(file).value("Log", "IsLog"), QString("2"));

    age();
    QCOMPARE(*IniFile(file).value("Log", "IsLog"), QString("2"));
    // Writing what the file already says leaves it as it is.
    const QDateTime stamped = QFileInfo(file).lastModified();
    IniFile(file).setValue("Log", "IsLog", "2");
    // An equal time stamp shows that the file was not rewritten.
    QCOMPARE(QFileInfo(file).lastModified(), stamped);
    IniFile(file).setValue("Log", "IsLog", "3");
    QCOMPARE(*IniFile(file).value("Log", "IsLog"), QString("3"));
    QVERIFY(QFile::remove(file));
    // A deleted file has no values; the lines kept from it must not answer any more.
    QVERIFY(!IniFile(file).value("Log", "IsLog").has_value());
}

// Getters fall into two groups: some leave a missing or bad value as it is in the file and just
// answer a default, others write the default back. The last column tells which is which.
void tst_DMSysConfig::typedGetters_data()
{
    QTest::addColumn<QString>("config");
    QTest::addColumn<QString>("getter");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("fileAfter"); // a line the file must hold afterwards

    // A wait of 0 counts as not set: 20 is returned and also replaces the 0 in the file.
    QTest::newRow("wait 0 reads 20 and is rewritten") << "[Online]\nWaitRemoteCallResultMaxSec=0\n"
                                                      << "wait"
                                                      << "20"
                                                      << "WaitRemoteCallResultMaxSec=20";
    QTest::newRow("wait empty reads 20") << "[Online]\nWaitRemoteCallResultMaxSec=\n"
                                         << "wait"
                                         << "20"
                                         << "WaitRemoteCallResultMaxSec=20";
    QTest::newRow("wait 7") << "[Online]\nWaitRemoteCallResultMaxSec=7\n"
                            << "wait"
                            << "7"
                            << "WaitRemoteCallResultMaxSec=7";
    // Values other than 0 and 1 read as 255, meaning "ask", and the 2 stays in the file.
    QTest::newRow("autobackup 2 reads ask") << "[DBBackUp]\nAutoBackUp=2\n"
                                            << "autobackup"
                                            << "255"
                                            << "AutoBackUp=2";
    QTest::newRow("autobackup 0") << "[DBBackUp]\nAutoBackUp=0\n"
                                  << "autobackup"
                                  << "0"
                                  << "AutoBackUp=0";
    QTest::newRow("autobackup missing asks") << ""
                                             << "autobackup"
                                             << "255"
                                             << "AutoBackUp=";
    // Text that is no number falls back to 30 without being corrected in the file.
    QTest::newRow("backup count junk") << "[DBBackUp]\nAutoBackUpCount=x\n"
                                       << "count"
                                       << "30"
                                       << "AutoBackUpCount=x";
    QTest::newRow("baud abc kept in file") << "[CustomerDisplay]\nBaud=abc\n"
                                           << "baud"
                                           << "2400"
                                           << "Baud=abc";
    QTest::newRow("baud missing") << ""
                                  << "baud"
                                  << "2400"
                                  << "Baud=";
    QTest::newRow("baud 9600") << "[CustomerDisplay]\nBaud=9600\n"
                               << "baud"
                               << "9600"
                               << "Baud=9600";
    // An empty value counts as on, so it takes an explicit 0 to switch this off.
    QTest::newRow("guide empty is on") << "[System]\nAutoShowOPNavigation=\n"
                                       << "guide"
                                       << "1"
                                       << "AutoShowOPNavigation=";
    QTest::newRow("guide 0 is off") << "[System]\nAutoShowOPNavigation=0\n"
                                    << "guide"
                                    << "0"
                                    << "AutoShowOPNavigation=0";
    // Present but not understood is off, while the row below shows that a missing key is on. The
    // two cases must not be merged.
    QTest::newRow("main server yes is off") << "[Online]\nAllowAccessMainSvr=yes\n"
                                            << "mainsvr"
                                            << "0"
                                            << "AllowAccessMainSvr=yes";
    QTest::newRow("main server missing is on") << ""
                                               << "mainsvr"
                                               << "1"
                                               << "AllowAccessMainSvr=";
    // Just "1" switches the proxy on; a 2 is not taken as true.
    QTest::newRow("proxy only 1") << "[Online]\nAllowUseProxy=2\n"
                                  << "proxy"
                                  << "0"
                                  << "AllowUseProxy=2";
    // Here the default is written back, unlike the customer display's baud rate, which leaves its
    // key empty.
    QTest::newRow("card type empty writes 2") << "[CardDevice]\nCardType=\n"
                                              << "cardtype"
                                              << "2"
                                              << "CardType=2";
    QTest::newRow("baud rate missing writes 19200") << ""
                                                    << "combaud"
                                                    << "19200"
                                                    << "ComBaudRate=19200";
    QTest::newRow("enter after mag writes 1") << ""
                                              << "entermag"
                                              << "1"
                                              << "EnterAfterMag=1";
    QTest::newRow("log writes 0") << ""
                                  << "log"
                                  << "0"
                                  << "IsLog=0";
    QTest::newRow("log on") << "[Log]\nIsLog=1\n"
                            << "log"
                            << "1"
                            << "IsLog=1";
    QTest::newRow("self stop writes 1") << ""
                                        << "selfstop"
                                        << "1"
                                        << "CanSelfStopWaitAsynCall=1";
    QTest::newRow("proxy host written empty") << ""
                                              << "proxyhost"
                                              << ""
                                              << "HPRIO_Proxy=";
    // 1899-12-30 is day zero of Windows automation dates, so an empty time sorts before any real
    // one.
    QTest::newRow("last time empty is earliest") << "[System]\nLastSysteTime=\n"
                                                 << "lasttime"
                                                 << "1899-12-30 00:00:00"
                                                 << "LastSysteTime=";
    QTest::newRow("last time text") << "[System]\nLastSysteTime=2024-03-01 07:15:20\n"
                                    << "lasttime"
                                    << "2024-03-01 07:15:20"
                                    << "LastSysteTime=2024-03-01 07:15:20";
}

void tst_DMSysConfig::typedGetters()
{
    QFETCH(QString, config);
    QFETCH(QString, getter);
    QFETCH(QString, expected);
    QFETCH(QString, fileAfter);
    // The config text must be in place before the data module is created, as the module may read
    // it from then on.
    TestHome home(TestHome::WithDatabase, config);
    TDMSys sys;
    QString got;
    if (getter == "wait")
        got = QString::number(sys.GetWaitRemoteCallResultMaxSec());
    else if (getter == "autobackup")
        got = QString::number(sys.GetAutoBackUp());
    else if (getter == "count")
        got = QString::number(sys.GetAutoBackUpCount());
    else if (getter == "baud")
        got = QString::number(sys.GetCustomerDisplayBaud());
    else if (getter == "guide")
        got = sys.GetAutoShowOPNavigation() ? "1" : "0";
    else if (getter == "mainsvr")
        got = sys.GetAllowAccessMainSvr() ? "1" : "0";
    else if (getter == "proxy")
        got = sys.GetAllowUseProxy() ? "1" : "0";
    else if (getter == "cardtype")
        got = QString::number(sys.GetCardType());
    else if (getter == "combaud")
        got = QString::number(sys.GetComBaudRate());
    else if (getter == "entermag")
        got = sys.GetEnterAfterMag() ? "1" : "0";
    else if (getter == "log")
        got = TDMSys::IsLogEnabled() ? "1" : "0";
    else if (getter == "selfstop")
        got = sys.GetCanSelfStopWaitAsynCall() ? "1" : "0";
    else if (getter == "proxyhost")
        got = sys.GetSoapProxy();
    else if (getter == "lasttime")
        got = sys.GetLastSystemTime().toString("yyyy-MM-dd HH:mm:ss");
    else
        QFAIL("unknown getter");
    QCOMPARE(got, expected);
    const QStringList lines = home.readConfig().split("\r\n");
    // Compares whole lines: an expected "Baud=" is not satisfied by "Baud=2400", so a default
    // wrongly written back is noticed.
    QVERIFY2(lines.contains(fileAfter), qPrintable(home.readConfig()));
}

void tst_DMSysConfig::nonNumericCardDeviceValueRaises()
{
    // Unlike the baud rate of the customer display, a bad number here is not replaced by a
    // default.
    TestHome home(TestHome::WithDatabase, "[CardDevice]\nCardDeviceType=abc\n");
    TDMSys sys;
    try {
        sys.GetCardDeviceType();
        QFAIL("no error raised");
    } catch (const EKorvaneError& e) {
        // In the system's words, like every other message.
        QCOMPARE(e.message(), QString("'abc' 不是有效的整数"));
    }
    // The bad text stays in the file, where the user can find and correct it.
    QVERIFY(home.readConfig().contains("CardDeviceType=abc"));
}

void tst_DMSysConfig::lineBreaksCannotAddKeys_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    // Written as it stands, the part after the line break would become a line of its own and
    // switch the proxy on.
    QTest::newRow("value adds a key") << "Online"
                                      << "ClientExtra"
                                      << "shop\nAllowUseProxy=1";
    QTest::newRow("value adds a section") << "Online"
                                          << "ClientExtra"
                                          << "shop\r\n[Log]\r\nIsLog=1";
    // A lone carriage return counts as a line break too, as does the Unicode separator in the next
    // row.
    QTest::newRow("carriage return alone") << "Online"
                                           << "ClientExtra"
                                           << "shop\rAllowUseProxy=1";
    QTest::newRow("unicode line separator") << "Online"
                                            << "ClientExtra" << QString("shop") + QChar(0x2028) + "x=1";
    QTest::newRow("key with a line break") << "Online"
                                           << "Client\nAllowUseProxy"
                                           << "1";
    // The line would read "AllowUseProxy=1;x=1". Split at its first equals sign, that sets a
    // different key from the one named.
    QTest::newRow("key with an equals sign") << "Online"
                                             << "AllowUseProxy=1;x"
                                             << "1";
    // The header would come out as two, [Online] and [Log], with the key landing under the second.
    QTest::newRow("section with a bracket") << "Online]\n[Log"
                                            << "IsLog"
                                            << "1";
}

void tst_DMSysConfig::lineBreaksCannotAddKeys()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    TestHome home(TestHome::WithoutDatabase, "[Online]\nClientExtra=old\n");
    const QString before = home.readConfig();
    // The refusal has to come before anything is written; the comparison below expects the file
    // unchanged to the last character.
    QVERIFY_THROWS_EXCEPTION(EKorvaneError, IniFile(home.configPath()).setValue(section, key, value));
    QCOMPARE(home.readConfig(), before);
    QVERIFY(!IniFile(home.configPath()).contains("Online", "AllowUseProxy"));
    QVERIFY(!IniFile(home.configPath()).contains("Log", "IsLog"));
}

void tst_DMSysConfig::valuesReadBackAsWritten_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("plain") << "a b";
    // Blanks around a value are trimmed on reading, so the writer has to protect them for the text
    // to come back whole.
    QTest::newRow("blanks around") << "  a b ";
    // The reader takes off one pair of enclosing quotes. A value that has its own pair must
    // therefore be written so that they survive.
    QTest::newRow("double quotes around") << "\"a\"";
    QTest::newRow("single quotes around") << "'a'";
    QTest::newRow("one quote") << "\"a";
    QTest::newRow("quotes inside") << "a \"b\" c";
    // Two quote characters are a value of length 2 and must stay distinct from the empty value in
    // the next row.
    QTest::newRow("only quotes") << "\"\"";
    QTest::newRow("empty") << "";
    // The line is split at the first equals sign; further ones, and a semicolon, belong to the
    // value.
    QTest::newRow("equals and semicolon") << "a=b;c";
    QTest::newRow("chinese") << "美容美发";
}

void tst_DMSysConfig::valuesReadBackAsWritten()
{
    QFETCH(QString, value);
    TestHome home(TestHome::WithoutDatabase);
    IniFile(home.configPath()).setValue("Online", "ClientExtra", value);
    QCOMPARE(*IniFile(home.configPath()).value("Online", "ClientExtra"), value);
    QCOMPARE(TDMSys::ReadIniString(home.configPath(), "online", "clientextra", "x"), value);
    // A value written by hand in quotes reads without them, as on Windows.
    home.writeConfig("[Online]\nClientExtra=  \"a b \"  \n");
    QCOMPARE(*IniFile(home.configPath()).value("Online", "ClientExtra"), QString("a b "));
}

void tst_DMSysConfig::codePageFileKeepsEveryCharacter()
{
    TestHome home(TestHome::WithoutDatabase);
    // A config.ini saved by a Windows editor in the Chinese code page.
    QByteArray bytes = "[Online]\r\nClientExtra=";
    bytes += Gb2312::encode(QString("丽人美发店"));
    bytes += "\r\n[Title]\r\nNote=";
    bytes += Gb2312::encode(QString("总店一楼"));
    bytes += "\r\n";
    // Written as raw bytes, so that the text is not converted to another encoding on the way.
    TestHome::writeFile(home.configPath(), bytes);
    QCOMPARE(*IniFile(home.configPath()).value("Online", "ClientExtra"), QString("丽人美发店"));
    QCOMPARE(*IniFile(home.configPath()).value("Title", "Note"), QString("总店一楼"));

    // Written back (as UTF-8) without losing a character.
    IniFile(home.configPath()).setValue("Online", "AllowUseProxy", "0");
    QFile f(home.configPath());
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray after = f.readAll();
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(after);
    // A line copied over in its old bytes would not be valid UTF-8 and would set the decoder's
    // error flag.
    QVERIFY(!utf8.hasError());
    QVERIFY(text.contains("ClientExtra=丽人美发店"));
    QVERIFY(text.contains("Note=总店一楼"));
    // The second read meets a UTF-8 file and must recognise it as such, no longer as code page
    // text.
    QCOMPARE(*IniFile(home.configPath()).value("Title", "Note"), QString("总店一楼"));
}

void tst_DMSysConfig::newFileIsOwnerOnlyFromItsFirstByte()
{
    TestHome home(TestHome::WithoutDatabase);
    // A folder of its own, so that the watcher reports nothing but what this write does.
    const QString folder = home.filePath("fresh");
    QVERIFY(QDir().mkpath(folder));
    // Non-blocking, so that the reading loop below ends once no events are left instead of waiting
    // for more.
    const int watcher = inotify_init1(IN_NONBLOCK);
    QVERIFY(watcher >= 0);
    QVERIFY(inotify_add_watch(watcher, QFile::encodeName(folder).constData(),
                              IN_CREATE | IN_ATTRIB | IN_MOVED_TO) >= 0);
    // With a mask of 0 the file gets exactly the mode that the program asks for; a strict mask of
    // the user would hide a mode that is too wide. The mask applies to the whole process, so it is
    // put back right after the write.
    const mode_t previous = umask(0);
    IniFile(folder + "/config.ini").setValue("Online", "HPRIO_Password", "secret");
    umask(previous);

    // No file in the folder was ever given other permissions after it was
    // made: what is created is owner-only from its first byte.
    QStringList changed;
    char buffer[4096];
    // One read may return several events, and the loop ends when read answers -1 for an empty
    // queue.
    for (ssize_t n; (n = read(watcher, buffer, sizeof buffer)) > 0;) {
        for (char* p = buffer; p < buffer + n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(p);
            // A change of mode arrives as IN_ATTRIB. Seeing one for config.ini would mean it had
            // first existed with other permissions.
            if (event->mask & IN_ATTRIB)
                changed << QString::fromLocal8Bit(event->name);
            // Events vary in length: the fixed header is followed by len bytes of padded name.
            p += sizeof(inotify_event) + event->len;
        }
    }
    close(watcher);
    QVERIFY2(!changed.contains("config.ini"), qPrintable(changed.join(',')));
    // On Unix, Qt reports the current user's rights alongside the owner's. They are masked out,
    // leaving exactly read and write for the owner.
    QCOMPARE(QFile::permissions(folder + "/config.ini") & ~(QFile::ReadUser | QFile::WriteUser),
             QFile::ReadOwner | QFile::WriteOwner);
}

void tst_DMSysConfig::settersKeepValues()
{
    TestHome home;
    TDMSys sys;
    sys.SetAutoBackUp(1);
    sys.SetAutoBackUpCount(3);
    sys.SetCustomerDisplayBaud(9600);
    sys.SetEnrollEnabled(true);
    // The getters read the values back, and the file is checked as well, so a setter that kept its
    // value in memory alone would fail below.
    QCOMPARE(sys.GetAutoBackUp(), 1);
    QCOMPARE(sys.GetAutoBackUpCount(), 3);
    QCOMPARE(sys.GetCustomerDisplayBaud(), 9600);
    QVERIFY(sys.GetEnrollEnabled());
    const QString text = home.readConfig();
    QVERIFY(text.contains("AutoBackUp=1"));
    QVERIFY(text.contains("AutoBackUpCount=3"));
    QVERIFY(text.contains("Baud=9600"));
    // A bool is stored as a digit, the form the switch getters expect.
    QVERIFY(text.contains("EnrollEnabled=1"));
}

void tst_DMSysConfig::autoBackUpPathIsCreated()
{
    TestHome home;
    TDMSys sys;
    // Asking for the path is enough to create the folder; without a configured path it is DataBack
    // in the home.
    const QString p = sys.GetAutoBackUpPath();
    QCOMPARE(p, home.path() + "DataBack/");
    QVERIFY(QFileInfo(p).isDir());
    // Neither x nor x/y exists yet, so both levels have to be made. The missing slash at the end
    // is added in the answer, so callers can append a file name directly.
    TDMSys::WriteIniString(home.configPath(), "DBBackUp", "AutoBackUpPath", home.path() + "x/y");
    QCOMPARE(sys.GetAutoBackUpPath(), home.path() + "x/y/");
    QVERIFY(QFileInfo(home.path() + "x/y").isDir());
}

KORVANE_TEST_MAIN(tst_DMSysConfig)

} // namespace tst_DMSysConfig_unit
#include "tst_DMSysConfig.moc"
