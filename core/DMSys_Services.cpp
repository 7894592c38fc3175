// The small services of the system data module that windows all over the
// system share: texts and amounts, list fillers, row copies, shop and program
// information, the waiting window, one-off SMS, shutdown and the upgrader's
// messages, and the scrambling of the online protection password.
#include "core/DMSys.h"

#include "core/Conversion.h"
#include "core/Errors.h"
#include "core/IniFile.h"
#include "core/Messenger.h"
#include "core/SeededScrambler.h"
#include "core/SmsSend.h"
#include "core/vx_DateTimeTools.h"
#include "core/vx_WebTools.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QSet>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTimer>

namespace {

// Runs a query on the main connection; a failure goes through the
// lost-connection rule and is thrown.
void execOrThrow(TDMSys& sys, QSqlQuery& q, const QString& sql)
{
    // Saves the driver from keeping rows already read; the callers here step through them once
    // with next().
    q.setForwardOnly(true);
    if (!q.exec(sql)) {
        const QSqlError e = q.lastError();
        sys.ADOConnSQLExecuteComplete(e);
        RaiseError(e.text());
    }
}

// Raises on an unknown name, so the fillers, which look up their fields before the first row, stop
// before adding an item.
int fieldIndex(const QSqlQuery& q, const QString& name)
{
    const int i = q.record().indexOf(name);
    if (i < 0)
        RaiseError(QStringLiteral("Field '%1' not found").arg(name));
    return i;
}

// The position is the code less one, so the order must stay: GetPayModeName(1) reads entry 0. A
// new name also needs the upper limit there raised.
const char* const kPayModeNames[] = {"现金",   "会员卡", "卡积分充减", "老次卡", "优惠券",
                                     "银行卡", "次卡",   "免单",       "预存",   "会员挂账"};
// Kinds 1 to 7 in order. GetCentOperateKindSign and the two list methods go by the same numbers.
const char* const kCentOperateKindNames[] = {"赠送积分", "积分换礼品", "修改积分", "购买积分",
                                             "消费积分", "积分冲减",   "取消积分"};

// Used when config.ini names no key. Texts scrambled with it can be read back only while it stays
// the same.
const char kDefaultProtectKey[] = "BNLever_1957";

} // namespace

// ---------------------------------------------------------------- texts and amounts

int TDMSys::ClassifyText(const QString& text)
{
    // The results are 0 for digits only, 1 for capitals, 2 for small letters, 3 for characters
    // from code 127 up, 4 as soon as any other ASCII character turns up, and 255 for an empty or
    // mixed text. "ab1" gives 255, "ab-1" gives 4. GenerateCodeAt relies on 3 to recognise a
    // format that is no date pattern.
    if (text.isEmpty())
        return 255;
    bool digits = true, upper = true, lower = true, high = true;
    for (const QChar c : text) {
        const ushort u = c.unicode();
        const bool isDigit = u >= '0' && u <= '9';
        const bool isUpper = u >= 'A' && u <= 'Z';
        const bool isLower = u >= 'a' && u <= 'z';
        if (u < 127 && !isDigit && !isUpper && !isLower)
            return 4;
        digits = digits && isDigit;
        upper = upper && isUpper;
        lower = lower && isLower;
        high = high && u >= 127;
    }
    if (digits)
        return 0;
    if (upper)
        return 1;
    if (lower)
        return 2;
    if (high)
        return 3;
    return 255;
}

