#pragma once

// Codes shared by the data modules. The numbers are stored in the database;
// never renumber them.
#include <QString>

// intGainType / intGainType_A of the commission tables.
enum class GainType : int
{
    Rate = 19,
    Fixed = 20
};

// intBillKind of commission parameters: a bill without card, or a card bill
// (buyer type 3, member; the card type column is 0 for kind 1).
enum class GainBillKind : int
{
    WithoutCard = 1,
    CardBill = 2
};

// intTurnoverMode of turnover tiers.
enum class TurnoverMode : int
{
    Money = 1,
    CustomerCount = 2
};

// intSpecifyMode of item turnover credits, and the selector of the
// calculation queries (Sale_EntryEmployee.bitIsAssigner).
enum class SpecifyMode : int
{
    All = 0,
    Undesignated = 1,
    Designated = 2
};

// Employee setting 116: how turnover is calculated.
enum class TurnoverCalcMode : int
{
    FromSalesTotals = 1,
    PerEntryAllItems = 2,
    PerEntryServicesAndProducts = 3,
    PerEntryPerStatCategory = 4
};

// intSaleType of cards and card types.
enum class CardSaleType : int
{
    Money = 1,
    Times = 2,
    Package = 3
};

// Card_AccountSet.intAccountCate.
enum class CardAccountCategory : int
{
    StoredValue = 1,
    SecondMoney = 2,
    TimeItem = 3
};

// Card-operation commission kind.
enum class CardOperateGainKind : int
{
    CardIssue = 1,
    TopUp = 2
};

// Item_PriceSet.intPriceCate.
enum class PriceCategory : int
{
    Usual = 1,
    Spare1 = 2,
    Spare2 = 3,
    Spare3 = 4
};

// Item_PriceSet.intPriceType.
enum class ItemPriceType : int
{
    Base = 1,
    Member = 2,
    CardType = 3
};

// Field kind of extra records (there is no 5).
enum class ExtraFieldKind : int
{
    ShortText = 1,
    Number = 2,
    Date = 3,
    LongText = 4,
    CheckBox = 6,
    Picture = 7
};

// Sale_BillPayDetails.intPayMode (there is no 9).
enum class PayMode : int
{
    Cash = 1,
    MemberCard = 2,
    Points = 3,
    TimesCard = 4,
    Coupon = 5,
    BankCard = 6,
    CountedSettlement = 7,
    FreeBill = 8,
    MemberCredit = 10
};

// The pay modes as the plain numbers the pay lines carry.
namespace PayModeCodes {
constexpr int kCash = int(PayMode::Cash);
constexpr int kStoredValue = int(PayMode::MemberCard);
constexpr int kPoints = int(PayMode::Points);
constexpr int kOldTimeCard = int(PayMode::TimesCard);
constexpr int kCoupon = int(PayMode::Coupon);
constexpr int kBankCard = int(PayMode::BankCard);
constexpr int kCounted = int(PayMode::CountedSettlement);
constexpr int kFree = int(PayMode::FreeBill);
constexpr int kCredit = int(PayMode::MemberCredit);
} // namespace PayModeCodes

// Member_Account.intType (empty is read as 1).
enum class MemberAccountType : int
{
    CardMoney = 1,
    MemberCredit = 2,
    Points = 3,
    PackageStoredValue = 4,
    PackageSecondMoney = 5,
    PackageTimeItem = 6
};

// Member_AccountDetail.intDataType.
enum class AccountDetailType : int
{
    Deposit = 1,
    Withdrawal = 2,
    Consumption = 3,
    Reversal = 4,
    ServiceCharge = 5
};

// Attendance_EmployeeRecords.intResult and the verdicts of the monthly
// attendance sheet; punching writes only 1 to 3.
enum class AttendanceResult : int
{
    Normal = 1,
    Late = 2,
    EarlyLeave = 3,
    Absent = 4,
    PersonalLeave = 5,
    SickLeave = 6
};

constexpr int toInt(GainType v)
{
    return int(v);
}
constexpr int toInt(GainBillKind v)
{
    return int(v);
}
constexpr int toInt(TurnoverMode v)
{
    return int(v);
}
constexpr int toInt(SpecifyMode v)
{
    return int(v);
}
constexpr int toInt(TurnoverCalcMode v)
{
    return int(v);
}
constexpr int toInt(CardSaleType v)
{
    return int(v);
}
// The name lists and grids show for a card's sale type; empty for any
// other number.
inline QString CardSaleTypeName(int saleType)
{
    switch (saleType) {
    case int(CardSaleType::Money):
        return QStringLiteral("金额");
    case int(CardSaleType::Times):
        return QStringLiteral("次卡");
    case int(CardSaleType::Package):
        return QStringLiteral("套餐卡");
    default:
        return QString();
    }
}
constexpr int toInt(CardAccountCategory v)
{
    return int(v);
}
constexpr int toInt(CardOperateGainKind v)
{
    return int(v);
}
constexpr int toInt(PriceCategory v)
{
    return int(v);
}
constexpr int toInt(ItemPriceType v)
{
    return int(v);
}
constexpr int toInt(ExtraFieldKind v)
{
    return int(v);
}
constexpr int toInt(PayMode v)
{
    return int(v);
}
constexpr int toInt(MemberAccountType v)
{
    return int(v);
}
constexpr int toInt(AccountDetailType v)
{
    return int(v);
}
constexpr int toInt(AttendanceResult v)
{
    return int(v);
}
