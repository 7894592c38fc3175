#pragma once

#include "sales/BillDocument.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>

// The printed bills of the system: the front-desk receipts, the member-card
// top-up and withdrawal vouchers and the stock bills. Holds the print
// settings 501-512, reads the datasets the templates print, keeps the value
// providers through which other modules answer a template's variables, turns
// a template into a laid-out document (HTML) and opens the cash drawer.
// Templates are files named after the template (".xml") in the program
// folder's FReports folder, else the built-in ones.
class TDMBillPrint : public QObject
{
    Q_OBJECT
public:
    explicit TDMBillPrint(QObject* parent = nullptr);
    ~TDMBillPrint() override;

    // ---- print settings ----
    void LoadPrintSettings();
    double GetSaleBillWidth() const { return m_width; }
    double GetSaleBillTopMargin() const { return m_top; }
    double GetSaleBillBottomMargin() const { return m_bottom; }
    double GetSaleBillLeftMargin() const { return m_left; }
    double GetSaleBillRightMargin() const { return m_right; }
    int GetSaleBillNullRow() const { return m_nullRow; }
    int GetSaleBillDefaultPrintFmt() const { return m_format; }
    QString GetPrintSaleAssignerStr() const { return m_assignerStr; }
    QString GetPrintSaleFooterText() const { return m_footerText; }
    QString GetOpenCashdrawerCommand() const { return m_drawerCommand; }
    QString GetPrintSaleEmployeeTitle() const { return m_employeeTitle; }
    bool GetMemberSignVisible() const { return m_memberSignVisible; }
    void SetSaleBillWidth(double cm);
    void SetSaleBillTopMargin(double cm);
    void SetSaleBillBottomMargin(double cm);
    void SetSaleBillLeftMargin(double cm);
    void SetSaleBillRightMargin(double cm);
    void SetSaleBillNullRow(int lines);
    void SetSaleBillDefaultPrintFmt(int format);
    void SetPrintSaleAssignerStr(const QString& text);
    void SetPrintSaleFooterText(const QString& text);
    void SetOpenCashdrawerCommand(const QString& hexText);
    void SetPrintSaleEmployeeTitle(const QString& text);
    void SetMemberSignVisible(bool on);

    static QString DefaultFooterText();
    static QString DefaultDrawerCommand();
    static QString DefaultEmployeeTitle();

    // ---- provider slots ----
    // A value request: the variable's name and the text to fill.
    using TGetValue = std::function<void(const QString& name, QString& value)>;
    using TEndDoc = std::function<void()>;
    TGetValue OnCardSaveMoneyGetValue;
    TEndDoc OnCardSaveMoneyEndDoc;
    TGetValue OnWithdrawalGetValue;
    TEndDoc OnWithdrawalEndDoc;
    TGetValue OnSaleOutGetValue;
    TEndDoc OnSaleOutEndDoc;
    TGetValue OnBuyInGetValue;
    TEndDoc OnBuyInEndDoc;

    // ---- datasets ----
    // 收银单主表: one row for a stored bill (none for a missing one).
    TPrintDataSet SaleBillHeader(int billId) const;
    // 收银单明细表: the lines of the bill and of the bills merged into it.
    TPrintDataSet SaleBillEntries(int billId) const;
    // The serving employees of a line: intID, vhrEmployeeName, bitIsAssigner.
    TPrintDataSet SaleEntryEmployees(int entryId) const;
    // 会员卡剩余次数: the time items paid on the bill with times left.
    TPrintDataSet TimeSurplus(int billId) const;
    // 单据主表 and 单据明细表 of a stock bill.
    TPrintDataSet MaterialBill(int billId) const;
    TPrintDataSet MaterialBillEntries(int billId) const;

    // ---- templates ----
    // Every template of the system, by name.
    static QStringList TemplateNames();
    // The receipt template of a format of setting 507 (0 the old receipt).
    static QString ReceiptTemplate(int format);
    // The built-in paper of a template (millimetres); false for a name that
    // is no template of the system.
    static bool BuiltInPaper(const QString& name, TBillPaper& paper, bool* grows = nullptr);
    QString TemplateFolder() const;
    // The file in the template folder that overrides the built-in template.
    QString TemplateFile(const QString& name) const;
    // The template read into its model: the program folder's copy when it
    // reads, else the built-in one (a damaged copy is named in a message and
    // passed over). Raises EKorvaneError for a name that is no template.
    TBillTemplate LoadTemplate(const QString& name) const;
    // The built-in template; raises EKorvaneError for an unknown name.
    static TBillTemplate BuiltInTemplate(const QString& name);