QString TDMSys::MoneyToChineseCapital(Money amount)
{
    static const QString digitChars = QStringLiteral("零壹贰叁肆伍陆柒捌玖");
    // Units from the last digit upward, starting with the cent. The 15 characters match the 15
    // digits allowed below, so the index cannot run past the end.
    static const QString unitChars = QStringLiteral("分角元拾佰仟万拾佰仟亿拾佰仟万");
    static const QChar ling = digitChars.at(0);
    static const QChar fen = unitChars.at(0);
    static const QChar yuan = unitChars.at(2);
    static const QChar wan = unitChars.at(6);
    static const QChar yi = unitChars.at(10);

    // Whole cents, cut toward zero: exact, so 0.29 stays 29 cents.
    const std::int64_t cents = amount.truncated2().raw() / 100;
    if (cents < 0 || cents > 999999999999999LL)
        return QString();
    // Handled apart, because the loop would find no figure to write before the closing mark.
    if (cents == 0)
        return QStringLiteral("零元");

    const QString figures = QString::number(cents);
    const qsizetype n = figures.size();
    QString result;
    for (qsizetype i = 0; i < n; ++i) {
        const int digit = figures.at(i).unicode() - '0';
        // The last digit gets unit 0. For 1005.00 the figures are 100500: 壹仟, one 零 for both
        // zeros, 伍元, then the zero cents become 整, giving 壹仟零伍元整.
        const QChar unit = unitChars.at(n - 1 - i);
        if (digit != 0) {
            result += digitChars.at(digit);
            result += unit;
        } else if (unit == yi || unit == wan || unit == yuan) {
            // A zero at 元, 万 or 亿 still needs its unit, and it must stand before the 零, not after
            // it. So a trailing 零 is taken off first and put back behind the unit: 100.05 gives
            // 壹佰元零伍分.
            if (result.endsWith(ling))
                result.chop(1);
            // The whole 万 group is zero here, so 万 is left out: 100000000.00 gives 壹亿元整, not
            // 壹亿万元整.
            if (result.endsWith(yi)) {
                if (unit == yuan)
                    result += QStringLiteral("元零");
                else
                    result += ling;
            } else {
                result += unit;
                result += ling;
            }
        } else if (unit == fen) {
            // A zero cent closes the text. The 零 left by a zero before it would be wrong in front
            // of 整.
            if (result.endsWith(ling))
                result.chop(1);
            result += QStringLiteral("整");
        } else if (!result.endsWith(ling)) {
            // Several zeros in a row are written as one 零.
            result += ling;
        }
    }
    return result;
}

// The test is written as a negation so that NaN is turned away too. The upper limit equals the 15
// digits of cents that the Money version can write.
QString TDMSys::MoneyToChineseCapital(double amount)
{
    // Out of the range of the money type: nothing to write.
    if (!(amount >= 0) || amount >= 10000000000000.0)
        return QString();
    return MoneyToChineseCapital(Money::fromDouble(amount));
}

QString TDMSys::GetPayModeName(int code)
{
    // Codes start at 1; 0, negative or unknown codes give an empty text instead of reading outside
    // the table.
    if (code < 1 || code > 10)
        return QString();
    return QString::fromUtf8(kPayModeNames[code - 1]);
}

QString TDMSys::GetCentOperateKindName(int kind)
{
    if (kind < 1 || kind > 7)
        return QString();
    return QString::fromUtf8(kCentOperateKindNames[kind - 1]);
}

int TDMSys::GetCentOperateKindSign(int kind)
{
    // Kinds 2, 6 and 7, an exchange for gifts, an offset and a cancellation, take points away.
    // Other numbers, unknown ones included, count as plus.
    return kind == 2 || kind == 6 || kind == 7 ? -1 : 1;
}

void TDMSys::ListCentOperateKindNames(QStringList& list)
{
    // Appends in the same order as ListCentOperateKindCodes, so equal positions belong together if
    // both lists start empty.
    for (int kind = 1; kind <= 7; ++kind)
        list << GetCentOperateKindName(kind);
}

void TDMSys::ListCentOperateKindCodes(QStringList& list)
{
    for (int kind = 1; kind <= 7; ++kind)
        list << QString::number(kind);
}

void TDMSys::RoundOffAmount(bool up, Money& rounded, Money amount, Money threshold, Money& dropped)
{
    rounded = amount;
    dropped = Money();
    // A zero threshold switches rounding off: the amount stays and nothing is dropped.
    if (threshold.isZero())
        return;
    rounded = Money::fromRaw(amount.raw() / Money::Scale * Money::Scale);
    // With threshold 0.50, 12.30 becomes 12 with 0.30 dropped. 12.60 becomes 13 with -0.40 dropped
    // if up is set; otherwise it stays 12.60 with nothing dropped.
    if (amount - rounded >= threshold) {
        if (up)
            rounded += Money::fromInt(1);
        else
            rounded = amount;
    }
    dropped = (amount - rounded).rounded2();
}

int TDMSys::CompareMoney(Money first, Money second)
{
    const int c = Money::compare2(first, second);
    // 1 means equal, 2 that the first is larger, 3 that it is smaller; this is not the usual sign
    // of a comparison.
    return c == 0 ? 1 : (c > 0 ? 2 : 3);
}

