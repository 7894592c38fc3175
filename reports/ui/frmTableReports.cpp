/*
 * Takes the user from a window's list of stored reports, through a form for the condition values,
 * to a grid holding the result. The list passes the chosen report's SQL to the parameter dialog,
 * which fills in the values and returns a query; the viewer runs that query and then dresses the
 * grid from the stored column rows and layout settings. The viewer keeps the unfilled SQL as well,
 * so the values can be asked for again from inside it. A layout must follow a successful run,
 * because it is built from the rows that run left in m_rows. Commands and show handlers go through
 * one guard that turns exceptions into messages.
 */
#include "reports/ui/frmTableReports.h"

#include "core/DMSys.h"
#include "core/DbTime.h"
#include "core/Errors.h"
#include "core/Messenger.h"
#include "core/ui/GridColumnKind.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTableWidget>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// Positions in the parameter grid; they must match the order of the header labels. The id column
// is filled but hidden, and only the value column has the special delegate and is watched for
// changes.
enum ParamColumnsTableReports
{
    ParamIdCol = 0,
    ParamNameCol = 1,
    ParamValueCol = 2
};

// The match ignores case, so "VarChar" and "INT" count too. The delegate uses it to decide whether
// a stored value is preset in a drop-down.
bool isTextTypeTableReports(const QString& type)
{
    return type.compare(QLatin1String("varchar"), Qt::CaseInsensitive) == 0 ||
           type.compare(QLatin1String("int"), Qt::CaseInsensitive) == 0;
}

// Runs a command and shows a std::exception as a message, because exceptions must not travel
// through Qt's event loop. The caller gets no sign of the failure and carries on after the call,
// so steps that depend on success belong inside the same command.
void guardedTableReports(const std::function<void()>& command)
{
    try {
        command();
    } catch (const std::exception& e) {
        Messenger().showMessage(ErrorText(e), IMessenger::Information);
    }
}

// The value cell's editors: a drop-down list for rows with a list SQL, a
// date (and time) editor for date rows, the plain cell editor otherwise.
class TParamValueDelegateTableReports : public QStyledItemDelegate
{
public:
    // Keeps the address of the dialog's list, not a copy, so rows loaded later are seen without
    // making a new delegate. The grid row number is used as the index into that list, so both must
    // stay in the same order.
    TParamValueDelegateTableReports(int reportId, const QList<TTableReportParam>* params, QObject* parent)
        : QStyledItemDelegate(parent), m_reportId(reportId), m_params(params)
    {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override
    {
        if (index.row() < 0 || index.row() >= m_params->size())
            return QStyledItemDelegate::createEditor(parent, option, index);
        const TTableReportParam& p = m_params->at(index.row());
        // A list SQL wins over the data type: a date row that has one gets the drop-down, not the
        // date editor.
        if (!p.InitSql.isEmpty()) {
            auto* box = new QComboBox(parent);
            box->setEditable(true);
            box->setInsertPolicy(QComboBox::NoInsert);
            // When the list SQL fails, the message is shown and the box is still returned without
            // entries; it is editable, so a value can be typed.
            guardedTableReports([&] { box->addItems(TTableReports::PickValues(p.InitSql, m_reportId)); });
            if (!p.Value.isEmpty() && isTextTypeTableReports(p.DataType))
                box->setCurrentText(p.Value);
            else
                box->setCurrentText(QString());
            // With the preset text selected, the first key typed replaces it.
            box->lineEdit()->selectAll();
            return box;
        }
        if (p.DataType == QLatin1String("datetime") || p.DataType == QLatin1String("date")) {
            auto* edit = new QDateTimeEdit(parent);
            const bool withTime = p.DataType == QLatin1String("datetime");
            edit->setDisplayFormat(withTime ? QStringLiteral("yyyy-MM-dd HH:mm:ss")
                                            : QStringLiteral("yyyy-MM-dd"));
            edit->setCalendarPopup(true);
            // An empty or unreadable stored value makes the editor start at the present time,
            // taken from DMSys when it exists and from the local clock otherwise.
            const QDateTime stored = DbTime::fromText(p.Value.trimmed());
            edit->setDateTime(stored.isValid() ? stored
                                               : (DMSys ? DMSys->GetNow() : QDateTime::currentDateTime()));
            return edit;
        }
        return QStyledItemDelegate::createEditor(parent, option, index);
    }

    // The base version would load the cell's text into the editor, competing with the preset that
    // createEditor has already chosen, such as the present time for an empty date row.
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        // The drop-down and date editors are loaded when made.
        if (qobject_cast<QComboBox*>(editor) || qobject_cast<QDateTimeEdit*>(editor))
            return;
        QStyledItemDelegate::setEditorData(editor, index);
    }