    // ---- saving from the designer ----
    // Raises EKorvaneError naming every field, dataset or format of the
    // template that the catalog does not have.
    static void CheckTemplate(const TBillTemplate& tmpl, const TBillFieldCatalog& catalog);
    // The template folder, created when it is missing (raises when it
    // cannot be).
    QString MakeTemplateFolder() const;
    // Whether the file is the one the print reads for the template.
    bool IsTemplateFile(const QString& name, const QString& fileName) const;
    // Opens the template row a plain save writes: the row of the table whose
    // key column holds the key. The table and column are fixed in the
    // caller's code; the key is bound. Raises EKorvaneError when the row or
    // its imgFsReportFmt column is not there (the open row is then closed).
    void OpenTemplateRecord(const QString& table, const QString& keyColumn, const QVariant& key);
    void CloseTemplateRecord();
    bool HasTemplateRecord() const { return !m_record.table.isEmpty(); }
    // Saving from the designer, after the check against the catalog. Save
    // as: the template is written to the file whole, or the file is left as
    // it was. A plain save: the template goes into imgFsReportFmt of the
    // open template row. Raises EKorvaneError with the reason (a template
    // that does not check, no open row, the system's words of a failed
    // write); nothing is written then.
    void DesignerSaveReport(const TBillTemplate& tmpl, const TBillFieldCatalog& catalog, bool saveAs,
                            const QString& fileName = QString()) const;

    // A laid-out document.
    using TDocument = TBillDocument;
    // Lays the template out over the datasets (by report name; the old names
    // "收银单据"/"收银明细" read the sale header and entries too). Variables
    // the datasets do not answer go to the provider of the template, then
    // the built-in ones. Raises EKorvaneError for a missing template. Calls
    // the template's end-of-document provider. A report that is not a bill
    // hands its own variables in values (asked in place of the template's
    // provider) and names them in variables. The document keeps its source,
    // so that it can be laid out again.
    TDocument Render(const QString& templateName, const QList<TPrintDataSet>& dataSets,
                     const TGetValue& values = {}, const QStringList& variables = {}) const;
    // The source of a bill's print: its datasets, the values of the
    // variables the template can name and the print options of now.
    std::shared_ptr<TRenderSource> Source(const TBillTemplate& tmpl, const QList<TPrintDataSet>& dataSets,
                                          const TGetValue& values = {},
                                          const QStringList& variables = {}) const;
    // The variables the print answers for a template, besides its datasets.
    static QStringList TemplateVariables(const QString& templateName);
    // The receipt of a bill in the format of setting 507.
    TDocument RenderSaleBill(int billId) const;
    TDocument RenderSaleBill(int billId, int format) const;
    // A stock bill in the template; its 58 mm tickets grow with the lines.
    TDocument RenderMaterialBill(int billId, const QString& templateName) const;

    // The page height of a 58 mm stock ticket of n lines (a closed dataset
    // counts as none).
    static double AdjustTicketPageHeight(int entryCount);

    // ---- cash drawer ----
    // Sends the drawer command (setting 510) to the raw target of config.ini
    // [CashDrawer] Target: a device or plain file, or "queue:" and the name
    // of a raw print queue. A command that is not hexadecimal raises the
    // conversion error; failing to send shows "打开钱箱出错!".
    void OpenCashDrawer() const;
    static QString DrawerTarget();

private:
    TPrintDataSet query(const QString& name, const QString& sql, const QVariantMap& values) const;
    TGetValue providerOf(const QString& templateName) const;
    TEndDoc endDocOf(const QString& templateName) const;

    // Tells the cashier that the template file is passed over, and why: the
    // built-in template prints instead.
    static void passOver(const QString& fileName, const QString& reason);
    // Lays the template out over the source made for it. A template file
    // with a figure past money's range is passed over (see passOver); tmpl
    // is then the built-in template, laid out over a source made for it.
    using TSourceOf = std::function<std::shared_ptr<TRenderSource>(const TBillTemplate& tmpl)>;
    TDocument layOut(TBillTemplate& tmpl, const TSourceOf& sourceOf) const;
    // Raises EKorvaneError naming the template's file for a bill that was
    // laid out only in part, or with a figure past money's range.
    static void refuseInPart(const TBillTemplate& tmpl, const TDocument& doc);
    void saveTemplateFile(const TBillTemplate& tmpl, const QString& fileName) const;
    void saveTemplateRecord(const TBillTemplate& tmpl) const;

    // The template row of a plain save.
    struct TRecord
    {
        QString table;
        QString keyColumn;
        QVariant key;
    } m_record;

    double m_width = 5.6;
    double m_top = 0.2;
    double m_bottom = 0.2;
    double m_left = 0.2;
    double m_right = 0.2;
    int m_nullRow = 0;
    int m_format = 1;
    QString m_assignerStr;
    QString m_footerText;
    QString m_drawerCommand;
    QString m_employeeTitle;
    bool m_memberSignVisible = true;
};

extern TDMBillPrint* DMBillPrint;