QByteArray TDMSys::HexTextToBytes(const QString& text)
{
    QByteArray out;
    out.reserve(text.size() / 2);
    // Works in pairs, so the odd last digit of "4A4" is ignored and one byte, 0x4A, comes out. A
    // pair that is not hexadecimal raises.
    for (qsizetype i = 0; i + 1 < text.size(); i += 2) {
        const QString pair = text.mid(i, 2);
        bool ok = false;
        const uint v = pair.toUInt(&ok, 16);
        // toUInt would also take a sign or a blank; a pair is two digits.
        const auto isHex = [](QChar c) {
            const ushort u = c.unicode();
            return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'F') || (u >= 'a' && u <= 'f');
        };
        if (!ok || !isHex(pair.at(0)) || !isHex(pair.at(1)))
            Conversion::RaiseNotAnInteger(QLatin1Char('$') + pair);
        out.append(char(v));
    }
    return out;
}

QString TDMSys::GetMsgCateParam(quint8 category)
{
    return QStringLiteral("MsgCate=") + QString::number(category);
}

int TDMSys::GetLunarLeapMonth(int year)
{
    // Every day is looked at, not only the first of each month: a leap month
    // can begin after the first of December and end in January (the eleventh
    // month repeats from 22 December 2033), and no first of a month of its
    // Gregorian year lies in it. A Gregorian year touches at most one leap
    // month. Days are taken as UTC midnights, which every day has.
    for (QDate day(year, 1, 1); day.isValid() && day.year() == year; day = day.addDays(1)) {
        quint16 lunarYear = 0;
        quint16 lunarMonth = 0;
        quint16 lunarDay = 0;
        bool leap = false;
        Tvx_DateTimeTools::SolarToLunar(QDateTime(day, QTime(0, 0), Qt::UTC), lunarYear, lunarMonth, lunarDay,
                                        leap);
        // The first leap day found settles the year. A leap month that runs across New Year is
        // therefore reported for both years it touches.
        if (leap)
            return lunarMonth;
    }
    return 0;
}

// ---------------------------------------------------------------- lists and datasets

int TDMSys::FillComboFromSql(IPickList& combo, const TConstSql& sql, const QString& textField,
                             const QString& keyField, const QString& defaultField)
{
    QSqlQuery q(Connection());
    execOrThrow(*this, q, sql.toString());
    const int textIndex = fieldIndex(q, textField);
    const int keyIndex = keyField.isEmpty() ? -1 : fieldIndex(q, keyField);
    const int defaultIndex = defaultField.isEmpty() ? -1 : fieldIndex(q, defaultField);

    // A list with keys gets unique texts, a plain one keeps duplicates. Items already present are
    // counted in, because the method appends and does not clear.
    const bool keyed = combo.HasKeyList();
    const QStringList existing = keyed ? combo.Items() : QStringList();
    QSet<QString> listed(existing.cbegin(), existing.cend());
    qsizetype itemCount = existing.size();

    int row = 0;
    int defaultRow = 0;
    while (q.next()) {
        const QString text = q.value(textIndex).toString();
        if (keyed) {
            const QString key = keyIndex >= 0 ? q.value(keyIndex).toString() : QString();
            // Two rows "Tea" with keys 5 and 9 become "Tea" and "Tea(9)". Without a key field the
            // number of items so far is used, so in an empty list the second becomes "Tea(1)".
            QString item = text;
            if (listed.contains(text))
                item = text + QLatin1Char('(') + (keyIndex >= 0 ? key : QString::number(itemCount)) +
                       QLatin1Char(')');
            combo.AddItem(item);
            listed.insert(item);
            ++itemCount;
            if (keyIndex >= 0)
                combo.AddKey(key);
        } else {
            combo.AddItem(text);
        }
        // If several rows are marked as default, the last one wins.
        if (defaultIndex >= 0 && q.value(defaultIndex).toBool())
            defaultRow = row;
        ++row;
    }
    // The index counts the rows of this query, not items that were there before. It is 0 when no
    // row is marked and -1 when the query gave no rows.
    return row == 0 ? -1 : defaultRow;
}

void TDMSys::FillGridPickList(const TConstSql& sql, IPickList& column, const QString& pickField,
                              const QString& keyField, int mode)
{
    // Mode 2 replaces the list, other modes append. Clearing comes before the query, so a failed
    // query leaves the list empty.
    if (mode == 2)
        column.Clear();
    QSqlQuery q(Connection());
    execOrThrow(*this, q, sql.toString());
    const int pickIndex = fieldIndex(q, pickField);
    const int keyIndex = keyField.isEmpty() ? -1 : fieldIndex(q, keyField);
    while (q.next()) {
        column.AddItem(q.value(pickIndex).toString());
        if (keyIndex >= 0)
            column.AddKey(q.value(keyIndex).toString());
    }
}