    // Writing to the model fires the grid's itemChanged signal, and through it the dialog's
    // storeValue. That is how an edited value reaches the parameter list and the database.
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        const TTableReportParam& p = m_params->at(index.row());
        if (auto* box = qobject_cast<QComboBox*>(editor)) {
            const QString text = box->currentText();
            if (text.isEmpty())
                model->setData(index, QString());
            else if (isTextTypeTableReports(p.DataType))
                model->setData(index, text);
            return;
        }
        if (auto* edit = qobject_cast<QDateTimeEdit*>(editor)) {
            // The text form follows the row's type, with the time for "datetime" and without it
            // for "date". createEditor parses this same text when the cell is opened again.
            model->setData(index, p.DataType == QLatin1String("datetime") ? DbTime::toText(edit->dateTime())
                                                                          : DbTime::toText(edit->date()));
            return;
        }
        QStyledItemDelegate::setModelData(editor, model, index);
    }

private:
    int m_reportId = 0;
    const QList<TTableReportParam>* m_params;
};

// For example 255 gives pure red and 16711680 gives pure blue. Text that is no number, or a
// negative value, sets ok to false and returns an invalid colour, so callers test ok before using
// the result.
QColor platformColorTableReports(const QVariant& v, bool& ok)
{
    // A colour value: blue, green and red bytes from the high to the low
    // one; negative values name system colours and are left alone.
    const qlonglong n = v.toLongLong(&ok);
    ok = ok && n >= 0;
    if (!ok)
        return QColor();
    return QColor(int(n & 0xFF), int((n >> 8) & 0xFF), int((n >> 16) & 0xFF));
}

// A missing column, a null and a string of blanks all count as no text. Layout settings are tested
// with this first, so one that was left blank keeps what the grid already has.
bool hasTextTableReports(const QVariantMap& row, const char* column)
{
    return !row.value(QString::fromLatin1(column)).toString().trimmed().isEmpty();
}

// Starts from the font passed in and replaces only the parts the row sets. A style text decides
// all four attributes together: "bi" turns bold and italic on and also turns underline and
// strike-out off. Sizes of zero or less are skipped, since Qt accepts only positive point sizes.
QFont styledFontTableReports(QFont font, const QVariantMap& row, const char* name, const char* size,
                             const char* style)
{
    if (hasTextTableReports(row, name))
        font.setFamily(row.value(QString::fromLatin1(name)).toString());
    if (hasTextTableReports(row, size) && row.value(QString::fromLatin1(size)).toInt() > 0)
        font.setPointSize(row.value(QString::fromLatin1(size)).toInt());
    if (hasTextTableReports(row, style)) {
        const QString letters = row.value(QString::fromLatin1(style)).toString();
        font.setBold(letters.contains(QLatin1Char('b')));
        font.setItalic(letters.contains(QLatin1Char('i')));
        font.setUnderline(letters.contains(QLatin1Char('u')));
        font.setStrikeOut(letters.contains(QLatin1Char('s')));
    }
    return font;
}

