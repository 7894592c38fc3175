#pragma once

// The program folder, clock, operator and bill window of the sale module
// tests.
#include "core/DMSys.h"
#include "core/RunDateTime.h"
#include "core/testsupport/ScriptedMessenger.h"
#include "core/testsupport/TestHome.h"
#include "core/testsupport/TestSql.h"
#include "sales/DM_Sale.h"
#include "sales/ISaleBillWindow.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <memory>

// A bill window whose state the tests set and read.
class FakeSaleBillWindow final : public ISaleBillWindow
{
public:
    bool newMode = false;
    int cardId = 0;
    int cardTypeId = 0;
    QString buyerType = QStringLiteral("1");
    Money saleTotal;
    Money discountTotal;
    int editState = Browse;
    QList<bool> editableCalls;
    // The buyer's discount a line takes with its item.
    double defaultDiscount = 1;

    bool IsNewMode() const override { return newMode; }
    int GetCardID() const override { return cardId; }
    int GetCardTypeID() const override { return cardTypeId; }
    QString GetBuyerTypeKey() const override { return buyerType; }
    Money GetItemSaleTotal() const override { return saleTotal; }
    Money GetItemDiscountTotal() const override { return discountTotal; }
    int GetEditState() const override { return editState; }
    void SetEditState(int state) override { editState = state; }
    void SetEditable(bool editable) override { editableCalls.append(editable); }
    double DefaultItemDiscount(int) const override { return defaultDiscount; }
};

// A fresh program folder with a logged-in cashier, the clock at
// 2025-03-05 10:00:00 and the sale module with its settings loaded.
class SaleFixture
{
public:
    static QDateTime clock() { return QDateTime(QDate(2025, 3, 5), QTime(10, 0, 0)); }

    SaleFixture()
    {
        TRunDateTime::SetLocalClock([] { return clock(); });
        home = std::make_unique<TestHome>();
        DMSys = new TDMSys;
        DMSys->SetCurrentUser(
            {QStringLiteral("5"), QStringLiteral("收银员"), QStringLiteral("3"), QString()});
        DM_Sale = new TDM_Sale;
        DM_Sale->LoadSettings();
        DM_Sale->SetSaleBillWindow(&window);
    }
    ~SaleFixture()
    {
        delete DM_Sale;
        delete DMSys;
        DMSys = nullptr;
        home.reset();
        TRunDateTime::SetLocalClock({});
    }

    // Rows of a query, fields joined by '|' (null as '-').
    static QStringList rows(const QString& sql)
    {
        QSqlQuery q(DMSys->Connection());
        q.exec(sql);
        QStringList out;
        while (q.next()) {
            QStringList fields;
            for (int i = 0; i < q.record().count(); ++i)
                fields << (q.isNull(i) ? QStringLiteral("-") : q.value(i).toString());
            out << fields.join(QLatin1Char('|'));
        }
        return out;
    }

    std::unique_ptr<TestHome> home;
    FakeSaleBillWindow window;
    ScriptedMessenger messenger;
};