void TDMSys::CopyQueryToDataSet(QSqlQuery& source, QAbstractItemModel* target)
{
    if (!target)
        return;
    // The target is emptied before the source is looked at, so a source that is no active SELECT
    // leaves an empty target and not old rows.
    if (target->rowCount() > 0)
        target->removeRows(0, target->rowCount());
    if (!source.isActive() || !source.isSelect())
        return;

    // Target column -> source field of the same name.
    const QSqlRecord rec = source.record();
    QList<QPair<int, int>> columns;
    // Column 0 is left out. The field name is taken from the header's UserRole, else from its
    // visible text; columns without a matching field are not filled.
    for (int c = 1; c < target->columnCount(); ++c) {
        QString name = target->headerData(c, Qt::Horizontal, Qt::UserRole).toString();
        if (name.isEmpty())
            name = target->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        const int s = name.isEmpty() ? -1 : rec.indexOf(name);
        if (s >= 0)
            columns.append({c, s});
    }
    // Goes back to the first row, so a query already stepped through is copied from its start. A
    // forward-only query cannot go back and gives no rows once it has been read.
    if (!source.first())
        return;
    do {
        const int r = target->rowCount();
        // If the model refuses a row, copying ends; the rows copied so far stay.
        if (!target->insertRow(r))
            return;
        for (const auto& [c, s] : columns)
            target->setData(target->index(r, c), source.value(s));
    } while (source.next());
}

void TDMSys::CopyMemDataRows(const QAbstractItemModel* source, int sourceRow, QAbstractItemModel* target,
                             int targetRow, int count)
{
    if (!source || !target)
        return;
    // Columns are matched by position, up to the narrower model, again without column 0.
    const int columns = std::min(source->columnCount(), target->columnCount());
    const auto copyRow = [&](int from, int to) {
        for (int c = 1; c < columns; ++c)
            target->setData(target->index(to, c), source->data(source->index(from, c), Qt::EditRole));
    };
    const auto appendRow = [&](int from) {
        const int to = target->rowCount();
        if (target->insertRow(to))
            copyRow(from, to);
    };
    // Counted before anything is appended. If source and target are the same model, the loops
    // would otherwise chase their own new rows.
    const int sourceRows = source->rowCount();
    if (count == -1) {
        for (int r = 0; r < sourceRows; ++r)
            appendRow(r);
    } else if (count == 0) {
        if (sourceRow < 0 || sourceRow >= sourceRows)
            return;
        // With count 0 one row is copied: over targetRow if it exists, else as a new last row.
        if (targetRow >= 0 && targetRow < target->rowCount())
            copyRow(sourceRow, targetRow);
        else
            appendRow(sourceRow);
    } else if (count > 0 && sourceRow >= 0) {
        // Takes what is there: from 10 rows, start 8 and count 5 copy rows 8 and 9.
        for (int r = sourceRow; r < sourceRows && r < sourceRow + count; ++r)
            appendRow(r);
    }
}

// ---------------------------------------------------------------- shop and program

QString TDMSys::GetShopName()
{
    QSqlQuery q(Connection());
    execOrThrow(*this, q, QStringLiteral("select vhrName from UseCompany order by intID limit 1"));
    // The name is also kept in m_shopName; with no company row both become empty.
    m_shopName = q.next() ? q.value(0).toString() : QString();
    return m_shopName;
}

QString TDMSys::GetShopAddress()
{
    QSqlQuery q(Connection());
    execOrThrow(*this, q, QStringLiteral("select vhrAddress from UseCompany order by intID limit 1"));
    return q.next() ? q.value(0).toString() : QString();
}

QSqlQueryModel* TDMSys::ShopInfoQuery()
{
    // Created at first use and owned by this object. RefreshShopInfo refills this same model, so
    // views attached to it stay attached.
    if (!m_shopInfo)
        m_shopInfo = new QSqlQueryModel(this);
    return m_shopInfo;
}

void TDMSys::RefreshShopInfo()
{
    GetShopName();
    QSqlQueryModel* model = ShopInfoQuery();
    model->clear();
    model->setQuery(QStringLiteral("select * from UseCompany order by intID"), Connection());
    // setQuery reports failure only through lastError, so it is checked here and raised like other
    // failed queries.
    if (model->lastError().isValid()) {
        ADOConnSQLExecuteComplete(model->lastError());
        RaiseError(model->lastError().text());
    }
}