// Titles and cells share these codes; a code other than 1 or 2 means left.
Qt::Alignment alignmentTableReports(int code)
{
    switch (code) {
    case 1:
        return Qt::AlignRight | Qt::AlignVCenter;
    case 2:
        return Qt::AlignCenter;
    default:
        return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

// A cell in the column's display format: numbers with the format's decimals
// (and thousands separators when it has a comma), dates and times in its
// pattern; the value as it is otherwise.
bool isDateFormatTableReports(const QString& format)
{
    // One letter y, d or h in either case marks a date or time pattern. "hh:nn" qualifies through
    // its h, while "nn:ss" has none of the three and is handled as a number format.
    const QString lower = format.toLower();
    return lower.contains(QLatin1Char('y')) || lower.contains(QLatin1Char('d')) ||
           lower.contains(QLatin1Char('h'));
}

// What a column of the format holds: money where it shows two decimals
// ("0.00", "#,##0.00"), a date, a count for another number format, and
// text without a format.
TColumnKind kindOfTableReports(const QString& format)
{
    if (format.isEmpty())
        return TColumnKind::Text;
    // Dates are tested before the number formats, the same order formattedTableReports uses, so a
    // column's kind and its cell texts agree on what is a date.
    if (isDateFormatTableReports(format))
        return TColumnKind::Date;
    // The last three characters decide: "0.00" is Money and "#,##0.00" is GroupedMoney, while
    // "0.000" and "0.0" do not end in ".00" and become Count.
    if (format.endsWith(QLatin1String(".00")))
        return format.contains(QLatin1Char(',')) ? TColumnKind::GroupedMoney : TColumnKind::Money;
    return TColumnKind::Count;
}

// Falls back step by step: a null gives an empty cell, not a zero, and a value that does not parse
// as the date or number its format expects is shown as its plain text, so odd data stays visible.
QString formattedTableReports(const QVariant& value, const QString& format)
{
    if (value.isNull())
        return QString();
    if (format.isEmpty())
        return value.toString();
    if (isDateFormatTableReports(format)) {
        const QDateTime dt = DbTime::fromText(value.toString());
        if (!dt.isValid())
            return value.toString();
        QString pattern = format;
        // Minutes are "nn" in the stored formats, months "mm".
        pattern.replace(QStringLiteral("mm"), QStringLiteral("MM"));
        // Must come after the months have become "MM"; the other way round, minutes would turn
        // into months. "yyyy-mm-dd hh:nn" becomes "yyyy-MM-dd hh:nn" and then "yyyy-MM-dd hh:mm".
        pattern.replace(QStringLiteral("nn"), QStringLiteral("mm"));
        pattern.replace(QStringLiteral("NN"), QStringLiteral("mm"));
        return QLocale::c().toString(dt, pattern);
    }
    bool ok = false;
    const double n = value.toDouble(&ok);
    if (!ok)
        return value.toString();
    // Counts the "0" and "#" places after the point and stops at the first other character: "0.00"
    // gives 2, "0.##" gives 2, "0" gives none.
    const qsizetype dot = format.indexOf(QLatin1Char('.'));
    int decimals = 0;
    if (dot >= 0)
        for (qsizetype i = dot + 1;
             i < format.size() && (format.at(i) == QLatin1Char('0') || format.at(i) == QLatin1Char('#')); ++i)
            ++decimals;
    QLocale locale = QLocale::c();
    if (!format.contains(QLatin1Char(',')))
        locale.setNumberOptions(QLocale::OmitGroupSeparator);
    QString text = locale.toString(n, 'f', decimals);
    // "#" places show nothing for trailing zeros.
    if (dot >= 0 && format.mid(dot + 1).startsWith(QLatin1Char('#')) && text.contains(QLatin1Char('.'))) {
        // With "0.##", 12.5 is first "12.50" and ends as "12.5"; 100 is first "100.00", then
        // "100.", then "100". The point stops the loop, so zeros to its left survive, and it is
        // removed afterwards if nothing follows it.
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    // A format made of "#" places without a "0", such as "#.##", shows nothing for zero. "#0.00"
    // contains a "0" and still shows "0.00".
    if (n == 0 && format.startsWith(QLatin1Char('#')) && !format.contains(QLatin1Char('0')))
        return QString();
    return text;
}

} // namespace

// ---------------------------------------------------------------- parameters

TfrmReportParam::TfrmReportParam(int reportId, const QString& sql, QWidget* parent, bool readOnly)
    : QDialog(parent), m_reportId(reportId), m_sql(sql), m_readOnly(readOnly)
{
    setWindowTitle(QStringLiteral("报表条件值"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    // A report without parameters is run without showing this dialog, so the query has to be
    // usable from the start, with the SQL as it came.
    m_query.Sql = sql;

    auto* layout = new QVBoxLayout(this);
    grdParams = new QTableWidget(0, 3, this);
    grdParams->setHorizontalHeaderLabels(
        {QStringLiteral("ID"), QStringLiteral("条件名称"), QStringLiteral("值")});
    grdParams->setColumnHidden(ParamIdCol, true);
    grdParams->setColumnWidth(ParamNameCol, 81);
    grdParams->setColumnWidth(ParamValueCol, 209);
    grdParams->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    grdParams->horizontalHeader()->setStretchLastSection(true);
    grdParams->verticalHeader()->setVisible(false);
    grdParams->setSelectionMode(QAbstractItemView::SingleSelection);
    // The triggers include a change of the current cell, so moving to a value is enough to start
    // editing it.
    grdParams->setEditTriggers(QAbstractItemView::AllEditTriggers);
    // The delegate points at m_params, which LoadParameters refills in place.
    grdParams->setItemDelegateForColumn(ParamValueCol,
                                        new TParamValueDelegateTableReports(m_reportId, &m_params, this));
    layout->addWidget(grdParams);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnOk = new QPushButton(QStringLiteral("确定(&O)"), this);
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    connect(btnOk, &QPushButton::clicked, this, &TfrmReportParam::Confirm);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // itemChanged also fires when the program fills the grid. m_loading filters those calls out;
    // without it, loading would write the values just read straight back.
    connect(grdParams, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (!m_loading && item->column() == ParamValueCol)
            storeValue(item->row(), item->text());
    });
    resize(330, 240);
}

// Works without the dialog having been shown. Callers ask this first and skip exec() when it is
// false, then take the query set in the constructor.
bool TfrmReportParam::HasParameters() const
{
    return TTableReports::HasParameters(m_reportId, m_sql);
}

// Loading waits for the show, so a dialog that is only asked whether it has parameters does not
// load the rows.
void TfrmReportParam::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    guardedTableReports([this] { LoadParameters(); });
}

// Refills m_params and then mirrors it in the grid, row r for entry r, which storeValue and the
// delegate rely on. The load comes before m_loading is raised, so an exception from it cannot
// leave the flag set and block later edits.
void TfrmReportParam::LoadParameters()
{
    m_params = TTableReports::LoadParameters(
        m_reportId, DMSys ? DMSys->GetNow() : QDateTime::currentDateTime(), !m_readOnly);
    m_loading = true;
    grdParams->setRowCount(int(m_params.size()));
    for (int r = 0; r < m_params.size(); ++r) {
        const TTableReportParam& p = m_params.at(r);
        grdParams->setItem(r, ParamIdCol, new QTableWidgetItem(QString::number(p.Id)));
        auto* name = new QTableWidgetItem(p.Name);
        // With all edit triggers on, the names would otherwise open an editor as well.
        name->setFlags(name->flags() & ~Qt::ItemIsEditable);
        grdParams->setItem(r, ParamNameCol, name);
        grdParams->setItem(r, ParamValueCol, new QTableWidgetItem(p.Value));
    }
    m_loading = false;
    // Making the first value current also opens its editor, so typing can begin at once.
    if (!m_params.isEmpty())
        grdParams->setCurrentCell(0, ParamValueCol);
}

// Updates the list in memory first, then the database unless the dialog is read-only. If the
// database write fails, a message appears and the new value still counts for this run.
void TfrmReportParam::storeValue(int row, const QString& value)
{
    if (row < 0 || row >= m_params.size())
        return;
    m_params[row].Value = value;
    if (!m_readOnly)
        guardedTableReports([&] { TTableReports::StoreValue(m_params.at(row).Id, value); });
}

// An editor still open holds text the list has not seen. Committing it runs setModelData,
// itemChanged and storeValue in turn, so m_params is current before the substitution reads it.
// commitData is a protected slot of the view, hence the call by name.
void TfrmReportParam::Confirm()
{
    // A value being typed counts as typed.
    if (QWidget* focus = QApplication::focusWidget();
        focus && grdParams->isAncestorOf(focus) && focus != grdParams->viewport())
        QMetaObject::invokeMethod(grdParams, "commitData", Q_ARG(QWidget*, focus));
    // Filled separately, so a refused substitution leaves the earlier m_query as it was.
    TTableReportQuery query;
    // The stored SQL is filled afresh each time; an empty value keeps the
    // dialog open.
    if (!TTableReports::Substitute(m_sql, m_params, query))
        return;
    m_query = query;
    accept();
}

// ---------------------------------------------------------------- viewer

TfrmReport::TfrmReport(int reportId, const QString& title, const QString& templateSql,
                       const TTableReportQuery& query, QWidget* parent, bool readOnly)
    : TfrmReportBase(parent), m_reportId(reportId), m_templateSql(templateSql), m_finalQuery(query),
      m_readOnly(readOnly)
{
    // Two forms of the SQL are kept: m_templateSql with its parameters still open, for asking
    // again, and m_finalQuery, which is what gets run.
    setObjectName(QStringLiteral("frmReport"));
    SetReportTitle(title);
    SetConditionLine(query.Condition);
    m_result = new QStandardItemModel(this);
    // This report has no filter panel: "条件" asks for its values.
    if (auto* left = findChild<QWidget*>(QStringLiteral("pnlLeft")))
        left->setVisible(false);
    auto* condition = new QAction(QStringLiteral("条件"), this);
    condition->setObjectName(QStringLiteral("TBFind"));
    connect(condition, &QAction::triggered, this,
            [this] { guardedTableReports([this] { AskCondition(); }); });
    auto* titleFont = new QAction(QStringLiteral("表头"), this);
    titleFont->setObjectName(QStringLiteral("TBtnTitleFont"));
    connect(titleFont, &QAction::triggered, this,
            [this] { guardedTableReports([this] { ChangeTitleFont(); }); });
    auto* gridFont = new QAction(QStringLiteral("表格"), this);
    gridFont->setObjectName(QStringLiteral("TBtnGridFont"));
    connect(gridFont, &QAction::triggered, this,
            [this] { guardedTableReports([this] { ChangeGridFont(); }); });
    if (auto* bar = findChild<QToolBar*>(QStringLiteral("ToolBar"))) {
        // Inserting each item before the same action keeps the written order: condition,
        // separator, title font, grid font. If the action is null, QToolBar appends the items at
        // the end instead.
        QAction* before = Action(QStringLiteral("TBtnDrawChart"));
        bar->insertAction(before, condition);
        bar->insertSeparator(before);
        bar->insertAction(before, titleFont);
        bar->insertAction(before, gridFont);
    }
}

// The query runs after the base class has done its own show work. The layout step sits inside the
// guard too, so an error while reading the settings becomes a message.
void TfrmReport::FormShow()
{
    TfrmReportBase::FormShow();
    guardedTableReports([this] {
        RunQuery();
        if (m_opened)
            ApplyLayout();
    });
}

// Handles its own errors and reports the outcome through m_opened, which callers check before
// laying out. After a failed run m_rows still holds the previous result, and the make time is left
// unchanged.
void TfrmReport::RunQuery()
{
    m_opened = false;
    try {
        m_rows = TTableReports::Run(m_finalQuery, m_reportId);
    } catch (const std::exception& e) {
        Messenger().showMessage(ErrorText(e), IMessenger::Information);
        return;
    }
    m_opened = true;
    SetMakeTime(DMSys ? DMSys->GetNow() : QDateTime::currentDateTime());
}

// Rebuilds the result model from m_rows, gives it to the grid, then applies widths, colours and
// fonts. It runs again after each successful change of conditions, so it must cope with a grid
// that is already dressed.
void TfrmReport::ApplyLayout()
{
    const QVariantMap row = TTableReports::Layout(m_reportId);
    QTableView* grid = Grid();

    // The columns: one per visible column row, bound to the result field at
    // its position; every field when the report has no column rows.
    QList<TTableReportColumn> columns = TTableReports::Columns(m_reportId);
    if (columns.isEmpty())
        for (int i = 0; i < m_rows.Fields.size(); ++i) {
            TTableReportColumn c;
            c.ColIndex = i;
            c.Title = m_rows.Fields.at(i);
            columns.append(c);
        }
    // Drops hidden columns and those pointing past the result: with three fields, ColIndex 0 to 2
    // are accepted and 3 is not. From here a grid column is a position in this list and ColIndex
    // is the field it reads; if field 0 is hidden, grid column 0 may show field 1.
    QList<TTableReportColumn> shown;
    for (const TTableReportColumn& c : columns)
        if (c.Visible && c.ColIndex >= 0 && c.ColIndex < m_rows.Fields.size())
            shown.append(c);

    // clear() drops the old titles along with the rows. The column count has to be set before the
    // titles, because the model refuses header data for a column it does not have.
    m_result->clear();
    m_result->setColumnCount(int(shown.size()));
    m_result->setRowCount(int(m_rows.Rows.size()));
    for (int c = 0; c < shown.size(); ++c) {
        const TTableReportColumn& col = shown.at(c);
        m_result->setHeaderData(c, Qt::Horizontal, col.Title);
        m_result->setHeaderData(c, Qt::Horizontal, int(alignmentTableReports(col.TitleAlignment)),
                                Qt::TextAlignmentRole);
        for (int r = 0; r < m_rows.Rows.size(); ++r) {
            const QVariant v = m_rows.Rows.at(r).value(col.ColIndex);
            auto* item = new QStandardItem(formattedTableReports(v, col.Format));
            // The visible text is rounded to the format; the value as read stays beside it under
            // UserRole.
            item->setData(v, Qt::UserRole);
            item->setData(int(alignmentTableReports(col.Alignment)), Qt::TextAlignmentRole);
            item->setEditable(false);
            m_result->setItem(r, c, item);
        }
    }

    // Multi-level titles only when the report asks for them.
    const bool multiTitle =
        hasTextTableReports(row, "FbMultiTitle") && row.value("FbMultiTitle").toInt() != 0;
    // The exact class name is compared, so a derived header is replaced and a plain one, also from
    // an earlier call, is kept. A QHeaderView made by hand is not clickable by default, so that is
    // switched on here.
    if (!multiTitle && grid->horizontalHeader()->metaObject()->className() != QByteArray("QHeaderView")) {
        auto* plain = new QHeaderView(Qt::Horizontal, grid);
        plain->setSectionsClickable(true);
        plain->setSectionResizeMode(QHeaderView::Interactive);
        grid->setHorizontalHeader(plain);
    }
    // The grid gets the filled model before kinds and widths are set, since both address its
    // columns by position. The kinds are cleared first because a new layout may have different
    // columns in the same places.
    ShowMemoryResult(m_result);
    GridColumns::ClearKinds(grid);
    for (int c = 0; c < shown.size(); ++c) {
        GridColumns::SetKind(grid, c, kindOfTableReports(shown.at(c).Format));
        // A width of zero or less leaves the column at the grid's own width.
        if (shown.at(c).Width > 0)
            grid->setColumnWidth(c, shown.at(c).Width);
    }

    // Fetched only now, because the header may have been replaced above and an earlier pointer
    // would refer to the old one.
    QHeaderView* header = grid->horizontalHeader();
    if (hasTextTableReports(row, "FiTRowHeight") && row.value("FiTRowHeight").toInt() > 0)
        header->setFixedHeight(row.value("FiTRowHeight").toInt());
    // Both colour rules are collected and set in one go, since setStyleSheet replaces the whole
    // sheet. A title colour of 16711680 yields "background-color: #0000ff;".
    QStringList headerStyle;
    bool ok = false;
    if (hasTextTableReports(row, "FiTitleColor")) {
        const QColor color = platformColorTableReports(row.value("FiTitleColor"), ok);
        if (ok)
            headerStyle << QStringLiteral("background-color: %1;").arg(color.name());
    }
    if (hasTextTableReports(row, "FiTFontColor")) {
        const QColor color = platformColorTableReports(row.value("FiTFontColor"), ok);
        if (ok)
            headerStyle << QStringLiteral("color: %1;").arg(color.name());
    }
    if (!headerStyle.isEmpty())
        header->setStyleSheet(
            QStringLiteral("QHeaderView::section { %1 }").arg(headerStyle.join(QLatin1Char(' '))));
    if (hasTextTableReports(row, "FiRowHeight") && row.value("FiRowHeight").toInt() > 0)
        grid->verticalHeader()->setDefaultSectionSize(row.value("FiRowHeight").toInt());
    // Starts from the grid's present palette, so only the cell background (Base) and the cell text
    // change, and only for colours that are set and not negative.
    QPalette palette = grid->palette();
    if (hasTextTableReports(row, "FiGridColor")) {
        const QColor color = platformColorTableReports(row.value("FiGridColor"), ok);
        if (ok)
            palette.setColor(QPalette::Base, color);
    }
    if (hasTextTableReports(row, "FiRFontColor")) {
        const QColor color = platformColorTableReports(row.value("FiRFontColor"), ok);
        if (ok)
            palette.setColor(QPalette::Text, color);
    }
    grid->setPalette(palette);
    // Stretching divides the grid's width among the columns, so the stored widths set above no
    // longer apply.
    if (hasTextTableReports(row, "FbAutoFitWidth") && row.value("FbAutoFitWidth").toInt() != 0)
        header->setSectionResizeMode(QHeaderView::Stretch);
    // The titles are painted in the header's viewport font.
    const QFont titleFont =
        styledFontTableReports(header->font(), row, "FvTFontName", "FiTFontSize", "FvTFontStyle");
    header->setFont(titleFont);
    header->viewport()->setFont(titleFont);
    grid->setFont(styledFontTableReports(grid->font(), row, "FvRFontName", "FiRFontSize", "FvRFontStyle"));
}

// Asks again from the unfilled SQL, so the values of the last run are not baked in. Cancelling
// keeps the present result; a report without parameters is simply run again.
void TfrmReport::AskCondition()
{
    if (m_templateSql.isEmpty())
        return;
    TfrmReportParam dialog(m_reportId, m_templateSql, this, m_readOnly);
    if (dialog.HasParameters() && dialog.exec() != QDialog::Accepted)
        return;
    m_finalQuery = dialog.Query();
    SetConditionLine(m_finalQuery.Condition);
    RunQuery();
    if (m_opened)
        ApplyLayout();
}

// ---------------------------------------------------------------- list

TfrmReportList::TfrmReportList(int windowId, QWidget* parent, bool readOnly)
    : QDialog(parent), m_windowId(windowId), m_readOnly(readOnly)
{
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    // Refresh appends its cells in this order, and OpenReport takes the title from column 1.
    m_model = new QStandardItemModel(0, 7, this);
    m_model->setHorizontalHeaderLabels({QStringLiteral("报表名称"), QStringLiteral("报表标题"),
                                        QStringLiteral("创建人"), QStringLiteral("创建时间"),
                                        QStringLiteral("修改人"), QStringLiteral("修改时间"),
                                        QStringLiteral("描述")});

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    actOpen = new QAction(QStringLiteral("打开(&O)..."), this);
    actOpen->setShortcut(QKeySequence(QStringLiteral("Ctrl+O")));
    actOpen->setIconText(QStringLiteral("查看"));
    actOpen->setToolTip(QStringLiteral("查看"));
    connect(actOpen, &QAction::triggered, this, [this] { guardedTableReports([this] { OpenReport(); }); });
    actRefresh = new QAction(QStringLiteral("刷新(&F)"), this);
    actRefresh->setIconText(QStringLiteral("刷新"));
    actRefresh->setToolTip(QStringLiteral("刷新"));
    connect(actRefresh, &QAction::triggered, this, &TfrmReportList::Refresh);
    actExit = new QAction(QStringLiteral("退出(&X)"), this);
    actExit->setIconText(QStringLiteral("退出"));
    actExit->setToolTip(QStringLiteral("退出"));
    connect(actExit, &QAction::triggered, this, &QDialog::close);

    grpView = new QActionGroup(this);
    grpView->setExclusive(true);
    const char* styles[] = {"大图标(&G)", "小图标(&M)", "列表(&L)", "详细信息(&D)"};
    for (int i = 0; i < 4; ++i) {
        QAction* a = grpView->addAction(QString::fromUtf8(styles[i]));
        a->setCheckable(true);
        a->setData(i);
        connect(a, &QAction::triggered, this, [this, i] { SetViewStyle(i); });
    }
    // The check marks are set from m_style just before the menu opens, so they show the style in
    // use however it was chosen.
    const auto checkStyle = [this] {
        for (QAction* a : grpView->actions())
            a->setChecked(a->data().toInt() == m_style);
    };

    auto* menuBar = new QMenuBar(this);
    QMenu* reports = menuBar->addMenu(QStringLiteral("报表(&R)"));
    reports->addAction(actOpen);
    reports->addAction(actRefresh);
    reports->addSeparator();
    reports->addAction(actExit);
    QMenu* view = menuBar->addMenu(QStringLiteral("查看(&V)"));
    view->addActions(grpView->actions());
    connect(view, &QMenu::aboutToShow, this, checkStyle);
    layout->setMenuBar(menuBar);

    auto* bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bar->addAction(actOpen);
    bar->addAction(actRefresh);
    bar->addSeparator();
    bar->addAction(actExit);
    layout->addWidget(bar);

    m_views = new QStackedWidget(this);
    lvIcons = new QListView(m_views);
    lvIcons->setModel(m_model);
    lvIcons->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvIcons->setResizeMode(QListView::Adjust);
    lvDetails = new QTreeView(m_views);
    lvDetails->setModel(m_model);
    lvDetails->setRootIsDecorated(false);
    lvDetails->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Both views share one selection, so a chosen report stays chosen when the view style changes
    // and selected() needs to ask only one of them. Sharing works only because both views show the
    // same model.
    lvDetails->setSelectionModel(lvIcons->selectionModel());
    m_views->addWidget(lvIcons);
    m_views->addWidget(lvDetails);
    layout->addWidget(m_views, 1);

    mnuPopup = new QMenu(this);
    // Both views get the same handlers. The view is captured because the reported position is
    // relative to its own viewport.
    for (QAbstractItemView* v :
         {static_cast<QAbstractItemView*>(lvIcons), static_cast<QAbstractItemView*>(lvDetails)}) {
        connect(v, &QAbstractItemView::doubleClicked, this,
                [this] { guardedTableReports([this] { OpenReport(); }); });
        v->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(v, &QWidget::customContextMenuRequested, this, [this, v](const QPoint& at) {
            preparePopup();
            mnuPopup->popup(v->viewport()->mapToGlobal(at));
        });
    }
    // Has to follow the creation of the view actions and both views, because it uses them all.
    SetViewStyle(BigIcons);
    resize(640, 420);
}

void TfrmReportList::ShowReports(int windowId, QWidget* parent, bool readOnly)
{
    TfrmReportList list(windowId, parent, readOnly);
    list.exec();
}

// Rebuilt for each right-click, so "打开" is offered only when a report is selected.
void TfrmReportList::preparePopup()
{
    mnuPopup->clear();
    if (selected().isValid()) {
        mnuPopup->addAction(actOpen);
        mnuPopup->addSeparator();
    }
    mnuPopup->addAction(actRefresh);
    QMenu* view = mnuPopup->addMenu(QStringLiteral("查看(&V)"));
    view->addActions(grpView->actions());
    for (QAction* a : grpView->actions())
        a->setChecked(a->data().toInt() == m_style);
}

// A window can be shown more than once, and only the first show loads the list. If the name cannot
// be read, the message appears and the list is still loaded.
void TfrmReportList::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    guardedTableReports([this] { setWindowTitle(TTableReports::WindowName(m_windowId)); });
    Refresh();
}

// Details uses the tree; the other three styles share the list view. List fills top to bottom and
// wraps into columns, while both icon styles fill left to right and wrap into rows. The empty grid
// size switches off the fixed 110 by 70 cells of the big icons.
void TfrmReportList::SetViewStyle(int style)
{
    m_style = style;
    for (QAction* a : grpView->actions())
        a->setChecked(a->data().toInt() == style);
    if (style == Details) {
        m_views->setCurrentWidget(lvDetails);
        return;
    }
    m_views->setCurrentWidget(lvIcons);
    lvIcons->setViewMode(style == BigIcons ? QListView::IconMode : QListView::ListMode);
    lvIcons->setFlow(style == List ? QListView::TopToBottom : QListView::LeftToRight);
    lvIcons->setWrapping(true);
    lvIcons->setIconSize(style == BigIcons ? QSize(32, 32) : QSize(16, 16));
    lvIcons->setGridSize(style == BigIcons ? QSize(110, 70) : QSize());
}

// The old rows go first, so an exception from the right check or from reading the list leaves an
// empty list instead of a stale one. removeRows keeps the header labels, which clear() would drop.
void TfrmReportList::Refresh()
{
    m_model->removeRows(0, m_model->rowCount());
    guardedTableReports([this] {
        if (DMSys)
            DMSys->CheckCurrentUserRight(m_windowId);
        const QIcon icon = style()->standardIcon(QStyle::SP_FileDialogDetailedView);
        for (const TTableReport& r : TTableReports::List(m_windowId)) {
            QList<QStandardItem*> items;
            auto* name = new QStandardItem(icon, r.Name);
            // The report's id travels with the first cell of its row; ReportIdAt and OpenReport
            // read it from there.
            name->setData(r.Id, Qt::UserRole);
            items << name;
            for (const QString& text :
                 {r.Title, r.Creator, r.CreateDate, r.Modifier, r.ModifyDate, r.Describe})
                items << new QStandardItem(text);
            m_model->appendRow(items);
        }
    });
}

int TfrmReportList::ReportCount() const
{
    return m_model->rowCount();
}

// A row outside the list gives 0, because an invalid index has no data.
int TfrmReportList::ReportIdAt(int row) const
{
    return m_model->index(row, 0).data(Qt::UserRole).toInt();
}

void TfrmReportList::SelectReport(int row)
{
    lvIcons->setCurrentIndex(m_model->index(row, 0));
}

// The tree selects whole rows and the icon list a single cell, so the first selected index may lie
// in another column. It is brought back to column 0, where the id is kept.
QModelIndex TfrmReportList::selected() const
{
    const QModelIndexList rows = lvIcons->selectionModel()->selectedIndexes();
    return rows.isEmpty() ? QModelIndex() : m_model->index(rows.first().row(), 0);
}

// The user's right is checked again at this point, not only when the list was loaded. The report's
// SQL is read by id at each opening. Cancelling the parameter dialog opens nothing; a report
// without parameters goes straight to the viewer.
void TfrmReportList::OpenReport()
{
    if (DMSys)
        DMSys->CheckCurrentUserRight(m_windowId);
    const QModelIndex item = selected();
    if (!item.isValid())
        return;
    const int id = item.data(Qt::UserRole).toInt();
    const QString title = m_model->index(item.row(), 1).data().toString();
    const QString sql = TTableReports::ReportSql(id);
    TfrmReportParam dialog(id, sql, this, m_readOnly);
    if (dialog.HasParameters() && dialog.exec() != QDialog::Accepted)
        return;
    // The viewer gets the unfilled SQL as well as the finished query, so it can ask for new values
    // later.
    TfrmReport viewer(id, title, sql, dialog.Query(), this, m_readOnly);
    viewer.exec();
}