QString TDMSys::GetExeVersion()
{
    const QStringList parts = QCoreApplication::applicationVersion().split(QLatin1Char('.'));
    if (parts.isEmpty() || parts.size() > 4)
        return QString();
    int numbers[4] = {0, 0, 0, 0};
    for (qsizetype i = 0; i < parts.size(); ++i) {
        bool ok = false;
        numbers[i] = parts.at(i).trimmed().toInt(&ok);
        if (!ok || numbers[i] < 0)
            return QString();
    }
    // Set only after every part has been read, so a malformed version leaves the earlier numbers
    // untouched.
    m_releaseNumber = numbers[2];
    m_buildNumber = numbers[3];
    return QStringLiteral("%1.%2.%3.%4").arg(numbers[0]).arg(numbers[1]).arg(numbers[2]).arg(numbers[3]);
}

bool TDMSys::IsEnrollAvailable() const
{
    return m_enrollEnabled && HasEnrollDriver && HasEnrollDriver();
}

// ---------------------------------------------------------------- waiting window

void TDMSys::ReleaseWaitingWindow()
{
    // Moved out first: freeing a window may run code that asks about it.
    std::unique_ptr<IWaitingWindow> old = std::move(m_waitingWindow);
    old.reset();
}

void TDMSys::ShowWaiting()
{
    // An old window is released first, even if no new one can be made afterwards.
    ReleaseWaitingWindow();
    if (!CreateWaitingWindow)
        return;
    m_waitingWindow = CreateWaitingWindow();
    if (!m_waitingWindow)
        return;
    m_waitingWindow->SetInfoText(m_waitingCaption.isEmpty() ? DefaultWaitingCaption() : m_waitingCaption);
    m_waitingWindow->SetAnimationFile(m_waitingAnimationFile.isEmpty()
                                          ? GetAppPath() + QStringLiteral("AVI/write.avi")
                                          : m_waitingAnimationFile);
    m_waitingWindow->ShowAndRepaint();
    // Lets the window appear before the caller's long work blocks the event loop. Other waiting
    // events run here too, so callers must expect their own handlers to be entered.
    QCoreApplication::processEvents();
}

void TDMSys::ShowWaitingText(const QString& text)
{
    // The caption is kept, so a later plain ShowWaiting shows it again; an empty text restores the
    // default.
    m_waitingCaption = text.isEmpty() ? DefaultWaitingCaption() : text;
    ShowWaiting();
}

void TDMSys::HideWaiting()
{
    ReleaseWaitingWindow();
    QCoreApplication::processEvents();
}

// ---------------------------------------------------------------- SMS

namespace {

// Without a category it follows the numbers: 2 for one, 3 for several.
bool sendOneSms(TDMSys& sys, std::optional<quint8> category, QStringList& phoneNumbers, const QString& text,
                const QString& helpLine, bool interactive, QString& resultMessage)
{
    resultMessage.clear();
    // Fills the result text in every mode and shows it only in interactive mode, so silent callers
    // must read resultMessage.
    const auto report = [&](const QString& message) {
        resultMessage = message;
        if (interactive)
            Messenger().showMessage(message);
    };
    try {
        QString content = text;
        if (interactive) {
            // The dialog may change both the numbers and the text, which is why they are checked
            // only after it. A result other than 1 ends the sending without a message.
            if (!sys.EditSmsContent || sys.EditSmsContent(helpLine, phoneNumbers, content) != 1)
                return false;
        }
        const bool anyNumber = std::any_of(phoneNumbers.cbegin(), phoneNumbers.cend(),
                                           [](const QString& n) { return !n.trimmed().isEmpty(); });
        // One number that is not blank is enough; the list is then passed on whole.
        if (!anyNumber) {
            report(QStringLiteral("没有发现电话号码 !"));
            return false;
        }
        if (content.isEmpty()) {
            resultMessage = QStringLiteral("没有短信内容 !");
            // An empty text ends a silent sending at once, while an interactive user may choose to
            // send it all the same.
            if (!interactive)
                return false;
            if (Messenger().ask(QStringLiteral("没有短信内容，是否继续发送？"),
                                IMessenger::Yes | IMessenger::No) != IMessenger::Yes)
                return false;
        }
        // Counts list entries after editing: one entry gives "MsgCate=2", three give "MsgCate=3".
        // A category from SendSmsOfCategory goes before this.
        const QString context = TDMSys::GetMsgCateParam(category.value_or(phoneNumbers.size() == 1 ? 2 : 3));
        ISmsService* const service = sys.GetSmsService();
        if (!service) {
            qWarning("SendSms: no SMS service installed");
            return false;
        }
        // Has to come before the account state is read, so that the switch below does not judge by
        // a state from before the login.
        if (!service->IsLoggedIn())
            service->RefreshAccountStatus();
        switch (service->GetAccountState()) {
        case ISmsService::NotOpened:
            report(QStringLiteral("短信账户尚未开通 !"));
            return false;
        case ISmsService::Normal: {
            int sent = 0;
            int points = 0;
            service->SendSMSToList(context, phoneNumbers, content, sent, points);
            report(QStringLiteral("短信发送完成 !"));
            return true;
        }
        case ISmsService::Unavailable:
            report(QStringLiteral("短信账户不可用 !"));
            return false;
        default:
            return false;
        }
    } catch (const ESmsServiceError& e) {
        // Errors of the service carry a text for the user. Other exceptions just give false, with
        // resultMessage as it stood.
        report(e.message());
        return false;
    } catch (...) {
        return false;
    }
}

} // namespace

bool TDMSys::SendSms(QStringList& phoneNumbers, const QString& text, const QString& helpLine,
                     bool interactive, QString& resultMessage)
{
    return sendOneSms(*this, std::nullopt, phoneNumbers, text, helpLine, interactive, resultMessage);
}

bool SendSmsOfCategory(quint8 category, QStringList& phoneNumbers, const QString& text,
                       const QString& helpLine, bool interactive, QString& resultMessage)
{
    // Needs the global module to exist; the pointer is not tested here.
    return sendOneSms(*DMSys, category, phoneNumbers, text, helpLine, interactive, resultMessage);
}

// ---------------------------------------------------------------- shutdown and upgrader

void TDMSys::ScheduleTerminate(int milliseconds)
{
    if (!m_terminateTimer) {
        m_terminateTimer = new QTimer(this);
        m_terminateTimer->setSingleShot(true);
        connect(m_terminateTimer, &QTimer::timeout, this, [this] {
            if (TerminateApplication)
                TerminateApplication();
        });
    }
    // Starting a running timer begins it anew, so a second call replaces the first delay: 5000
    // followed by 1000 ends the program one second after the second call.
    m_terminateTimer->start(milliseconds);
}

QString TDMSys::UpgraderUnreachableText(const QString& address, const QString& cause)
{
    return Tvx_WebTools::UnreachableText(QStringLiteral("服务器连接失败！\n"), address, cause,
                                         QStringLiteral("[Online] InfoFileURL"));
}

void TDMSys::OnUpgraderHostUnreachable(const QString& address, const QString& cause)
{
    // Both upgrader messages share m_upgraderQuiet: once either handler has run, neither shows a
    // message while the flag stays set.
    if (!m_upgraderQuiet)
        Messenger().showMessage(UpgraderUnreachableText(address, cause));
    m_upgraderQuiet = true;
}

void TDMSys::OnUpgraderNoUpdate()
{
    if (!m_upgraderQuiet)
        Messenger().showMessage(QStringLiteral("管理系统是最新的版本！"));
    m_upgraderQuiet = true;
}

// ---------------------------------------------------------------- protection password

QString TDMSys::ProtectPasswordKey()
{
    try {
        // A missing, empty or unreadable entry leads to the built-in key, so this method does not
        // fail on a bad config.ini.
        const auto v =
            IniFile(GetConfigFileName()).value(QStringLiteral("SMS"), QStringLiteral("OnlineProtectPwdKey"));
        if (v && !v->isEmpty())
            return *v;
    } catch (...) {
    }
    return QString::fromLatin1(kDefaultProtectKey);
}

QString TDMSys::ScrambleProtectPassword(const QString& text)
{
    QString result;
    // The key is read anew at each call. If the entry in config.ini changes, texts scrambled
    // before no longer unscramble to their original.
    ScrambleSeeded(text, ProtectPasswordKey(), result);
    return result;
}

QString TDMSys::UnscrambleProtectPassword(const QString& text)
{
    QString result;
    UnscrambleSeeded(text, ProtectPasswordKey(), result);
    return result;
}
